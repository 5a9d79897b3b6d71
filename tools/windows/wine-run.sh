#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine with a Wine prefix of the
# build's own (never the user's ~/.wine): the emulator CMake and CTest put in
# front of every Windows test. Arguments that name existing files are handed
# over as Windows paths; the CR that Windows adds to each output line goes.
set -euo pipefail
: "${WINEPREFIX:=$(realpath -m "$(dirname "$0")/../../build-win/wine")}"
export WINEPREFIX WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
program=$1
shift
# Wine shows the root folder as drive Z:.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
args=()
for a in "$@"; do
    if [[ $a == /* && -e $a ]]; then args+=("$(windows_path "$a")"); else args+=("$a"); fi
done
# Paths the tests receive through the environment, as Windows paths too.
while IFS='=' read -r name value; do
    if [[ $value == /* && -e $value ]]; then export "$name=$(windows_path "$value")"; fi
done < <(env | grep '^ZT_')
# Wine's own background programs inherit the program's output handles and
# outlive it, so the output goes through files: a pipe would stay open.
out=$(mktemp) err=$(mktemp) report=$(mktemp -u --suffix=.xml)
trap 'rm -f "$out" "$err" "$report"' EXIT
# Wine's server kills a process that takes over a second to end once it has
# asked to end, which on a loaded machine can happen after a test program has
# written its verdict. A test program's own report then decides.
export GTEST_OUTPUT="xml:$(windows_path "$report")"
status=0
wine "$program" "${args[@]}" > "$out" 2> "$err" || status=$?
tr -d '\r' < "$out"
grep -v 'nodrv_CreateWindow' "$err" | tr -d '\r' >&2 || true
if [ "$status" -eq 137 ] && [ -s "$report" ]; then
    if grep -q '<testsuites [^>]* failures="0" [^>]*errors="0"' "$report"; then
        echo "(Wine killed the program after its tests had all passed)" >&2
        status=0
    else
        status=1
    fi
fi
exit "$status"
