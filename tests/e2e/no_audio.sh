#!/bin/sh
# The demo without any audio output: it says "Audio problem" and nothing else on standard
# output, runs on, and SIGNAL (TERM, or HUP as when its terminal closes) ends it cleanly with
# exit status 0 and its final lines.
# Usage: no_audio.sh QUORVEX RUN_DIR WORK_DIR SIGNAL
set -u
quorvex=$1 run=$2 work=$3 signal=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$run" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY -u QUORVEX_MODE SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$quorvex" >"$work/stdout" 2>"$work/stderr" &
pid=$!
# The music is opened after the display, so the signal is the demo's to handle once the audio
# device has said it plays nothing; the bound is for a loaded machine, not a judgement of speed.
for _ in $(seq 1200); do
    grep -q "no audio output" "$work/stderr" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 2
kill -"$signal" "$pid"
wait "$pid"
status=$?
cat "$work/stderr"
fail=0
[ "$status" -eq 0 ] || { echo "exit status $status"; fail=1; }
[ "$(cat "$work/stdout")" = "Audio problem" ] || { echo "standard output:"; cat "$work/stdout"; fail=1; }
grep -Eq "^quorvex: [0-9]+ frames in " "$work/stderr" || { echo "it did not run to a clean end"; fail=1; }
exit $fail
