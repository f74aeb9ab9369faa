#!/bin/sh
# The viewer on a real X server (Xvfb): the window's close button (WM_DELETE_WINDOW, as a window
# manager sends it) ends the viewer with exit status 0. With "importing", the import is held
# (its reader sleeps until the importer gives up on it): the title then says that the window
# ends once the import stops, and it does.
# Usage: view_xvfb_close.sh VIEW CLOSE_WINDOW MODEL WORK_DIR [importing]
set -u
view=$1 close=$2 model=$3 work=$4 held=${5:-}

. "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"

if [ "$held" = importing ]; then
    model="$work/held.stl"
    printf 'solid held\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid held\n' >"$model"
    started=$(date +%s)
    start_program "$work" XDG_CACHE_HOME="$work/cache" QUORVEX_TEST_READER_FAULT=sleep "$view" "$model"
else
    start_program "$work" XDG_CACHE_HOME="$work/cache" "$view" "$model"
fi

# The importer gives up on a held reader a minute after it started: a close sent less than half
# a minute before that, on a machine too loaded to get the window up sooner, tells nothing.
too_late() {
    grep -q "gave up on the reader" "$work/stderr" && [ $(( ${sent:-$(date +%s)} - started )) -ge 30 ] &&
        { echo "the import ended before the close could be seen"; exit 77; }
}

name=$(basename "$model")
if [ "$held" = importing ]; then
    window=$(window_titled "quorvex-view: $name - importing: .*") || {
        too_late; echo "no importing viewer window"; cat "$work/stderr"; exit 1
    }
else
    window=$(window_titled "quorvex-view: $name.*") || { echo "no viewer window"; cat "$work/stderr"; exit 1; }
    # The model shown (the title says no more of an import): the close lands on the running
    # viewer, not on its start.
    began=$(date +%s)
    while xdotool getwindowname "$window" 2>/dev/null | grep -q importing; do
        kill -0 "$demo" 2>/dev/null && within_bound "$began" || {
            echo "the model was never shown"; xdotool getwindowname "$window"; cat "$work/stderr"; exit 1
        }
        sleep 0.1
    done
fi
sent=$(date +%s)
"$close" "$window" || { echo "could not send the close"; exit 1; }
if [ "$held" = importing ]; then
    window_titled "quorvex-view: ending once the import of $name stops" >/dev/null || {
        too_late; echo "the title never said the window ends after the import"; cat "$work/stderr"; exit 1
    }
fi
expect_clean_end "the close" "$work"
