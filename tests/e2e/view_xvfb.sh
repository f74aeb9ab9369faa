#!/bin/sh
# The viewer on a real X server (Xvfb): its window's title names the Sub under the pointer once
# the pointer is on the model, a drag, the wheel and the wireframe and reset keys leave it
# running, and Esc ends it with exit status 0.
# Usage: view_xvfb.sh VIEW MODEL WORK_DIR EXPECTED_TITLE
set -u
view=$1 model=$2 work=$3 title=$4

. "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"

start_program "$work" XDG_CACHE_HOME="$work/cache" "$view" "$model"

name=$(basename "$model")
window=$(window_titled "quorvex-view: $name.*") || { echo "no viewer window"; cat "$work/stderr"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
window_titled "$title" >/dev/null || {
    echo "the title never became: $title"; xdotool getwindowname "$window"; cat "$work/stderr"; exit 1
}
xdotool mousedown 1 mousemove_relative 40 10 mousemove_relative 40 10 mouseup 1 click 4 click 5
xdotool key --window "$window" w
sleep 0.5
xdotool key --window "$window" r w
sleep 0.5
kill -0 "$demo" 2>/dev/null || { echo "the viewer ended before Esc"; cat "$work/stderr"; exit 1; }
xdotool key --window "$window" Escape
expect_clean_end Esc "$work"
