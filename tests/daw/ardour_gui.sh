#!/usr/bin/env bash
# The editor inside Ardour's own GUI: Ardour runs on a virtual X server with a
# window manager, and xdotool drives our editor in its plug-in window as a user
# would. Checks the opening size, typing into a knob's field (read back from the
# saved session), the Size menu in a window restored with the session, and the
# strip under sizes the host imposes. Every step leaves a PNG in the work folder.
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
step() { echo "== $1"; }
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

dump() { # dump LABEL: the plug-in's parameters in a copy of the saved session
    rm -rf "$work/copy"
    cp -r "$session_dir" "$work/copy"
    timeout 120 ardour7-lua "$here/dump_params.lua" "$work/copy" "$name" > "$work/$1.log" 2>&1 \
        || { cat "$work/$1.log" >&2; fail "reading the session's parameters ($1)"; }
    grep '^param' "$work/$1.log" | cut -f2- > "$work/$1.params"
}
dump before

# --- A virtual X server on a display it finds free itself, with openbox.
Xvfb -displayfd 5 -screen 0 1700x1300x24 -nolisten tcp 5> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
for i in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")
openbox --config-file "$work/openbox-rc.xml" > "$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# --- Driving Ardour.
ardour_pid=
main=

# Ardour 7.3 now and then crashes or deadlocks while it loads a session (as in
# the headless round trip); starting it is tried again then, and only then.
start_ardour() { # start_ardour LOG
    local attempt i
    for attempt in 1 2 3; do
        timeout --kill-after=10 170 ardour -n -a "$session_dir/$name.ardour" > "$work/$1.log" 2>&1 &
        ardour_pid=$!
        main=
        for i in $(seq 1 120); do
            main=$(xdotool search --name "^$name - Ardour\$" 2> /dev/null | head -n 1)
            [ -n "$main" ] && break
            kill -0 "$ardour_pid" 2> /dev/null || break
            sleep 0.5
        done
        if [ -n "$main" ]; then
            sleep 2
            return 0
        fi
        local status=0
        kill "$ardour_pid" 2> /dev/null
        wait "$ardour_pid" || status=$?
        case $status in
            134 | 139 | 143 | 124 | 137) echo "Ardour crashed or hung while starting (exit status $status), attempt $attempt of 3" ;;
            *) cat "$work/$1.log" >&2; fail "Ardour exited with status $status while starting" ;;
        esac
    done
    cat "$work/$1.log" >&2
    fail "Ardour did not start"
}

quit_ardour() {
    xdotool windowactivate "$main"
    sleep 0.5
    xdotool key ctrl+q
    local status=0 i
    for i in $(seq 1 120); do
        kill -0 "$ardour_pid" 2> /dev/null || break
        sleep 0.25
    done
    kill "$ardour_pid" 2> /dev/null && echo "Ardour did not quit within 30 s"
    wait "$ardour_pid" || status=$?
    ardour_pid=
    [ "$status" -eq 0 ] || echo "Ardour exited with status $status"
}

# Absolute position of a window: "x y".
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
settled_size() { # settled_size WINDOW EXPECTED: its size once it is EXPECTED or after 6 s
    local i s
    for i in $(seq 1 24); do
        s=$(size "$1")
        [ "$s" = "$2" ] && break
        sleep 0.25
    done
    echo "$s"
}

click_in() { # click_in WINDOW X Y [BUTTON [REPEAT]]
    local ox oy
    read -r ox oy <<< "$(origin "$1")"
    xdotool mousemove $((ox + $2)) $((oy + $3))
    sleep 0.2
    xdotool click --repeat "${5:-1}" --delay 80 "${4:-1}"
}

save_session() {
    xdotool windowactivate "$main"
    sleep 0.5
    xdotool key ctrl+s
    sleep 1
    for i in $(seq 1 20); do
        [[ $(xdotool getwindowname "$main") == "$name - Ardour" ]] && return 0
        sleep 0.5
    done
    fail "Ardour did not save the session"
}

plugin_window=
holder=
editor=
# Opens our editor from the mixer strip; sets plugin_window (Ardour's), holder
# (Ardour's window below its toolbar: what shows) and editor (our X window in it).
open_editor() {
    xdotool windowactivate "$main"
    sleep 0.5
    click_in "$main" 1326 72 # Mix
    sleep 1
    click_in "$main" 329 214 1 2 # the plug-in in the strip's processor box
    for i in $(seq 1 40); do
        plugin_window=$(xdotool search --name 'KOV Audio Tessary Vedudod \(by' 2> /dev/null | head -n 1)
        [ -n "$plugin_window" ] && break
        sleep 0.25
    done
    [ -n "$plugin_window" ] || fail "the plug-in window did not open"
    for i in $(seq 1 40); do
        sleep 0.25
        holder=$(xwininfo -children -id "$plugin_window" | awk '$0 ~ /\+0\+34 / {print $1; exit}')
        [ -n "$holder" ] || continue
        editor=$(xwininfo -children -id "$holder" | awk '$1 ~ /^0x/ {print $1; exit}')
        [ -n "$editor" ] && break
    done
    [ -n "$editor" ] || fail "no editor window below Ardour's toolbar in the plug-in window"
    sleep 1
}

capture() { import -window "$editor" "$work/$1.png"; }
expect_size() { # expect_size CAPTURE_NAME WIDTHxHEIGHT WHAT
    local s
    s=$(settled_size "$editor" "$2")
    capture "$1"
    check $([ "$s" = "$2" ]; echo $?) "$3 gives ${2/x/ x } (got $s)"
}
scale() { size "$editor" | awk -Fx '{print $1 / 470}'; }
calc() { awk "BEGIN {print $1}"; }

# The framework's pop-up windows beside the editor: top-level windows of the
# same X client, as "x y width height", one a line.
popups() {
    local base=$((editor >> 21)) id geometry w h x y
    while read -r id geometry; do
        [ $((id >> 21)) -eq "$base" ] || continue
        IFS='x+' read -r w h x y <<< "$geometry"
        [ "$w" -gt 1 ] && [ "$h" -gt 1 ] && echo "$x $y $w $h"
    done < <(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*  \([0-9]*x[0-9]*+[0-9-]*+[0-9-]*\)  .*/\1 \2/p')
}

wait_popup() { # wait_popup EXCLUDE_LINE: the first pop-up other than that one
    local i found
    for i in $(seq 1 40); do
        found=$(popups | grep -vxF -- "${1:-none}" | head -n 1)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.25
    done
    return 1
}

# Right-click the panel background, open "Size" and pick an entry (0 = 100 %).
# The menus may be drawn at the editor's scale: positions go by their windows.
pick_size() { # pick_size ENTRY CAPTURE_NAME
    local s menu sub mx my mw mh sx sy sw sh
    s=$(scale)
    click_in "$editor" "$(calc "int(455 * $s)")" "$(calc "int(40 * $s)")" 3
    menu=$(wait_popup) || { capture "$2-no-menu"; fail "no context menu"; }
    read -r mx my mw mh <<< "$menu"
    # "Size" is the third row, below the title and "Presets".
    local iy=$((my + mh * 88 / 133))
    xdotool mousemove $((mx + mw * 60 / 281)) $iy
    sub=$(wait_popup "$menu") || { capture "$2-no-size-menu"; fail "no Size menu"; }
    read -r sx sy sw sh <<< "$sub"
    xdotool mousemove $((sx + sw / 2)) $iy
    sleep 0.3
    xdotool mousemove $((sx + sw / 2)) $((sy + sh * (2 * $1 + 1) / 10))
    sleep 0.3
    import -window root "$work/$2-menu.png"
    xdotool click 1
}

# What shows of the editor at a host-imposed size must hold the whole strip: cut
# to the largest 470 : 550 box that fits (scale at most 2), placed at the
# top-left, the centre or the top centre, it must match the 100 % capture, both
# brought to half that size so that the panel's fine texture does not count
# (root-mean-square error under 0.1: a whole strip gives under 0.05, a cut or
# overscaled one over 0.2).
whole_strip_visible() { # whole_strip_visible CAPTURE
    local s w h best=1 where=none
    s=$(size "$holder")
    w=${s%x*} h=${s#*x}
    local fit
    fit=$(awk -v w="$w" -v h="$h" 'BEGIN {a = w / 470; b = h / 550; if (b < a) a = b; if (a > 2) a = 2; print a}')
    local bw bh
    bw=$(calc "int($fit * 470)")
    bh=$(calc "int($fit * 550)")
    convert "$work/reference-100.png" -resize '235x275!' "$work/reference-half.png"
    for place in "0 0" "$(((w - bw) / 2)) $(((h - bh) / 2))" "$(((w - bw) / 2)) 0"; do
        read -r px py <<< "$place"
        convert "$work/$1.png" -crop "${bw}x${bh}+${px}+${py}" +repage -resize '235x275!' "$work/$1-fit.png"
        local e
        e=$(compare -metric RMSE "$work/$1-fit.png" "$work/reference-half.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
        if [ "$(calc "$e < $best")" -eq 1 ]; then best=$e; where="$px,$py"; fi
    done
    echo "$1: shown $s (editor window $(size "$editor")), largest fitting scale $fit, best match at $where with error $best"
    [ "$(calc "$best < 0.1")" -eq 1 ]
}

impose() { # impose WIDTH HEIGHT: resize Ardour's window until the size sticks
    local want="$1x$(($2 - 34))" got i
    for i in $(seq 1 8); do
        xdotool windowsize "$plugin_window" "$1" "$2"
        sleep 1
        got=$(settled_size "$holder" "$want")
        [ "$got" = "$want" ] && break
    done
    echo "host size $1 x $2: shown $got, editor window $(size "$editor") after $i tries"
}

# --- First run: the opening size, typing into a knob, Size -> 200 %.
step "opening the editor in Ardour"
start_ardour ardour-1
open_editor
expect_size open-100 470x550 "opening the editor"

step "typing 3.5 into the HF gain knob's field"
click_in "$editor" 263 191 1 2 # the centre of zt_hiGain
sleep 1
xdotool type --delay 80 3.5
sleep 0.3
capture typing
xdotool key Return
sleep 1
capture typed
cp "$work/typed.png" "$work/reference-100.png"
save_session
dump after-typing
changed=$(diff <(cut -f1,2 "$work/before.params") <(cut -f1,2 "$work/after-typing.params") | awk '/^>/ {print $2}' | tr '\n' ' ')
hf=$(awk -F'\t' '$3 == "HF Gain" {print $2}' "$work/after-typing.params")
echo "parameters changed: ${changed:-none}; HF Gain now $hf"
# 3.5 dB on the -18 to +18 dB linear range.
check $([ "$changed" = "40 " ] && [ "$(calc "($hf - 0.597222)^2 < 0.000001")" -eq 1 ]; echo $?) \
    "typing 3.5 sets HF Gain alone (changed: ${changed:-none})"
# The host sizes are tried last, in this session at 100 %.
cp -r "$session_dir" "$work/session-100"

step "Size -> 200 %"
pick_size 4 size-200
expect_size size-200 940x1100 "Size -> 200 %"
save_session
quit_ardour

# --- Second run: the window restored with the session.
step "reopening the session"
start_ardour ardour-2
open_editor
expect_size reopened 940x1100 "reopening the editor saved at 200 %"

step "Size -> 100 % in the restored window"
pick_size 0 size-100
expect_size size-100 470x550 "Size -> 100 % in the restored window"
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
    impose "$hw" "$hh"
    import -window "$holder" "$work/host-${hw}x${hh}.png"
    whole_strip_visible "host-${hw}x${hh}"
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
    check $([ -z "$leaks" ]; echo $?) "a Debug bundle reports no leaked objects at Ardour's exit"
fi

if [ ${#failures[@]} -gt 0 ]; then
    printf 'failed: %s\n' "${failures[@]}"
    fail "${#failures[@]} check(s) failed; captures in $work"
fi
echo "PASS"
