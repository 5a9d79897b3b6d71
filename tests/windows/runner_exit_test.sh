#!/usr/bin/env bash
# What the Windows runner (tools/windows/wine-run.sh) and CTest make of a
# program that ends badly: each case of ExitCases.cpp runs through the runner
# under the real Wine, or under a stand-in for Wine that ends it with status
# 137, as Wine's server does when it kills a program slow to end.
# Usage: runner_exit_test.sh <runner: wine-run.sh or wine-run-display.sh> <zt_exit_cases.exe>
set -uo pipefail
runner=$1 program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# after-end: killed once the program has ended by itself. after-report: killed
# as soon as its tests have written their report, while it ends (or hangs).
mkdir "$work/bin"
cat > "$work/bin/wine" <<'STANDIN'
#!/usr/bin/env bash
case $WINE_STANDIN_KILL in
    after-end)
        "$WINE_STANDIN_REAL" "$@"
        exit 137 ;;
    after-report)
        report=$(mktemp -u --suffix=.xml)
        export GTEST_OUTPUT="xml:Z:${report//\//\\}"
        "$WINE_STANDIN_REAL" "$@" &
        pid=$!
        for _ in $(seq 600); do
            if [ -s "$report" ] || ! kill -0 "$pid" 2> /dev/null; then break; fi
            sleep 0.1
        done
        kill -KILL "$pid" 2> /dev/null
        status=0
        wait "$pid" || status=$?
        rm -f "$report"
        exit "$status" ;;
esac
exit 2
STANDIN
chmod +x "$work/bin/wine"
export WINE_STANDIN_REAL
WINE_STANDIN_REAL=$(command -v wine)

# CTest fails a Windows framework test on its status, or on this in its
# output (FAIL_REGULAR_EXPRESSION).
reported='JUCE Assertion failure|Leaked objects detected'

# expected: passes (status 0, nothing reported); status-N (fails with N);
# leak (the leak is reported); 137-or-leak (either: the kill may come before
# or after the leak check).
#      case of ExitCases.cpp   Wine          expected
cases=("EndsCleanly            real          passes"
       "EndsCleanly            after-end     passes"
       "FailsACheck            real          status-1"
       "FailsACheck            after-end     status-1"
       "LeaksAFrameworkObject  real          leak"
       "LeaksAFrameworkObject  after-end     leak"
       "LeaksAFrameworkObject  after-report  137-or-leak"
       "HangsWhileEnding       after-report  status-137")
wrong=0
for row in "${cases[@]}"; do
    read -r name wine expected <<< "$row"
    log="$work/$name-$wine.log"
    status=0
    if [ "$wine" = real ]; then
        "$runner" "$program" --gtest_filter="AtExit.$name" > "$log" 2>&1 || status=$?
    else
        PATH="$work/bin:$PATH" WINE_STANDIN_KILL=$wine \
            "$runner" "$program" --gtest_filter="AtExit.$name" > "$log" 2>&1 || status=$?
    fi
    leak=no
    if grep -q 'Leaked objects detected' "$log"; then leak=yes; fi
    verdict=passes
    if [ "$status" -ne 0 ] || grep -qE "$reported" "$log"; then verdict=fails; fi
    case $expected in
        passes) ok=$([ "$verdict" = passes ] && echo yes) ;;
        status-*) ok=$([ "$status" -eq "${expected#status-}" ] && echo yes) ;;
        leak) ok=$([ "$leak" = yes ] && echo yes) ;;
        137-or-leak) ok=$([ "$status" -eq 137 ] || [ "$leak" = yes ] && echo yes) ;;
    esac
    printf '%-22s %-13s status %3d, leak reported: %-3s -> CTest: %-6s %s\n' "$name" "$wine" "$status" "$leak" \
        "$verdict" "$([ -n "$ok" ] && echo ok || echo "WRONG, expected $expected")"
    if [ -z "$ok" ]; then
        wrong=1
        sed 's/^/    | /' "$log"
    fi
done
exit "$wrong"
