#!/bin/sh
# On a real X server (Xvfb), the mode requester answered as a person would, with xdotool:
#   keys       Down, Return: the second mode; the demo runs on a screen of that size until Esc
#   mouse      a click on the third mode, then on OK: a screen of that size
#   terminate  SIGTERM while the requester is up (Ctrl-C takes the same path; a script's
#              background job ignores SIGINT): the program ends at once with exit status 0,
#              its window never shown and only its first frame run
#   hangup     SIGHUP there (its terminal closed): the same as SIGTERM
# Usage: xvfb_requester.sh QUORVEX RUN_DIR WORK_DIR keys|mouse|terminate|hangup
set -u
quorvex=$1 run=$2 work=$3 answer=$4
cd "$run" || exit 1
. "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"

start_program "$work" QUORVEX_MODES=1920x1080x24,1280x720x24,800x600x16 "$quorvex"

requester=$(focus_new_window none) || { echo "no mode requester"; cat "$work/stderr"; exit 1; }
# The requester's rows are 24 pixels high from y 36, its buttons under the list (here of three).
signal=
case $answer in
    keys) xdotool key Down Return; size=1280x720 ;;
    mouse) xdotool mousemove --sync --window "$requester" 100 96 click 1 \
               mousemove --sync --window "$requester" 70 132 click 1
           size=800x600 ;;
    terminate) signal=TERM ;;
    hangup) signal=HUP ;;
    *) echo "unknown answer $answer"; exit 2 ;;
esac
if [ -n "$signal" ]; then
    kill -"$signal" "$demo"
else
    focus_new_window "$requester" >/dev/null || { echo "no screen after choosing"; cat "$work/stderr"; exit 1; }
    wait_for_frame "$work/frames" || { echo "no frame shown before the end"; cat "$work/stdout" "$work/stderr"; exit 1; }
    xdotool key Escape
fi
wait "$demo"
status=$?
demo=
cat "$work/stderr"
fail=0
[ "$status" -eq 0 ] || { echo "exit status $status"; fail=1; }
[ "$(cat "$work/stdout")" = "Audio problem" ] || { echo "standard output:"; cat "$work/stdout"; fail=1; }
if [ -n "$signal" ]; then
    grep -q "^quorvex: 1 frames in " "$work/stderr" || { echo "more than the first frame ran"; fail=1; }
else
    grep -Eq "^quorvex: [0-9]+ frames in .* fps, $size, drawn by " "$work/stderr" || { echo "not shown at $size"; fail=1; }
fi
exit $fail
