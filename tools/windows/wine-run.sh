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
args=()
for a in "$@"; do
    if [[ $a == /* && -e $a ]]; then args+=("$(winepath -w "$a")"); else args+=("$a"); fi
done
# Paths the tests receive through the environment, as Windows paths too.
while IFS='=' read -r name value; do
    if [[ $value == /* && -e $value ]]; then export "$name=$(winepath -w "$value")"; fi
done < <(env | grep '^ZT_')
set +e
wine "$program" "${args[@]}" 2> >(grep -v 'nodrv_CreateWindow' >&2) | tr -d '\r'
status=${PIPESTATUS[0]}
exit "$status"
