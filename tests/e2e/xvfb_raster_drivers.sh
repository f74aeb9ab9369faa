#!/bin/sh
# On a real X server (Xvfb, whose OpenGL is Mesa's llvmpipe through GLX), the demo's frames at
# fixed times as its window or screen shows them:
#   window, screen  QUORVEX_RASTER=gl draws on SDL's context there (EGL is hidden from it) and
#                   shows what it drew within LEAST_DB of what the software rasterizer shows;
#                   auto takes the software rasterizer, as the renderer is a software one, and
#                   the summary line says so
#   fallback        a server without GLX: gl asked for is said in one line, and the software
#                   rasterizer draws the same frames as when asked for
# Usage: xvfb_raster_drivers.sh DRIVER_FRAMES RUN_DIR WORK_DIR LEAST_DB window|screen|fallback
set -u
frames=$1 run=$2 work=$3 least=$4 where=$5
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$run" || exit 1
. "$(dirname "$0")/xvfb.sh"
if [ "$where" = fallback ]; then start_xvfb "$work" -extension GLX; where=window; else start_xvfb "$work"; fi
fail=0

# Draws the frames into $work/$1 with the environment given after it; the driver's name into $work/$1.driver.
draw() {
    name=$1; shift
    mkdir -p "$work/$name"
    env -u WAYLAND_DISPLAY "$@" SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        "$frames" save "$work/$name" "$where" >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    [ "$status" -eq 0 ] || { echo "$name: exit status $status"; cat "$work/$name.err"; fail=1; }
    sed -n 's/^driver: //p' "$work/$name.out" >"$work/$name.driver"
}

draw soft QUORVEX_RASTER=soft
[ "$(cat "$work/soft.driver")" = soft ] || { echo "QUORVEX_RASTER=soft drew with: $(cat "$work/soft.driver")"; fail=1; }

if [ "$5" = fallback ]; then
    draw gl QUORVEX_RASTER=gl
    [ "$(cat "$work/gl.driver")" = soft ] || { echo "without GLX it drew with: $(cat "$work/gl.driver")"; fail=1; }
    [ "$(grep -c '^quorvex: QUORVEX_RASTER=gl: .*; drawing with the software rasterizer$' "$work/gl.err")" = 1 ] ||
        { echo "without GLX, no one line saying why:"; cat "$work/gl.err"; fail=1; }
    "$frames" compare "$work/soft" "$work/gl" 99 >/dev/null || { echo "the fallback's frames are not the software ones"; fail=1; }
    exit $fail
fi

draw gl QUORVEX_RASTER=gl __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json
grep -q "^gl (" "$work/gl.driver" || { echo "QUORVEX_RASTER=gl drew with: $(cat "$work/gl.driver")"; cat "$work/gl.err"; fail=1; }
"$frames" compare "$work/soft" "$work/gl" "$least" || fail=1

draw auto -u QUORVEX_RASTER
if grep -Eq "llvmpipe|softpipe|swrast" "$work/gl.driver"; then wanted=soft; else wanted=$(cat "$work/gl.driver"); fi
[ "$(cat "$work/auto.driver")" = "$wanted" ] || { echo "auto drew with $(cat "$work/auto.driver"), not $wanted"; fail=1; }
# The software rasterizer's summary names its tier and threads too.
if [ "$wanted" = soft ]; then
    grep -Eq "^quorvex: .* fps, .*, drawn by soft, (scalar|sse4|avx2|avx512), [0-9]+ threads?\$" "$work/auto.err"
else
    grep -q "^quorvex: .* fps, .*, drawn by $wanted\$" "$work/auto.err"
fi || { echo "auto's summary line does not name $wanted:"; cat "$work/auto.err"; fail=1; }
exit $fail
