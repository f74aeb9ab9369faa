# Shared by the Xvfb runs (sourced): start_xvfb WORK_DIR [ARGS] makes WORK_DIR afresh, starts a
# server on a free display, with the further arguments given, waits until it answers a client,
# exports DISPLAY and removes the server at exit;
# focus_new_window OTHER waits for a visible window titled Quorvex other than OTHER, focuses it
# and prints its id; window_titled TITLE prints the id of the visible window of that whole title;
# expect_clean_end WHAT WORK_DIR waits for the program to end after WHAT, prints its standard
# error and exits: 0 when it ended with status 0.
# The waits are bounds for a loaded machine (several servers and programs
# beside each other on busy cores), not judgements of speed.
xvfb_bound=180  # seconds

# Whether the time since $1 (date +%s) is still within the bound.
within_bound() { [ $(( $(date +%s) - $1 )) -lt "$xvfb_bound" ]; }

start_xvfb() {
    xvfb_dir=$1
    shift
    rm -rf "$xvfb_dir" && mkdir -p "$xvfb_dir" || exit 1
    exec 3>"$xvfb_dir/display"
    # -noreset: a server that resets when its last client leaves makes its listening socket
    # anew, and one whose socket file was taken by another server that had the same number
    # before (removing it as it ended, beside us on a busy machine) then answers no one.
    Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp "$@" >"$xvfb_dir/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    trap 'kill "$xvfb" 2>/dev/null; [ -n "${demo:-}" ] && kill -9 "$demo" 2>/dev/null' EXIT
    began=$(date +%s)
    while [ ! -s "$xvfb_dir/display" ] && kill -0 "$xvfb" 2>/dev/null && within_bound "$began"; do sleep 0.1; done
    [ -s "$xvfb_dir/display" ] || { echo "Xvfb did not start"; cat "$xvfb_dir/xvfb.log"; exit 1; }
    DISPLAY=":$(cat "$xvfb_dir/display")"
    export DISPLAY
    # Only a server that answers is there for the program: one still busy starting would leave
    # it headless.
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
        kill -0 "$xvfb" 2>/dev/null && within_bound "$began" ||
            { echo "Xvfb on $DISPLAY answers no client"; cat "$xvfb_dir/xvfb.log"; exit 1; }
        sleep 0.1
    done
}

focus_new_window() {
    began=$(date +%s)
    while within_bound "$began"; do
        for id in $(xdotool search --onlyvisible --name '^Quorvex$' 2>/dev/null); do
            if [ "$id" != "$1" ]; then
                xdotool windowfocus --sync "$id" 2>/dev/null && { echo "$id"; return 0; }
            fi
        done
        sleep 0.1
    done
    return 1
}

# Waits until the demo has saved a frame in FOLDER, or has ended.
wait_for_frame() {
    began=$(date +%s)
    while within_bound "$began"; do
        [ -n "$(ls "$1" 2>/dev/null)" ] && return 0
        kill -0 "$demo" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# start_program WORK_DIR [VAR=value ...] PROGRAM [ARGS]: starts it in the background as a desktop
# user would (no forced driver, mode or desktop; frames captured into WORK_DIR/frames), its
# output in WORK_DIR, its process id in $demo. SDL's X11 stack (D-Bus, the GL drivers it loads)
# leaks at exit, beyond our reach: leak checking belongs to the headless run and the unit tests.
start_program() {
    out=$1
    shift
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QUORVEX_MODE -u QUORVEX_DESKTOP SDL_AUDIODRIVER=dummy \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        QUORVEX_CAPTURE_DIR="$out/frames" QUORVEX_CAPTURE_INTERVAL=1 \
        "$@" >"$out/stdout" 2>"$out/stderr" &
    demo=$!
}

# Prints the id of the visible window whose whole title is $1, within the bound.
window_titled() {
    began=$(date +%s)
    while within_bound "$began"; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$demo" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

expect_clean_end() {
    began=$(date +%s)
    while kill -0 "$demo" 2>/dev/null && within_bound "$began"; do sleep 0.1; done
    kill -0 "$demo" 2>/dev/null && { echo "still running $xvfb_bound s after $1"; exit 1; }
    wait "$demo"
    status=$?
    demo=
    cat "$2/stderr"
    [ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
    exit 0
}
