#!/bin/sh
# quorvex-record-bench [--runs N] [--seconds S]: quorvex-record at 1920x1080 and 60 fps, as a
# multiple of real time (the run's length over the median wall time of N runs), on all cores
# and on two (taskset -c 0,1), into MP4 and into WebM, with the files' sizes.
set -eu
bin=$(cd "$(dirname "$0")" && pwd)
runs=3
seconds=30
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *) echo "usage: quorvex-record-bench [--runs N] [--seconds S]" >&2; exit 2 ;;
    esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load before: $(uptime)"
for extension in mp4 webm; do
    for cores in all 0,1; do
        times=""
        i=0
        while [ $i -lt "$runs" ]; do
            start=$(date +%s.%N)
            if [ "$cores" = all ]; then
                "$bin/quorvex-record" "$work/run.$extension" --seconds "$seconds" >/dev/null 2>"$work/err"
            else
                taskset -c "$cores" "$bin/quorvex-record" "$work/run.$extension" --seconds "$seconds" >/dev/null 2>"$work/err"
            fi || { cat "$work/err" >&2; exit 1; }
            end=$(date +%s.%N)
            times="$times $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
            i=$((i + 1))
        done
        median=$(printf '%s\n' $times | sort -g | awk -v n="$runs" 'NR == int((n + 1) / 2) { print }')
        awk -v e="$extension" -v c="$cores" -v m="$median" -v s="$seconds" -v n="$runs" \
            -v bytes="$(stat -c %s "$work/run.$extension")" \
            'BEGIN { printf "%-5s cores %-4s %5.2f x real time (median %.1f s of %d runs for %s s), %d bytes\n", e, c, s / m, m, n, s, bytes }'
    done
done
echo "load after: $(uptime)"
