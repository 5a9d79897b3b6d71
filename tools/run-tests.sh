#!/usr/bin/env bash
# Builds everything and runs every test: the release build's unit, host and
# end-to-end tests, the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded libFuzzer run on the host state.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=$(nproc)
start=$(date +%s)
phase() { echo "== $1 (at $(( $(date +%s) - start )) s)"; }

phase "Release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZT_COPY_TO_USER_VST3=OFF > /dev/null
cmake --build build -j"$jobs"
xvfb-run -a ctest --test-dir build --output-on-failure -j"$jobs"

phase "Sanitizer build (ASan + UBSan) and unit tests"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_SANITIZE=ON -DZT_BUILD_BENCH=OFF > /dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan.supp" \
    xvfb-run -a ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

phase "Fuzzing the host state reader"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZT_FUZZ=ON -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF > /dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_state
rm -rf build-fuzz/corpus && cp -r tests/fuzz/seeds/state build-fuzz/corpus
./build-fuzz/tests/fuzz/fuzz_state -artifact_prefix=build-fuzz/ -max_total_time=60 -runs=200000 -timeout=10 -rss_limit_mb=4096 \
    -dict=tests/fuzz/state.dict build-fuzz/corpus

# Every phase above stops the script on a failure, so reaching here means all passed.
count() { ctest --test-dir "$1" -N | sed -n 's/^Total Tests: //p'; }
echo "== All tests passed in $(( $(date +%s) - start )) s"
echo "summary: $(( $(count build) + $(count build-sanitize) + 1 )) passed, 0 failed"
