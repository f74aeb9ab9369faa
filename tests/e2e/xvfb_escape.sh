#!/bin/sh
# On a real X server (Xvfb): the mode requester comes up, Esc cancels it, the demo's window
# opens, and Esc from xdotool ends the program within LIMIT_MS (a second; sanitizer builds
# run slower).
# Usage: xvfb_escape.sh QUORVEX RUN_DIR WORK_DIR LIMIT_MS
set -u
quorvex=$1 run=$2 work=$3 limit=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$run" || exit 1

# Let Xvfb pick a free display number and tell it back.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill "$xvfb" 2>/dev/null; [ -n "${demo:-}" ] && kill -9 "$demo" 2>/dev/null' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# SDL's X11 stack (D-Bus, the GL drivers it loads) leaks at exit, beyond our reach: leak
# checking belongs to the headless run and the unit tests.
env -u WAYLAND_DISPLAY -u QUORVEX_VIDEO_DRIVER -u QUORVEX_MODE -u QUORVEX_DESKTOP SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    QUORVEX_CAPTURE_DIR="$work/frames" QUORVEX_CAPTURE_INTERVAL=0.2 \
    "$quorvex" >"$work/stdout" 2>"$work/stderr" &
demo=$!

# Waits for a visible window titled Quorvex other than $1, focuses it and prints its id.
focus_new_window() {
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --name '^Quorvex$' 2>/dev/null); do
            if [ "$id" != "$1" ]; then
                xdotool windowfocus --sync "$id" 2>/dev/null && { echo "$id"; return 0; }
            fi
        done
        sleep 0.1
    done
    return 1
}

requester=$(focus_new_window none) || { echo "no mode requester"; cat "$work/stderr"; exit 1; }
xdotool key Escape
window=$(focus_new_window "$requester") || { echo "no demo window after cancelling"; cat "$work/stderr"; exit 1; }
# The first captured frame says that the model is loaded and the frames run.
for _ in $(seq 600); do
    [ -n "$(ls "$work/frames" 2>/dev/null)" ] && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$demo" 2>/dev/null || { echo "the demo ended before Esc"; cat "$work/stdout" "$work/stderr"; exit 1; }
[ -n "$(ls "$work/frames" 2>/dev/null)" ] || { echo "no frame shown"; cat "$work/stderr"; exit 1; }
xdotool key Escape
pressed=$(date +%s%N)
while kill -0 "$demo" 2>/dev/null; do
    [ $(( ($(date +%s%N) - pressed) / 1000000 )) -lt "$limit" ] || { echo "still running $limit ms after Esc"; exit 1; }
    sleep 0.02
done
wait "$demo"
status=$?
demo=
cat "$work/stderr"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ "$(cat "$work/stdout")" = "Audio problem" ] || { echo "standard output:"; cat "$work/stdout"; exit 1; }
exit 0
