#!/bin/sh
# The demo without a display for its full 30 seconds, its sound into SDL's disk driver: it must
# exit 0, print nothing on standard output, and leave frames that show the model turning. The
# time from the display's opening to its first drawn frame is printed (measured, not judged).
# Usage: headless_run.sh QUORVEX RUN_DIR CHECK_FRAMES WORK_DIR
set -u
quorvex=$1 run=$2 check=$3 work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$run" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QUORVEX_MODE -u QUORVEX_DESKTOP \
    QUORVEX_CAPTURE_DIR="$work/frames" QUORVEX_CAPTURE_INTERVAL=1 \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
    "$quorvex" >"$work/stdout" 2>"$work/stderr"
status=$?
cat "$work/stderr"
fail=0
[ "$status" -eq 0 ] || { echo "exit status $status"; fail=1; }
[ ! -s "$work/stdout" ] || { echo "standard output was not empty:"; cat "$work/stdout"; fail=1; }
grep -q "running headless" "$work/stderr" || { echo "no headless line on standard error"; fail=1; }
grep -Eq "^quorvex: [0-9]+ frames in (29|30)\.[0-9] s, .* fps, 1280x720, drawn by (soft, (scalar|sse4|avx2|avx512), [0-9]+ threads?|gl .*)$" "$work/stderr" ||
    { echo "no summary of a 30-second run at 1280x720"; fail=1; }
grep -E "^quorvex: first drawn frame on view [0-9]+ ms after the display opened" "$work/stderr" ||
    { echo "no time of the first frame"; fail=1; }
[ -s "$work/audio.raw" ] || { echo "no sound reached the disk driver"; fail=1; }
# One frame a second is offered; the low-priority writer may fall behind on a loaded machine,
# but the frames it holds (64 MB, some 17 at 1280x720) are always written by the exit.
"$check" "$work/frames" 15 || fail=1
exit $fail
