#!/bin/sh
# On a real X server (Xvfb) where OpenGL cannot make a context (BREAK, e.g. LIBGL_ALWAYS_INDIRECT=1
# as over ssh -X, or a driver path that holds no driver), the demo and the viewer each run in a
# window, asked for OpenGL or not: asked, one line says why and the software rasterizer draws;
# in auto nothing is said, as the software rasterizer would draw anyway. Either way the program
# ends cleanly, and no OpenGL driver stays loaded in it. BREAK none: auto alone, on Xvfb's own
# OpenGL, which can only be a software one, so that it is not even started.
# Usage: xvfb_gl_failure.sh QUORVEX VIEW RUN_DIR WORK_DIR BREAK|none
set -u
quorvex=$1 view=$2 run=$3 work=$4 break=$5
cd "$run" || exit 1
. "$(dirname "$0")/xvfb.sh"
start_xvfb "$work"
fail=0

# Checks, while $demo runs, that it holds no OpenGL driver.
no_driver_loaded() {
    if grep -Eq "_dri\.so|libgallium|libLLVM|libGLX_mesa|libEGL_mesa" "/proc/$demo/maps"; then
        echo "$1: an OpenGL driver stays loaded:"; grep -Eo "/[^ ]*(_dri\.so|libgallium|libLLVM|libGLX_mesa|libEGL_mesa)[^ ]*" "/proc/$demo/maps" | sort -u
        fail=1
    fi
}

# Checks how $demo ended and what it said; $1 names the run, $2 is the raster setting.
ended_well() {
    wait "$demo"
    status=$?
    demo=
    [ "$status" -eq 0 ] || { echo "$1: exit status $status"; cat "$out/stderr"; fail=1; }
    said=$(grep -c '^quorvex: QUORVEX_RASTER=gl: .*; drawing with the software rasterizer$' "$out/stderr")
    if [ "$2" = gl ]; then wanted=1; else wanted=0; fi
    [ "$said" = "$wanted" ] || { echo "$1: $said lines saying why OpenGL is not drawing, not $wanted:"; cat "$out/stderr"; fail=1; }
    grep -q "^quorvex: .* fps, .*, drawn by soft, [a-z0-9]*, [0-9]* threads\?\$" "$out/stderr" || { echo "$1: not drawn by soft:"; cat "$out/stderr"; fail=1; }
}

if [ "$break" = none ]; then rasters=auto; break=QUORVEX_RASTER=auto; else rasters="gl auto"; fi
for raster in $rasters; do
    out="$work/demo_$raster"
    mkdir -p "$out"
    start_program "$out" QUORVEX_MODE=cancel QUORVEX_RASTER=$raster "$break" "$quorvex"
    if wait_for_frame "$out/frames"; then
        no_driver_loaded "demo, $raster"
        kill -TERM "$demo"
    else
        echo "demo, $raster: no frame shown"
    fi
    ended_well "demo, $raster" $raster

    out="$work/view_$raster"
    mkdir -p "$out"
    start_program "$out" XDG_CACHE_HOME="$work/cache" QUORVEX_RASTER=$raster "$break" "$view" Datas/Vusk/Vusk.obj
    began=$(date +%s)
    window=
    while [ -z "$window" ] && kill -0 "$demo" 2>/dev/null && within_bound "$began"; do
        window=$(xdotool search --onlyvisible --name '^quorvex-view: Vusk.obj' 2>/dev/null | head -n 1)
        sleep 0.1
    done
    if [ -n "$window" ]; then
        no_driver_loaded "viewer, $raster"
        xdotool key --window "$window" Escape
    else
        echo "viewer, $raster: no window"; kill -TERM "$demo" 2>/dev/null
    fi
    ended_well "viewer, $raster" $raster
done
exit $fail
