#!/bin/sh
# Without a display the demo says so in one line and runs headless:
#   DISPLAY names a server that is not there: the line names it, and frames are saved;
#   the capture folder cannot be made: the line says that no frames are saved, once.
# Each run ends with SIGTERM, with exit status 0.
# Usage: no_display.sh QUORVEX RUN_DIR WORK_DIR
set -u
quorvex=$1 run=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$run" || exit 1
fail=0

# Runs the demo with the given environment until the condition command succeeds, then ends it.
run_until() {
    condition=$1; shift
    # The run before left its output: gone first, or the condition may see it before this run starts.
    rm -f "$work/stdout" "$work/stderr"
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QUORVEX_MODE -u QUORVEX_DESKTOP "$@" SDL_AUDIODRIVER=dummy \
        "$quorvex" >"$work/stdout" 2>"$work/stderr" &
    demo=$!
    for _ in $(seq 1200); do
        eval "$condition" && break
        kill -0 "$demo" 2>/dev/null || break
        sleep 0.05
    done
    kill -TERM "$demo" 2>/dev/null
    wait "$demo"
    status=$?
    cat "$work/stderr"
    [ "$status" -eq 0 ] || { echo "exit status $status"; fail=1; }
    [ "$(cat "$work/stdout")" = "Audio problem" ] || { echo "standard output:"; cat "$work/stdout"; fail=1; }
}

# No X server answers on this display; it is far above those Xvfb picks for the other runs.
# SDL's attempt at X leaves D-Bus memory behind, beyond our reach: no leak checking here.
run_until '[ -n "$(ls "$work/frames" 2>/dev/null)" ]' DISPLAY=:4242 QUORVEX_CAPTURE_DIR="$work/frames" \
    QUORVEX_CAPTURE_INTERVAL=0.2 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
[ "$(grep -c '^quorvex: DISPLAY=:4242 names no X server that answers, running headless .*, frames in ' "$work/stderr")" = 1 ] ||
    { echo "no one line naming the display"; fail=1; }
[ -n "$(ls "$work/frames" 2>/dev/null)" ] || { echo "no frame saved"; fail=1; }

# /proc takes no new folders, not even from root.
run_until 'grep -q "running headless" "$work/stderr"' -u DISPLAY QUORVEX_CAPTURE_DIR=/proc/quorvex-frames
[ "$(grep -c 'quorvex-frames' "$work/stderr")" = 1 ] || { echo "the capture folder not said exactly once"; fail=1; }
grep -q 'running headless .*, no frames saved: ' "$work/stderr" || { echo "no line saying that no frames are saved"; fail=1; }
if grep -q 'frames in /proc' "$work/stderr"; then echo "frames claimed in a folder that cannot be"; fail=1; fi
exit $fail
