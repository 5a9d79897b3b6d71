#!/usr/bin/env bash
# The host's bypass in a real DAW: Ardour automates the plug-in's designated
# bypass on inside one kick and off inside a later one, and exports the
# session. Neither switch may step further than the drums do on their own;
# between them the export must be the dry input, and after them the strip's
# output as if it had never been bypassed.
#
# usage: ardour_bypass.sh BUNDLE ZTRENDER DAWCHECK WORK_DIR
set -euo pipefail

bundle=$1
ztrender=$2
dawcheck=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=ardour_session.sh
source "$here/ardour_session.sh"

session_dir=$work/session
name=bypass

# Every stage acts on the kicks, so the strip's output and the dry input part
# by far more than either moves from one sample to the next: high-pass at
# 100 Hz, compressor at -30 dBFS, the three EQ bands at +4.5 dB. Normalised
# values by VST3 parameter index; ztrender takes them in parameter units.
settings=(6=1 5=0.5 18=1 19=0 30=0.625 34=0.625 40=0.625)
render_settings=(--set hpfOn=1 --set hpfHz=100 --set compOn=1 --set compThr=-10
    --set loGain=4.5 --set m1Gain=4.5 --set hiGain=4.5)
# Kicks start on every whole second; hats and snares leave each one alone from
# 0.06 s to 0.25 s after it. Both switches fall there, off any block boundary.
bypass_on=1.1234
bypass_off=3.1357

create_session "${settings[@]}"

step "automating the bypass"
run_with_retries 60 automate ardour7-lua "$here/automate_bypass.lua" "$session_dir" "$name" "$bypass_on" "$bypass_off"
grep '^bypass' "$work/automate.log" || true
bypass=$(sed -n 's/^bypass parameter \([0-9][0-9]*\) .*$/\1/p' "$work/automate.log")
[ -n "$bypass" ] || { cat "$work/automate.log" >&2; fail "the automation script did not name the bypass parameter"; }
# The export reads the document, not the script's session: the document must
# play the list back, off, on and off again.
automation=$(sed -n "/<AutomationList automation-id=\"parameter-$bypass\"[^>]*state=\"Play\"/,/<\/AutomationList>/p" "$session_dir/$name.ardour")
[ -n "$automation" ] || fail "the saved session does not play back automation of parameter $bypass"
values=$(sed -n 's/^[[:space:]]*\(<events>\)\{0,1\}[ab][0-9][0-9]* \([-0-9.e]*\)$/\2/p' <<< "$automation" | tr '\n' ' ')
echo "saved bypass automation values: $values"
[ "$values" = "0 1 0 " ] || { echo "$automation" >&2; fail "the saved bypass automation plays \"$values\" instead of off, on, off"; }

step "exporting it"
run_with_retries 60 export ardour7-export -b float -o "$work/ardour.wav" "$session_dir" "$name"

step "rendering the same settings without a switch"
run 300 render "$ztrender" "$work/input.wav" --plugin "$copy" "${render_settings[@]}" -o "$work/processed.wav"

step "checking the switches"
"$dawcheck" bypass "$work/input.wav" "$work/ardour.wav" "$work/processed.wav" "$bypass_on" "$bypass_off" \
    || fail "the bypass switches are not clean"
echo "PASS"
