#!/bin/sh
# One model file made elsewhere, imported and drawn headless by the viewer: no crash, no hang;
# a file that assimp reads with triangles gives a picture of them, and no triangle is left out
# without the summary counting it; any other file one line of refusal and exit status 1.
# Appends "FORMAT<TAB>FILE<TAB>PROBE<TAB>OUTCOME" to the results.
# Usage: import_model.sh VIEW PROBE CHECK FORMAT FILE WORK_DIR RESULTS
set -u
view=$1 probe=$2 check=$3 format=$4 file=$5 work=$6 results=$7
rm -rf "$work" && mkdir -p "$work" || exit 1
record() { printf '%s\t%s\t%s\t%s\n' "$format" "$file" "$reference" "$1" >>"$results"; }

reference=$(timeout 300 "$probe" "$file" 2>/dev/null) || reference="probe failed"
# One rasterizer thread is plenty for the small picture, and leaves the cores to the tests beside it;
# the reader's time is bounded by the test's own, as a loaded machine may take long.
XDG_CACHE_HOME="$work/cache" QUORVEX_RASTER_THREADS=1 timeout 600 "$view" "$file" --png "$work/picture.png" --size 320x180 --time 0.4 \
    --largest-texture 256 --time-limit 540 >"$work/stdout" 2>"$work/stderr"
status=$?
cat "$work/stderr"
if [ "$status" -eq 124 ]; then record "hang"; echo "no end within 10 minutes"; exit 1; fi
if [ "$status" -gt 1 ] || grep -q "Sanitizer\|runtime error" "$work/stderr"; then
    record "crash ($status)"; echo "exit status $status"; exit 1
fi
case "$reference" in
*triangles*)
    [ "$reference" = "no triangles" ] && want=1 || want=0 ;;
*) want=1 ;;
esac
if [ "$want" -eq 1 ]; then
    # Refused, and said why in the viewer's last line.
    if [ "$status" -ne 1 ] || ! tail -n 1 "$work/stderr" | grep -q "^quorvex-view: "; then
        record "refused badly ($status)"; echo "wanted a refusal in one line and exit status 1"; exit 1
    fi
    record "refused: $(tail -n 1 "$work/stderr" | sed 's/^quorvex-view: [^:]*: //')"
    exit 0
fi
if [ "$status" -ne 0 ]; then record "no picture: $(tail -n 1 "$work/stderr")"; echo "exit status $status"; exit 1; fi
# Every triangle assimp reads is drawn, or counted among those left out: the summary's triangles,
# less the back faces it added, and those it left out, are at least assimp's (more where a mesh is
# placed more than once).
kept=$(awk '
    /^quorvex-import: wrote / { for (i = 1; i <= NF; i++) if ($(i + 1) ~ /^triangles,?$/) wrote = $i }
    /^  back faces: / { back = $3 }
    /^  left out: / { n = split(substr($0, 13), parts, "; ")
        for (i = 1; i <= n; i++) if (parts[i] ~ /triangles/) { c = parts[i]; sub(/.*\(/, "", c); sub(/\).*/, "", c); out += c } }
    END { print wrote - back + out }' "$work/stderr")
read_by_assimp=${reference##* }
if [ "$kept" -lt "$read_by_assimp" ]; then
    record "triangles left out without a count ($kept of $read_by_assimp)"; echo "only $kept of $read_by_assimp"; exit 1
fi
textured=""
case "$reference" in textured*) textured="--textured" ;; esac
if ! "$check" "$work/picture.png" $textured; then record "empty picture"; exit 1; fi
record "picture"
exit 0
