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
out=$(mktemp) err=$(mktemp) report=$(mktemp)
trap 'rm -f "$out" "$err" "$report"' EXIT
# Wine ends a program by closing its connection to Wine's server and then
# running the Linux side of exit; the server kills (SIGKILL, status 137) a
# process still there about half a second after that connection closed, which
# on a loaded machine can hit a program that has finished. The test programs
# write their status to this file once every static object, the framework's
# leak counters among them, has been destroyed (tests/support/ShutdownReport.h):
# only with it does a 137 count as the program's own status. Without it the
# program died, or hung and was killed, before its shutdown was over.
export ZT_SHUTDOWN_REPORT
ZT_SHUTDOWN_REPORT=$(windows_path "$report")
status=0
wine "$program" "${args[@]}" > "$out" 2> "$err" || status=$?
tr -d '\r' < "$out"
grep -v 'nodrv_CreateWindow' "$err" | tr -d '\r' >&2 || true
if [ "$status" -eq 137 ]; then
    reported=$(tr -d '\r' < "$report")
    if [[ $reported =~ ^[0-9]+$ ]]; then
        echo "(Wine killed the program after its shutdown was over; it ended with status $reported)" >&2
        status=$reported
    else
        echo "(killed before the program's shutdown was over: it hung or was killed while ending)" >&2
    fi
fi
exit "$status"
