#!/bin/sh
# Builds the loader fuzzers with clang in build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, 60 by default) from the seeds in tests/fuzz/corpus. Exits non-zero on a crash.
set -eu
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON \
  -DQUORVEX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_obj fuzz_dds
for kind in obj dds; do
  # New inputs go to a scratch corpus; the committed seeds are only read.
  mkdir -p "build-fuzz/corpus-$kind" "build-fuzz/artifacts-$kind"
  echo "fuzzing the $kind loader for $seconds s"
  build-fuzz/bin/fuzz_$kind -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build-fuzz/artifacts-$kind/" "build-fuzz/corpus-$kind" "tests/fuzz/corpus/$kind" \
    </dev/null >"build-fuzz/fuzz-$kind.log" 2>&1 || { tail -40 "build-fuzz/fuzz-$kind.log"; exit 1; }
  grep -E "^#[0-9]+ +DONE" "build-fuzz/fuzz-$kind.log" || true
done
