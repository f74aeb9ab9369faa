#!/bin/sh
# The viewer's headless picture is the whole frame: a sphere of 160,000 triangles drawn into a
# PNG by one rasterizer thread and by several, three times each, gives one picture every time.
# Usage: view_same_picture.sh VIEW CHECK WORK_DIR
set -u
view=$1 check=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
awk 'BEGIN { n = 200; pi = atan2(0, -1)
    for (i = 0; i <= n; i++) for (j = 0; j < 2 * n; j++)
        printf "v %.6f %.6f %.6f\n", sin(pi * i / n) * cos(pi * j / n), cos(pi * i / n), sin(pi * i / n) * sin(pi * j / n)
    for (i = 0; i < n; i++) for (j = 0; j < 2 * n; j++) {
        a = i * 2 * n + j + 1; b = i * 2 * n + (j + 1) % (2 * n) + 1
        printf "f %d %d %d\nf %d %d %d\n", a, a + 2 * n, b, b, a + 2 * n, b + 2 * n
    } }' >"$work/sphere.obj"
first=
for threads in 1 1 1 0 0 0; do
    picture="$work/picture-$threads-$(date +%s%N).png"
    [ "$threads" -eq 0 ] && unset QUORVEX_RASTER_THREADS || export QUORVEX_RASTER_THREADS=$threads
    XDG_CACHE_HOME="$work/cache" "$view" "$work/sphere.obj" --png "$picture" --size 320x180 2>"$work/stderr" ||
        { cat "$work/stderr"; echo "no picture with ${threads:-all} threads"; exit 1; }
    "$check" "$picture" >/dev/null || exit 1
    [ -z "$first" ] && first=$picture
    cmp -s "$first" "$picture" || { echo "$picture differs from $first"; exit 1; }
done
exit 0
