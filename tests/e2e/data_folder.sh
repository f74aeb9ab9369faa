#!/bin/sh
# The demo finds its data wherever it is started from: from a folder without it, the build's
# program draws the model from build/run, and so does the program installed into a fresh
# prefix; a program with no data beside it says in one line where it looked, and the loader's
# own line follows. A relative capture folder stays where the program was started, and so do
# the frames it saves headless of its own accord.
# Usage: data_folder.sh QUORVEX BUILD_DIR CHECK_FRAMES WORK_DIR
set -u
quorvex=$1 build=$2 check=$3 work=$4
. "$(dirname "$0")/wait_until.sh"
rm -rf "$work" && mkdir -p "$work" || exit 1
fail=0

# Runs $1 headless in folder $2, with the environment after $3, until the condition command $3
# succeeds, then ends it.
run_until() {
    program=$1 folder=$2 condition=$3
    shift 3
    mkdir -p "$folder" && cd "$folder" || exit 1
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QUORVEX_MODE -u QUORVEX_DESKTOP -u QUORVEX_CAPTURE_DIR \
        SDL_AUDIODRIVER=dummy QUORVEX_CAPTURE_INTERVAL=0.3 "$@" "$program" >stdout 2>stderr &
    demo=$!
    wait_until "$condition"
    kill -TERM "$demo" 2>/dev/null
    wait "$demo"
    status=$?
    [ "$status" -eq 0 ] || { echo "$program in $folder: exit status $status"; cat stderr; fail=1; }
}

three_frames='[ "$(ls frames 2>/dev/null | wc -l)" -ge 3 ]'

run_until "$quorvex" "$work/elsewhere" "$three_frames" QUORVEX_CAPTURE_DIR=frames
"$check" "$work/elsewhere/frames" 3 || { echo "the build's program from elsewhere:"; cat stderr; fail=1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
run_until "$work/prefix/bin/quorvex" "$work/installed" "$three_frames" QUORVEX_CAPTURE_DIR=frames
"$check" "$work/installed/frames" 3 || { echo "the installed program:"; cat stderr; fail=1; }
run_until "$work/prefix/bin/quorvex" "$work/default" '[ -n "$(ls quorvex-frames 2>/dev/null)" ]'
grep -q "frames in $work/default/quorvex-frames\$" stderr || { echo "the frames not said to be where it started:"; cat stderr; fail=1; }
[ ! -e "$work/prefix/share/quorvex/quorvex-frames" ] || { echo "frames saved among the installed data"; fail=1; }

mkdir -p "$work/lonely" && cp "$quorvex" "$work/lonely/quorvex" || exit 1
run_until "$work/lonely/quorvex" "$work/lonely" 'grep -q "running headless" stderr' QUORVEX_CAPTURE_DIR=frames
cd "$work/lonely" || exit 1
[ "$(grep -c "^quorvex: no Datas/Vusk/Vusk.obj in $work/lonely, $work/run or $work/share/quorvex; run it from its data folder" stderr)" = 1 ] ||
    { echo "no one line saying where the data was looked for:"; cat stderr; fail=1; }
grep -q "^Datas/Vusk/Vusk.obj: can't open the model" stderr || { echo "the loader's own line is missing"; fail=1; }
exit $fail
