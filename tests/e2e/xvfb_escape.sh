#!/bin/sh
# On a real X server (Xvfb): the mode requester comes up, Esc cancels it, the demo's window
# opens, and Esc from xdotool ends the program within LIMIT_MS, well before the demo's own end.
# The time from Esc to the exit is printed.
# Usage: xvfb_escape.sh QUORVEX RUN_DIR WORK_DIR LIMIT_MS
set -u
quorvex=$1 run=$2 work=$3 limit=$4
cd "$run" || exit 1

. "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"

start_program "$work" "$quorvex"

requester=$(focus_new_window none) || { echo "no mode requester"; cat "$work/stderr"; exit 1; }
xdotool key Escape
window=$(focus_new_window "$requester") || { echo "no demo window after cancelling"; cat "$work/stderr"; exit 1; }
# The first captured frame says that the model is loaded and the frames run.
wait_for_frame "$work/frames" || { echo "no frame shown before the end"; cat "$work/stdout" "$work/stderr"; exit 1; }
xdotool key Escape
pressed=$(date +%s%N)
while kill -0 "$demo" 2>/dev/null; do
    [ $(( ($(date +%s%N) - pressed) / 1000000 )) -lt "$limit" ] || { echo "still running $limit ms after Esc"; exit 1; }
    sleep 0.02
done
wait "$demo"
status=$?
demo=
echo "exit $(( ($(date +%s%N) - pressed) / 1000000 )) ms after Esc"
cat "$work/stderr"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
[ "$(cat "$work/stdout")" = "Audio problem" ] || { echo "standard output:"; cat "$work/stdout"; exit 1; }
exit 0
