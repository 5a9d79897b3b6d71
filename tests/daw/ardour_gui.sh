#!/usr/bin/env bash
# The editor inside Ardour's own GUI: Ardour runs on a virtual X server with a
# window manager, and xdotool drives our editor in its plug-in window as a user
# would. Checks the opening size, typing into a knob's field (read back from the
# saved session) and into the Save Preset dialog, the Size menu in a window
# opened in the run and in one restored with the session, and the strip under
# sizes the host imposes. Every step leaves a PNG in the work folder.
# With a Debug bundle (third argument, or ZT_DEBUG_BUNDLE) it also checks that
# quitting Ardour reports no leaked objects and no framework assertion.
#
# usage: ardour_gui.sh BUNDLE WORK_DIR [DEBUG_BUNDLE]
set -uo pipefail

bundle=$1
work=$2
debug_bundle=${3:-${ZT_DEBUG_BUNDLE:-}}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; cleanup; exit 1; }
step() { echo "== $1 (at $SECONDS s)"; }
failures=()
check() { # check CONDITION-STATUS MESSAGE
    if [ "$1" -eq 0 ]; then echo "ok: $2"; else echo "CHECK FAILED: $2"; failures+=("$2"); fi
}

ardour_lib=/usr/lib/ardour7
for tool in ardour ardour7-lua Xvfb openbox xdotool xwininfo import convert compare; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (tools/deps.sh installs it)" >&2; exit 1; }
done
[ -d "$bundle" ] || { echo "FAIL: no plug-in bundle at $bundle" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# shellcheck source=ardour_gui_drive.sh
source "$here/ardour_gui_drive.sh"
home=$(mktemp -d /tmp/zt-gui-home-XXXXXX)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share
export XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" && chmod 700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
    local p
    [ -z "${ardour_pid:-}" ] || kill "$ardour_pid" 2> /dev/null
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2> /dev/null; done
    pids=()
    rm -rf "$home"
}
trap cleanup EXIT

# --- Ardour's configuration: first-run wizard done, the dummy backend with a
# sine input started without asking, the main window at the top-left corner
# at its smallest width (the clicks in open_editor rely on that).
config=$XDG_CONFIG_HOME/ardour7
mkdir -p "$config"
touch "$config/.a7"
cat > "$config/config" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Sine Wave" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
cat > "$config/instant.xml" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <Main x="0" y="0" w="1300" h="700" current-tab="mixer"/>
</instant>
EOF

# openbox moves windows on Alt+drag; that binding goes to the Super key so
# that alt-clicks reach the plug-in.
sed 's/button="A-/button="W-/g' /etc/xdg/openbox/rc.xml > "$work/openbox-rc.xml"

# --- The session: a copy of the bundle scanned, a stereo track with it.
scan() { # scan BUNDLE_COPY
    find "$1" -exec touch -h -d '-1 hour' {} +
    timeout 120 env LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        "$ardour_lib/ardour-vst3-scanner" -f -q "$1" > "$work/scan.log" 2>&1 || { cat "$work/scan.log" >&2; fail "scanning $1"; }
}

step "scanning a copy of the bundle and creating the session"
mkdir -p "$work/vst3"
cp -r "$bundle" "$work/vst3/"
scan "$work/vst3/$(basename "$bundle")"
export VST3_PATH=$work/vst3
session_dir=$work/session
name=gui
timeout 180 ardour7-lua "$here/create_session.lua" "$session_dir" "$name" > "$work/create.log" 2>&1 \
    || { cat "$work/create.log" >&2; fail "creating the session"; }

# Ardour's Lua tool now and then dies as it unloads the session, after it has
# printed everything (the dynamic loader's "Inconsistency detected by ld.so:
# dl-close.c"); the read is tried again on a fresh copy then.
dump() { # dump LABEL: the plug-in's parameters in a copy of the saved session
    local attempt status
    for attempt in 1 2 3; do
        rm -rf "$work/copy"
        cp -r "$session_dir" "$work/copy"
        status=0
        timeout 120 ardour7-lua "$here/dump_params.lua" "$work/copy" "$name" > "$work/$1.log" 2>&1 || status=$?
        [ "$status" -eq 0 ] && break
        echo "reading the session's parameters ($1) failed with status $status, attempt $attempt of 3: $(tail -n 1 "$work/$1.log")"
    done
    [ "$status" -eq 0 ] || { cat "$work/$1.log" >&2; fail "reading the session's parameters ($1)"; }
    grep '^param' "$work/$1.log" | cut -f2- > "$work/$1.params"
}
dump before

# --- A virtual X server on a display it finds free itself, with openbox.
# -noreset: by default the server resets each time its last client leaves, and
# a client that connects during a reset is turned away. The polling below
# connects and leaves again and again before openbox is up, and an openbox
# started into such a reset said "Failed to open the display" and exited.
Xvfb -displayfd 5 -screen 0 1700x1300x24 -nolisten tcp -noreset 5> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_until "$patience" "Xvfb to name its display" test -s "$work/display" || fail "Xvfb did not start"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
openbox --config-file "$work/openbox-rc.xml" > "$work/openbox.log" 2>&1 &
openbox_pid=$!
pids+=($!)
# Windows mapped before the window manager runs would stay unmanaged.
wm_running() {
    local check
    kill -0 "$openbox_pid" 2> /dev/null || { seen="openbox exited: $(tail -n 3 "$work/openbox.log")"; return 0; }
    check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2> /dev/null | awk '{print $NF}')
    [[ $check == 0x* ]] && xprop -id "$check" -notype _NET_WM_NAME 2> /dev/null | grep -q Openbox && return 0
    seen="root window property: $(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>&1)"
    return 1
}
wait_until "$patience" "openbox to manage the screen" wm_running && [ -z "$seen" ] \
    || fail "openbox did not start${seen:+: $seen}"

# --- First run: the opening size, typing into a knob, Size -> 200 %.
step "opening the editor in Ardour"
start_ardour ardour-1
open_editor
expect_size open-100 470x550 "opening the editor"

step "typing 3.5 into the HF gain knob's field"
field=80x72+226+178
# A loaded machine can space the two clicks past the double-click time, and
# then neither counts; a user would double-click again, and so does the test,
# every few seconds until the field shows.
knob_field_shown() {
    changed_from "$editor" $field "$work/field-closed.png" && return 0
    if ((SECONDS - last_double_click >= 5)); then
        click_in "$editor" 263 191 1 2 # the centre of zt_hiGain
        last_double_click=$SECONDS
        double_clicks=$((double_clicks + 1))
    fi
    return 1
}
# A window manager that focuses the window only after the field took the
# keyboard takes it from the field again, so the keys go astray: the window
# holds the focus first, as a user's earlier clicks in it would have left it.
# On a loaded machine the focus can still move late, and the field closes
# under the typing; a user would open it and type again, and so does the test.
for typing_attempt in 1 2 3; do
    activate "$plugin_window" "the plug-in window"
    # Typing starts once the field shows by the knob.
    wait_settled "$editor" $field "the knob to be drawn" || echo "the knob did not settle"
    grab "$editor" $field "$work/field-closed.png"
    double_clicks=0
    last_double_click=-100
    if wait_until "$patience" "a field by the knob" knob_field_shown; then
        echo "the field showed after $double_clicks double-click(s)"
    else
        echo "no field showed by the knob after $double_clicks double-clicks"
    fi
    wait_settled "$editor" $field "the field to be drawn" || echo "the field did not settle"
    grab "$editor" $field "$work/field-open.png"
    xdotool type --delay 80 3.5
    wait_until "$patience" "the typed value in the field" changed_from "$editor" $field "$work/field-open.png" ||
        echo "the typed value did not show"
    changed_from "$editor" $field "$work/field-closed.png" && break
    echo "the field closed under the typing (attempt $typing_attempt of 3)"
done
capture typing
grab "$editor" $field "$work/field-typing.png"
xdotool key Return
# The field closes and the knob turns to the value: the capture then serves as
# the look of the whole strip at 100 %.
field_closed() { changed_from "$editor" $field "$work/field-typing.png" && settled "$editor" ""; }
rm -f "$work/settle-last.png"
wait_until "$patience" "the field to close" field_closed || echo "the field did not close"
capture typed
cp "$work/typed.png" "$work/reference-100.png"
save_session
dump after-typing
# The two gain-reduction meters follow the audio, not the user.
settable() { grep -v 'Gain Reduction$' "$1" | cut -f1,2; }
changed=$(diff <(settable "$work/before.params") <(settable "$work/after-typing.params") | awk '/^>/ {print $2}' | tr '\n' ' ')
hf=$(awk -F'\t' '$3 == "HF Gain" {print $2}' "$work/after-typing.params")
echo "parameters changed: ${changed:-none}; HF Gain now $hf"
# 3.5 dB on the -18 to +18 dB linear range.
[ "$changed" = "40 " ] && [ "$(calc "($hf - 0.597222)^2 < 0.000001")" -eq 1 ]
check $? "typing 3.5 sets HF Gain alone (changed: ${changed:-none})"
# The host sizes are tried last, in this session at 100 %.
cp -r "$session_dir" "$work/session-100"

step "Size -> 200 %, 100 % and 200 % again in a window opened in this run"
pick_size 4 size-200
expect_size size-200 940x1100 "Size -> 200 %"
pick_size 0 size-100-new
expect_size size-100-new 470x550 "Size -> 100 % in a window opened in this run"
pick_size 4 size-200-again
expect_size size-200-again 940x1100 "Size -> 200 % once more"
save_session

step "saving a preset under a typed name"
save_preset "Take 7" save-preset
preset_file="$XDG_CONFIG_HOME/KOV Audio/ZO Revarov/Presets/Take 7.ztpreset"
wait_until "$patience" "the preset file" test -f "$preset_file"
saved=$(cd "$(dirname "$preset_file")" 2> /dev/null && ls)
[ -f "$preset_file" ]
check $? "the typed name names the saved preset (presets: ${saved:-none})"
quit_ardour

# --- Second run: the window restored with the session.
step "reopening the session"
start_ardour ardour-2
open_editor
expect_size reopened 940x1100 "reopening the editor saved at 200 %"

# Ardour 7.3 holds a window it restored with the session at the size saved
# with it: the editor's request for 470 x 550 is put back by the toolkit. The
# editor gives up after its reverts and keeps to what is drawn: the whole strip
# at 200 %, and 200 % stays the default.
step "Size -> 100 % in the restored window"
settings_file="$XDG_CONFIG_HOME/KOV Audio/Tessary Vedudod.settings"
# Picking 100 % stores it as the default at once; giving up after Ardour's
# reverts stores the scale drawn. Only that second write gives 200 % again.
stored_again() { # stored_again STAMP_BEFORE
    local now scale
    now=$(stamp "$settings_file")
    scale=$(grep -o 'name="defaultScale" val="[^"]*"' "$settings_file" 2> /dev/null | sed 's/.*val="\(.*\)"/\1/')
    [ "$now" != "$1" ] && [ "$(calc "${scale:-0} == 2")" -eq 1 ] && return 0
    seen="the settings file at \"$now\" (before \"$1\"), defaultScale ${scale:-missing}, the editor at $(size "$editor")"
    return 1
}
settings_before=$(stamp "$settings_file")
pick_size 0 size-100
wait_until "$patience" "the editor to keep the restored size and store it as the default again" \
    stored_again "$settings_before" || echo "the editor did not store a default after the refused size"
expect_size size-100 940x1100 "Size -> 100 % in the restored window, which Ardour holds at its saved size,"
shows_whole_strip size-100-held
check $? "the held window shows the whole strip"
default_scale=$(grep -o 'name="defaultScale" val="[^"]*"' "$XDG_CONFIG_HOME/KOV Audio/Tessary Vedudod.settings" | sed 's/.*val="\(.*\)"/\1/')
[ "$(calc "${default_scale:-0} == 2")" -eq 1 ]
check $? "the default follows the scale drawn, not the one refused (defaultScale ${default_scale:-missing})"
save_session
quit_ardour

# --- Third run: sizes the host imposes on an editor opened at 100 %.
rm -rf "$session_dir" "$XDG_CONFIG_HOME/KOV Audio/Tessary Vedudod.settings"
mv "$work/session-100" "$session_dir"
step "host sizes"
start_ardour ardour-3
open_editor
for host in "600 600" "1400 1100"; do
    read -r hw hh <<< "$host"
    step "host size $hw x $hh"
    impose "$hw" "$hh" "host-${hw}x${hh}"
    check $? "at $hw x $hh the whole strip shows at a scale of at most 2"
done
save_session
quit_ardour

# --- Optional: a Debug bundle must quit without leaked objects or assertions.
if [ -n "$debug_bundle" ]; then
    step "quitting Ardour with a Debug bundle"
    [ -d "$debug_bundle" ] || fail "no Debug bundle at $debug_bundle"
    rm -rf "$work/vst3" && mkdir -p "$work/vst3" && cp -r "$debug_bundle" "$work/vst3/"
    rm -rf "$XDG_CACHE_HOME/ardour7/vst"
    scan "$work/vst3/$(basename "$debug_bundle")"
    start_ardour ardour-debug
    open_editor
    capture debug
    quit_ardour
    leaks=$(grep -E "Leaked objects|JUCE Assertion" "$work/ardour-debug.log" | sort | uniq -c)
    echo "${leaks:-no leaks or assertions reported}"
    [ -z "$leaks" ]
    check $? "a Debug bundle reports no leaked objects at Ardour's exit"
fi

if [ ${#failures[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${failures[@]}"
    fail "${#failures[@]} check(s) failed; captures in $work"
fi
echo "PASS"
