#!/usr/bin/env bash
# Builds everything and runs every test, in four builds that share one
# compiler cache:
#   - release (GCC): unit, host and end-to-end tests, and a 60-second soak of
#     one instance through the built bundle;
#   - sanitizers (clang, AddressSanitizer + UndefinedBehaviorSanitizer, also
#     instrumented for libFuzzer): the tests again, and a bounded run of every
#     fuzz target;
#   - ThreadSanitizer (clang): the thread stress test only;
#   - Debug (GCC), the bundle alone: the Ardour GUI test quits Ardour with it
#     and fails on the framework's leaked objects or assertions;
#   - Windows (MinGW-w64 cross-build): the bundle's imports and exports, its
#     tests under Wine, and its output against the release build's.
# Each build's tests run in the background while the next build compiles.
# Ends with one line "summary: N passed, N failed"; the exit status is 0 only
# when nothing failed. ZT_JOBS overrides the number of parallel jobs.
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh || exit 1

jobs=${ZT_JOBS:-$(nproc)}
start=$(date +%s)
logs=build/logs
mkdir -p build && rm -rf "$logs" && mkdir -p "$logs"
phase() { echo "== $1 (at $(($(date +%s) - start)) s)"; }

# Paths inside the checkout are hashed relative to it, so a fresh clone in
# another folder still hits the cache that earlier runs on this machine filled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
common=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DZT_COPY_TO_USER_VST3=OFF)
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_BUILD_BENCH=OFF)

# record NAME STATUS LOG: adds one finished group to the tally. CTest's totals
# line gives the counts; any other command counts as one test.
record() {
    local name=$1 status=$2 log=$3 total failed
    total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n 1)
    if [ -z "$total" ]; then
        total=1
        failed=$((status != 0))
    elif [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
        failed=1
    fi
    echo "$name $((total - failed)) $failed" >> "$logs/results"
    if [ "$failed" -ne 0 ]; then
        echo "-- FAILED: $name; the end of $log:"
        tail -n 80 "$log"
    fi
}

# run NAME COMMAND...: runs in the foreground and records the result.
run() {
    local name=$1
    shift
    "$@" > "$logs/$name.log" 2>&1
    record "$name" $? "$logs/$name.log"
}

# spawn NAME COMMAND... starts in the background; collect NAME waits and records.
declare -A pids
spawn() {
    local name=$1
    shift
    ("$@") > "$logs/$name.log" 2>&1 &
    pids[$name]=$!
}
collect() {
    wait "${pids[$1]}"
    record "$1" $? "$logs/$1.log"
}

# build NAME DIR TARGET...: a failed build counts as one failure and its tests
# are skipped (the caller checks the status).
build() {
    local name=$1 dir=$2
    shift 2
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    if ! cmake --build "$dir" -j"$jobs" "${targets[@]}" > "$logs/$name.log" 2>&1; then
        record "$name" 1 "$logs/$name.log"
        return 1
    fi
}

# The tests that use the shared display come and go all the time; without
# -noreset the server resets whenever the last one leaves, and one that
# connects during the reset is turned away.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
ctest_in() { "${xvfb[@]}" ctest --test-dir "$@" --output-on-failure -j"$jobs"; }

soak() {
    local home status
    home=$(mktemp -d)
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        build/tools/ztsoak/ztsoak --plugin "build/plugin/ZTStrip_artefacts/Release/VST3/KOV Audio Tessary Vedudod.vst3" \
        --seconds 60 --settle 20
    status=$?
    rm -rf "$home"
    return $status
}

sanitizer_tests() {
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan.supp"
    ctest_in build-sanitize
}

# One bounded libFuzzer run per target, all at once, through tools/fuzz.sh
# (seeds, dictionary and input limits); each target counts as one test.
fuzz_all() {
    local bin name
    local -A fuzzers
    for bin in build-sanitize/tests/fuzz/fuzz_*; do
        name=${bin##*/fuzz_}
        bash tools/fuzz.sh "$name" 60 -runs=200000 > "$logs/fuzz-$name.log" 2>&1 &
        fuzzers[$name]=$!
    done
    for name in "${!fuzzers[@]}"; do
        wait "${fuzzers[$name]}"
        record "fuzz $name" $? "$logs/fuzz-$name.log"
        echo "fuzz $name: $(grep -E '^Done' "$logs/fuzz-$name.log")"
    done
}

phase "Configuring the release, sanitizer and thread-sanitizer builds"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${common[@]}" > "$logs/configure-release.log" 2>&1 \
    && cmake -S . -B build-sanitize "${clang[@]}" -DZT_FUZZ=ON "${common[@]}" > "$logs/configure-sanitize.log" 2>&1 \
    && cmake -S . -B build-tsan "${clang[@]}" -DZT_TSAN=ON "${common[@]}" > "$logs/configure-tsan.log" 2>&1 \
    && cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DZT_BUILD_BENCH=OFF "${common[@]}" \
        > "$logs/configure-debug.log" 2>&1 \
    || { cat "$logs"/configure-*.log; echo "summary: 0 passed, 1 failed"; exit 1; }

phase "Release build; its tests then run beside the sanitizer build"
if build "release build" build; then
    build "debug bundle build" build-debug ZTStrip_VST3 \
        && export ZT_DEBUG_BUNDLE="$PWD/build-debug/plugin/ZTStrip_artefacts/Debug/VST3/KOV Audio Tessary Vedudod.vst3"
    spawn "release tests" ctest_in build
    spawn "soak" soak
fi

phase "Sanitizer build (ASan + UBSan, fuzz targets included)"
if build "sanitizer build" build-sanitize; then
    spawn "sanitizer tests" sanitizer_tests
    fuzz_all > "$logs/fuzzing.log" 2>&1 &
    fuzzing=$!
fi

phase "Thread-sanitizer build and stress test"
if build "thread-sanitizer build" build-tsan thread_stress_tests; then
    run "thread stress test" env ZT_STRESS_SECONDS=20 \
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/support/tsan.supp" \
        "${xvfb[@]}" ctest --test-dir build-tsan -R '^thread_stress_tests$' --output-on-failure
fi

phase "Windows cross-build, tested under Wine"
run "windows" bash tools/build-windows.sh test

phase "Waiting for the background tests"
for name in "release tests" "soak" "sanitizer tests"; do
    [ -n "${pids[$name]:-}" ] && collect "$name"
done
if [ -n "${fuzzing:-}" ]; then
    wait "$fuzzing"
    cat "$logs/fuzzing.log"
fi

passed=$(awk '{ s += $(NF-1) } END { print s + 0 }' "$logs/results")
failed=$(awk '{ s += $NF } END { print s + 0 }' "$logs/results")
echo "== Finished in $(($(date +%s) - start)) s"
echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
