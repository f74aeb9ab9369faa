#!/bin/sh
# Both rasterizers draw the demo: the OpenGL driver's frames at fixed times are within LEAST_DB
# of the software rasterizer's; QUORVEX_RASTER picks the driver (auto takes OpenGL only on a
# renderer that is not a software one), with S3TC or without it, with DXT1 or R5G6B5 textures;
# OpenGL asked for but not there (EGL finds no vendor)
# is said in one line and the software rasterizer draws; an unknown value is said and auto used.
# Without any OpenGL on the machine the comparison cannot be made: skipped (77).
# Usage: raster_drivers.sh DRIVER_FRAMES RUN_DIR WORK_DIR LEAST_DB
set -u
frames=$1 run=$2 work=$3 least=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$run" || exit 1
fail=0

# Draws the frames into $work/$1 with the environment given after it; the driver's name into $work/$1.driver.
draw() {
    name=$1; shift
    mkdir -p "$work/$name"
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$frames" save "$work/$name" >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    [ "$status" -eq 0 ] || { echo "$name: exit status $status"; cat "$work/$name.err"; fail=1; }
    sed -n 's/^driver: //p' "$work/$name.out" >"$work/$name.driver"
}

draw gl QUORVEX_RASTER=gl
if grep -q "^quorvex: QUORVEX_RASTER=gl: " "$work/gl.err"; then
    echo "no OpenGL here: $(grep '^quorvex: QUORVEX_RASTER=gl: ' "$work/gl.err")"
    exit 77
fi
grep -q "^gl (" "$work/gl.driver" || { echo "QUORVEX_RASTER=gl drew with: $(cat "$work/gl.driver")"; fail=1; }
draw soft QUORVEX_RASTER=soft
[ "$(cat "$work/soft.driver")" = soft ] || { echo "QUORVEX_RASTER=soft drew with: $(cat "$work/soft.driver")"; fail=1; }
"$frames" compare "$work/soft" "$work/gl" "$least" || fail=1
# DXT1 decoded by the driver where OpenGL lacks S3TC; the loader's decoded R5G6B5 textures,
# whose chains the drivers build.
draw gl_no_s3tc QUORVEX_RASTER=gl MESA_EXTENSION_OVERRIDE=-GL_EXT_texture_compression_s3tc
"$frames" compare "$work/soft" "$work/gl_no_s3tc" "$least" || { echo "(OpenGL without S3TC)"; fail=1; }
draw soft_r5g6b5 QUORVEX_RASTER=soft QUORVEX_DXT1_QUERY=4096
draw gl_r5g6b5 QUORVEX_RASTER=gl QUORVEX_DXT1_QUERY=4096
"$frames" compare "$work/soft_r5g6b5" "$work/gl_r5g6b5" "$least" || { echo "(R5G6B5 textures)"; fail=1; }

draw auto -u QUORVEX_RASTER
if grep -Eq "llvmpipe|softpipe|swrast" "$work/gl.driver"; then wanted=soft; else wanted=$(cat "$work/gl.driver"); fi
[ "$(cat "$work/auto.driver")" = "$wanted" ] || { echo "auto drew with $(cat "$work/auto.driver"), not $wanted"; fail=1; }

draw no_egl QUORVEX_RASTER=gl __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json
[ "$(cat "$work/no_egl.driver")" = soft ] || { echo "without EGL it drew with: $(cat "$work/no_egl.driver")"; fail=1; }
[ "$(grep -c '^quorvex: QUORVEX_RASTER=gl: .*; drawing with the software rasterizer$' "$work/no_egl.err")" = 1 ] ||
    { echo "without EGL, no one line saying why:"; cat "$work/no_egl.err"; fail=1; }
"$frames" compare "$work/soft" "$work/no_egl" 99 >/dev/null || { echo "the fallback's frames are not the software ones"; fail=1; }

draw unknown QUORVEX_RASTER=fast
grep -q '^quorvex: QUORVEX_RASTER="fast" is not soft, gl or auto; using auto$' "$work/unknown.err" || { echo "an unknown value not said"; fail=1; }
[ "$(cat "$work/unknown.driver")" = "$wanted" ] || { echo "an unknown value drew with $(cat "$work/unknown.driver")"; fail=1; }
exit $fail
