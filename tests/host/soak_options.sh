#!/usr/bin/env bash
# ztsoak refuses bad option values with the reason, before it loads anything:
# the bundle named here does not exist, so a value that got through would end
# in a load error instead (exit status 1).
#
# usage: soak_options.sh ZTSOAK
set -uo pipefail

ztsoak=$1
[ -x "$ztsoak" ] || { echo "FAIL: ztsoak is missing: build target ztsoak"; exit 1; }
missing=/nonexistent/none.vst3
failures=0

# arguments | exit status | what stderr must hold
cases=(
    "--seconds nan|2|--seconds nan: not a finite number (allowed: 1 to 86400)"
    "--seconds 1e999|2|--seconds 1e999: not a finite number"
    "--seconds -inf|2|not a finite number"
    "--seconds 0|2|--seconds 0: out of range (allowed: 1 to 86400)"
    "--seconds 100000|2|out of range"
    "--seconds 10s|2|--seconds 10s: not a number"
    "--seconds|2|--seconds needs a value"
    "--settle nan|2|--settle nan: not a finite number (allowed: 0 to 86400)"
    "--settle -1|2|--settle -1: out of range"
    "--seconds 5 --settle 5|2|--settle 5 must be at least 1 s below --seconds 5"
    "--seconds 20 --settle 19.99|2|--settle 19.99 must be at least 1 s below --seconds 20"
    "--seconds 1|1|--settle lowered from 60 to 0 s to fit --seconds 1"
    "--state-every 0|2|--state-every 0: out of range (allowed: 0.01 to 3600)"
    "--rate-every inf|2|--rate-every inf: not a finite number (allowed: 0.01 to 3600)"
    "--seed -1|2|--seed -1: out of range (allowed: a whole number from 0 to 4294967295)"
    "--seed 1.5|2|not a whole number"
    "--seed 4294967296|2|out of range"
    "--sconds 5|2|unknown option --sconds"
    "--seconds 5|1|--settle lowered from 60 to 2.5 s to fit --seconds 5"
    "--seconds 0x10 --settle 0 --seed 4294967295 --state-every 0.01 --rate-every 3600|1|no plug-in bundle at $missing"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r args want_status want_text <<< "$entry"
    # shellcheck disable=SC2086 # the arguments are split on purpose
    text=$("$ztsoak" --plugin "$missing" $args 2>&1 > /dev/null)
    status=$?
    if [ "$status" -ne "$want_status" ] || [[ "$text" != *"$want_text"* ]]; then
        echo "FAIL: ztsoak $args: exit status $status (wanted $want_status), stderr:"
        echo "$text"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "all ${#cases[@]} cases passed"
[ "$failures" -eq 0 ]
