#!/bin/sh
# Builds the loader and audio and picture fuzzers with clang in build-fuzz and runs each for a bounded time
# (FUZZ_SECONDS, 60 by default) from the seeds in tests/fuzz/corpus, as the tests labelled
# fuzz. Exits non-zero on a crash, with the fuzzer's output.
set -eu
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON \
  -DQUORVEX_BENCH=OFF -DQUORVEX_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_obj fuzz_dds fuzz_audio fuzz_picture
echo "fuzzing the obj and dds loaders the audio process and the picture decoders for $seconds s each"
ctest --test-dir build-fuzz -L fuzz -j 4 --output-on-failure
grep -E "^#[0-9]+[[:space:]]+DONE" build-fuzz/Testing/Temporary/LastTest.log || true
