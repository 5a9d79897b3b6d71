#!/usr/bin/env bash
# The plug-in in a real DAW: Ardour builds a session with the plug-in on a
# stereo track, saves it, reloads it in a fresh process and exports it; the
# export must match the same settings rendered through ztrender.
#
# usage: ardour_round_trip.sh BUNDLE ZTRENDER DAWCHECK WORK_DIR
set -euo pipefail

bundle=$1
ztrender=$2
dawcheck=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=ardour_session.sh
source "$here/ardour_session.sh"

session_dir=$work/session
name=roundtrip

# Normalised values by VST3 parameter index: fader -6 dB, compressor on with
# its threshold at -18 dBFS so that it acts on the drums. ztrender takes the
# same settings in parameter units.
settings=(43=0.672 18=1 19=0.333333)
render_settings=(--set fader=-6 --set compOn=1 --set compThr=2)

create_session "${settings[@]}"

step "reloading it in a fresh process"
run_with_retries 60 reload ardour7-lua "$here/check_session.lua" "$session_dir" "$name" "${settings[@]}"
cat "$work/reload.log"

step "exporting it"
run_with_retries 60 export ardour7-export -b float -o "$work/ardour.wav" "$session_dir" "$name"

step "rendering the reference"
run 300 render "$ztrender" "$work/input.wav" --plugin "$copy" "${render_settings[@]}" -o "$work/reference.wav"

step "comparing"
"$dawcheck" compare "$work/input.wav" "$work/ardour.wav" "$work/reference.wav" 0.05 || fail "the export does not match the reference"
echo "PASS"
