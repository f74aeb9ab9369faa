#!/bin/sh
# The importer and the viewer against damaged copies of real models: for each format folder of
# Debian's assimp-testmodels, up to MODELS files, each copied COPIES times cut short, with bits
# flipped or patched (quorvex-damage-copy), beside its own libraries and pictures; each copy
# run through quorvex-import and quorvex-view --png. Counts, by format: what was made, refused
# (and of those, the reader crashing, stopped at its time or memory limit, caught by us), and
# what must never happen: our process crashing, hanging (not ending within the reader's time
# limit and a minute), or anything written outside the output (the copy's folder, the working
# folder, TMPDIR and HOME are checked after each run). Exits 1 if any of those happened.
# A command of its own, not part of the suite: some minutes on 8 cores. Each reader may take
# MEGABYTES: JOBS of them run at once, and the machine must hold them all.
# Usage: import_sweep.sh BIN WORK [MODELS=3] [COPIES=12] [JOBS=8] [SECONDS=20] [MEGABYTES=1024]
#   BIN: the build's bin folder; WORK: a folder for the copies and results (emptied first)
set -u

if [ "${1:-}" = "--run" ]; then
    # One run: --run BIN WORK SECONDS MEGABYTES TOOL ID FILE
    bin=$2 work=$3 seconds=$4 megabytes=$5 tool=$6 id=$7 file=$8
    copy=$work/copies/$id run=$work/runs/$id.$tool
    mkdir -p "$run/cwd" "$run/tmp" "$run/home"
    (cd "$copy" && find . -type f -exec md5sum {} + | sort) >"$run/before"
    if [ "$tool" = import ]; then
        set -- "$bin/quorvex-import" "$copy/$file" "$run/out"
    else
        set -- "$bin/quorvex-view" "$copy/$file" --png "$run/picture.png" --size 320x180 --time 0.4 --largest-texture 256
    fi
    set -- "$@" --time-limit "$seconds" --memory-limit "$megabytes"
    (cd "$run/cwd" && HOME=$run/home TMPDIR=$run/tmp XDG_CACHE_HOME=$run/cache QUORVEX_RASTER_THREADS=1 \
        timeout -k 5 $((seconds + 60)) "$@" >"$run/stdout" 2>"$run/stderr")
    status=$?
    outcome=""
    (cd "$copy" && find . -type f -exec md5sum {} + | sort) >"$run/after"
    cmp -s "$run/before" "$run/after" || outcome="written outside: the model's folder"
    [ -n "$(find "$run/cwd" "$run/tmp" "$run/home" -mindepth 1 | head -1)" ] && outcome="written outside: cwd, TMPDIR or HOME"
    # What the run made: the engine's files in the output, or nothing when it refused.
    if [ "$tool" = import ]; then made=$run/out; else made=$run/cache; fi
    if [ "$status" -ne 0 ] && [ -n "$(find "$made" -mindepth 1 -not -type d 2>/dev/null | head -1)" ]; then
        outcome="left files behind after refusing"
    fi
    [ "$status" -eq 0 ] && [ -n "$(find "$made" -mindepth 1 -name '.*' 2>/dev/null | head -1)" ] && outcome="left its stage behind"
    last=$(tail -n 1 "$run/stderr")
    if [ -n "$outcome" ]; then
        :
    elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        outcome="our hang"
    elif [ "$status" -gt 1 ]; then
        outcome="our crash ($status)"
    elif [ "$status" -eq 1 ] && ! echo "$last" | grep -q "^quorvex-$tool: "; then
        outcome="refused badly"
        grep -q "Sanitizer\|runtime error" "$run/stderr" && outcome="our crash (sanitizer)"
    elif grep -q "Sanitizer\|runtime error" "$run/stderr"; then
        # In a build with sanitizers: after our line of refusal, the reader's; else maybe ours.
        [ "$status" -eq 1 ] && outcome="reader crashed" || outcome="our crash (sanitizer)"
    elif [ "$status" -eq 0 ]; then
        outcome="made"
    else
        case "$last" in
        *": the reader crashed ("*) outcome="reader crashed" ;;
        *": gave up on the reader after "*) outcome="reader stopped: time" ;;
        *": the reader needed more than "*) outcome="reader stopped: memory" ;;
        *": the reader wrote a file of more than "*) outcome="reader stopped: file size" ;;
        *": the reader was killed "* | *": the reader ended without "*) outcome="reader killed" ;;
        *) outcome="refused" ;;
        esac
    fi
    printf '%s\t%s\t%s\t%s\t%s\n' "$tool" "${id%%_*}" "$id" "$outcome" "$last" >"$run/result"
    # Keep only what tells of the outcome.
    rm -rf "$run/out" "$run/cache" "$run/picture.png"
    exit 0
fi

[ $# -ge 2 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
bin=$(cd "$1" && pwd) || exit 2
work=$2 models=${3:-3} copies=${4:-12} jobs=${5:-8} seconds=${6:-20} megabytes=${7:-1024}
root=/usr/share/assimp/models
for tool in quorvex-import quorvex-view quorvex-damage-copy; do
    [ -x "$bin/$tool" ] || { echo "$0: build $tool into $bin first" >&2; exit 2; }
done
[ -d "$root" ] || { echo "$0: no $root (apt-get install assimp-testmodels)" >&2; exit 2; }
rm -rf "$work" && mkdir -p "$work/models" "$work/copies" "$work/runs" || exit 2
work=$(cd "$work" && pwd)

# Models: the smallest files of each format that are not pictures, notes or buffers, and that
# quorvex-import makes a model of as they are (within the same limits).
echo "$0: making the copies" >&2
jobsfile=$work/jobs
: >"$jobsfile"
for folder in "$root"/*/; do
    format=$(basename "$folder")
    case "$format" in ReferenceImages | SourceFiles | ParsingFiles | invalid) continue ;; esac
    find "$folder" -type f -size -2048k |
        grep -viE '\.(png|jpe?g|tga|bmp|dds|gif|tiff?|pcx|psd|txt|md|bin|mtl|html?|pdf|license)$|/(license|readme)[^/]*$' |
        while read -r file; do printf '%s\t%s\n' "$(wc -c <"$file")" "$file"; done | sort -n |
        while IFS="$(printf '\t')" read -r size file; do
            rm -rf "$work/pristine"
            "$bin/quorvex-import" "$file" "$work/pristine" --time-limit "$seconds" --memory-limit "$megabytes" \
                >/dev/null 2>&1 && printf '%s\t%s\n' "$size" "$file"
        done | head -n "$models" |
        while IFS="$(printf '\t')" read -r size file; do
            n=$(ls "$work/models" | wc -l)
            model=$work/models/$n
            mkdir -p "$model"
            # The model beside the other files of its folder (libraries, buffers, pictures).
            find "$(dirname "$file")" -maxdepth 1 -type f -exec cp {} "$model/" \;
            name=$(basename "$file")
            c=0
            while [ "$c" -lt "$copies" ]; do
                case $((c % 3)) in 0) kind=truncate ;; 1) kind=flip ;; *) kind=patch ;; esac
                id=${format}_${n}_$c
                # Hard links: inside the copy's folder, as the model's own files are.
                mkdir -p "$work/copies/$id" && cp -l "$model"/* "$work/copies/$id/" && rm -f "$work/copies/$id/$name"
                "$bin/quorvex-damage-copy" "$model/$name" "$work/copies/$id/$name" $kind $((n * 1000 + c)) || exit 1
                printf '%s %s\n' "$id" "$name" >>"$jobsfile"
                c=$((c + 1))
            done
        done
done
before=$(cd "$work/models" && find . -type f -exec md5sum {} + | sort | md5sum)

echo "$0: $(wc -l <"$jobsfile") copies of $(ls "$work/models" | wc -l) models, each through quorvex-import and quorvex-view" >&2
for tool in import view; do
    while read -r id name; do printf '%s\n%s\n' "$id" "$name"; done <"$jobsfile" |
        xargs -d '\n' -n 2 -P "$jobs" "$0" --run "$bin" "$work" "$seconds" "$megabytes" "$tool"
done
rm -rf "$work/pristine"
cat "$work"/runs/*/result >"$work/results.tsv"
after=$(cd "$work/models" && find . -type f -exec md5sum {} + | sort | md5sum)
[ "$before" = "$after" ] || printf 'all\tall\tmodels\twritten outside: the pristine models\t\n' >>"$work/results.tsv"

awk -F '\t' -v order="$(cut -f 2 "$work/results.tsv" | sort -u | tr '\n' ' ')" '
{
    key = $1 SUBSEP $2; copies[key]++; total[$1]++
    o = $4
    if (o ~ /^reader /) { caught[key]++; allCaught[$1]++ }
    if (o == "made") made[key]++
    else if (o == "refused") refused[key]++
    else if (o == "reader crashed") crashed[key]++
    else if (o == "reader stopped: time") slow[key]++
    else if (o == "reader stopped: memory" || o == "reader stopped: file size") large[key]++
    else if (o == "reader killed") killed[key]++
    else if (o ~ /^our crash/) { ours[key]++; bad[$1]++ }
    else if (o == "our hang") { hangs[key]++; bad[$1]++ }
    else if (o ~ /^written outside/) { outside[key]++; bad[$1]++; odd[$1] = odd[$1] "    " $3 ": " o "\n" }
    else { other[key]++; bad[$1]++; odd[$1] = odd[$1] "    " $3 ": " o ": " $5 "\n" }
}
END {
    n = split(order, names, " ")
    for (t = 1; t <= 2; t++) {
        tool = t == 1 ? "import" : "view"
        printf "quorvex-%s: %d copies\n", tool, total[tool]
        printf "%-10s %6s %6s %8s %8s %8s %8s %7s %6s %6s %8s %6s\n", "format", "copies", "made", "refused", "crashed", "time", "memory", "killed", "OURS:", "hangs", "outside", "other"
        for (i = 1; i <= n; i++) {
            k = tool SUBSEP names[i]
            if (!(k in copies)) continue
            printf "%-10s %6d %6d %8d %8d %8d %8d %7d %6d %6d %8d %6d\n", names[i], copies[k], made[k], refused[k], crashed[k], slow[k], large[k], killed[k], ours[k], hangs[k], outside[k], other[k]
            all[tool, 1] += copies[k]; all[tool, 2] += made[k]; all[tool, 3] += refused[k]; all[tool, 4] += crashed[k]
            all[tool, 5] += slow[k]; all[tool, 6] += large[k]; all[tool, 7] += killed[k]; all[tool, 8] += ours[k]
            all[tool, 9] += hangs[k]; all[tool, 10] += outside[k]; all[tool, 11] += other[k]
        }
        printf "%-10s %6d %6d %8d %8d %8d %8d %7d %6d %6d %8d %6d\n", "all", all[tool, 1], all[tool, 2], all[tool, 3], all[tool, 4], all[tool, 5], all[tool, 6], all[tool, 7], all[tool, 8], all[tool, 9], all[tool, 10], all[tool, 11]
        if (odd[tool] != "") printf "%s", odd[tool]
        print ""
    }
    print "crashed, time, memory, killed: the reader, stopped and said in one line; OURS: our process crashed;"
    print "outside: written outside the output; other: refused in other than one line of ours, or left files behind"
    exit (bad["import"] + bad["view"] + bad["all"] > 0)
}' "$work/results.tsv"
