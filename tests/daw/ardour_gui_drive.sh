# shellcheck shell=bash disable=SC2154
# Helpers of ardour_gui.sh that drive Ardour's GUI and our editor in it with
# xdotool, xwininfo and ImageMagick. They expect from the caller: work,
# session_dir, name, fail and check.

ardour_pid=
main=

# A loaded machine stretches every step of the GUI by a factor nobody knows,
# so no step is given a fixed time: each waits for what it needs to see, up to
# a limit far beyond what an idle machine takes.
patience=60

# wait_until LIMIT WHAT COMMAND...: runs COMMAND every quarter second until it
# succeeds, for at most LIMIT seconds. On time-out it says what it waited for
# and what COMMAND last left in "seen", and returns 1.
seen=
wait_until() {
    local limit=$1 what=$2 start=$SECONDS
    shift 2
    while :; do
        seen=
        "$@" && return 0
        if ((SECONDS - start >= limit)); then
            echo "waited $limit s for $what; seen: ${seen:-nothing}"
            return 1
        fi
        sleep 0.25
    done
}

visible_windows() { # the names of the mapped windows, for messages
    local w
    for w in $(xdotool search --onlyvisible --name . 2> /dev/null); do
        printf '"%s" ' "$(xdotool getwindowname "$w" 2> /dev/null)"
    done
}

viewable() { # viewable WINDOW
    local state
    state=$(xwininfo -id "$1" 2> /dev/null | sed -n 's/.*Map State: //p')
    [ "$state" = IsViewable ] && return 0
    seen="map state ${state:-unknown}"
    return 1
}

# Keys go to the window that has the focus.
has_focus() { # has_focus WINDOW: asks for it again while another one has it
    local active
    active=$(xdotool getactivewindow 2> /dev/null)
    [ "$active" = "$1" ] && return 0
    seen="the focus on ${active:-no window} \"$(xdotool getwindowname "$active" 2> /dev/null)\""
    xdotool windowactivate "$1" 2> /dev/null
    return 1
}
activate() { # activate WINDOW WHAT
    wait_until "$patience" "$2 to take the focus" has_focus "$1" || fail "$2 did not take the focus"
}

main_window_or_exit() {
    main=$(xdotool search --name "^$name - Ardour\$" 2> /dev/null | head -n 1)
    [ -n "$main" ] && return 0
    kill -0 "$ardour_pid" 2> /dev/null || return 0
    seen="windows $(visible_windows)"
    return 1
}

# Ardour 7.3 now and then crashes or deadlocks while it loads a session (as in
# the headless round trip); starting it is tried again then, and only then.
# Its own time limit only ends a hang: a run under load may take minutes.
start_ardour() { # start_ardour LOG
    local attempt status
    for attempt in 1 2 3; do
        timeout --kill-after=10 900 ardour -n -a "$session_dir/$name.ardour" > "$work/$1.log" 2>&1 &
        ardour_pid=$!
        main=
        if wait_until "$((2 * patience))" "Ardour's main window \"$name - Ardour\"" main_window_or_exit && [ -n "$main" ]; then
            wait_until "$patience" "Ardour's main window to be mapped" viewable "$main" || fail "Ardour's main window did not show"
            return 0
        fi
        status=0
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

ardour_gone() {
    kill -0 "$ardour_pid" 2> /dev/null || return 0
    seen="Ardour still running, windows $(visible_windows)"
    return 1
}

quit_ardour() {
    activate "$main" "Ardour's main window"
    xdotool key ctrl+q
    local status=0
    wait_until "$patience" "Ardour to quit" ardour_gone || kill "$ardour_pid" 2> /dev/null
    wait "$ardour_pid" || status=$?
    ardour_pid=
    [ "$status" -eq 0 ] || echo "Ardour exited with status $status"
}

# Absolute position of a window: "x y".
origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'; }
size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
sized() { # sized WINDOW WIDTHxHEIGHT
    local s
    s=$(size "$1")
    [ "$s" = "$2" ] && return 0
    seen=$s
    return 1
}

pointer_at() { # pointer_at X Y
    local where
    where=$(xdotool getmouselocation 2> /dev/null | sed -n 's/^x:\([0-9-]*\) y:\([0-9-]*\) .*/\1 \2/p')
    [ "$where" = "$1 $2" ] && return 0
    seen="the pointer at ${where:-an unknown place}"
    return 1
}
move_to() { # move_to X Y: clicks and hovers only go where the pointer is seen
    xdotool mousemove "$1" "$2"
    wait_until "$patience" "the pointer at $1,$2" pointer_at "$1" "$2" || fail "the pointer did not move to $1,$2"
}

click_in() { # click_in WINDOW X Y [BUTTON [REPEAT]]
    local ox oy
    read -r ox oy <<< "$(origin "$1")"
    move_to $((ox + $2)) $((oy + $3))
    xdotool click --repeat "${5:-1}" --delay 80 "${4:-1}"
}

# Ardour writes the session to a new file and renames it, then shows the
# session clean in the title: both together mean this save is done.
stamp() { stat -c '%i %.9Y %s' "$1" 2> /dev/null; }
session_saved() { # session_saved STAMP_BEFORE
    local now title
    now=$(stamp "$session_dir/$name.ardour")
    title=$(xdotool getwindowname "$main" 2> /dev/null)
    [ "$now" != "$1" ] && [ "$title" = "$name - Ardour" ] && return 0
    seen="the session file at \"$now\" (before the save \"$1\"), the title \"$title\""
    return 1
}
save_session() {
    local before
    before=$(stamp "$session_dir/$name.ardour")
    activate "$main" "Ardour's main window"
    xdotool key ctrl+s
    wait_until "$patience" "Ardour to save the session" session_saved "$before" || fail "Ardour did not save the session"
}

# What the framework's grabs of a window show: differing pixels as a share of
# the picture, colours within 10 % counting as the same.
share_differing() { # share_differing A.png B.png
    local n area
    n=$(compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1)
    area=$(convert "$1" -format '%[fx:w*h]' info:)
    awk -v n="$n" -v a="$area" 'BEGIN {if (n !~ /^[0-9.e+]+$/ || a == 0) print 1; else print n / a}'
}
grab() { # grab WINDOW GEOMETRY FILE: GEOMETRY empty for the whole window
    if [ -n "$2" ]; then
        import -window "$1" -crop "$2" +repage "$3" 2> /dev/null
    else
        import -window "$1" "$3" 2> /dev/null
    fi
}

# changed_from WINDOW GEOMETRY REFERENCE [SHARE]: that part of the window differs
# from REFERENCE (a PNG of it) in more than SHARE of its pixels (2 %: more
# than a blinking caret).
changed_from() {
    local d
    grab "$1" "$2" "$work/now.png" || { seen="no grab of $1"; return 1; }
    d=$(share_differing "$work/now.png" "$3")
    [ "$(calc "$d > ${4:-0.02}")" -eq 1 ] && return 0
    seen="a share of $d differing"
    return 1
}

# settled WINDOW GEOMETRY: that part of the window is drawn, as far as can be
# told from outside: two grabs in a row alike (a blinking caret aside) and not
# of one colour, which is what an area shows before it is first painted.
settled() {
    local d flat
    grab "$1" "$2" "$work/settle-now.png" || { seen="no grab of $1"; return 1; }
    flat=$(convert "$work/settle-now.png" -format '%[fx:standard_deviation < 0.01]' info:)
    if [ "$flat" -eq 1 ]; then
        seen="a picture of one colour"
    elif [ -f "$work/settle-last.png" ]; then
        d=$(share_differing "$work/settle-now.png" "$work/settle-last.png")
        [ "$(calc "$d < 0.02")" -eq 1 ] && return 0
        seen="still changing (a share of $d differing)"
    fi
    mv "$work/settle-now.png" "$work/settle-last.png"
    return 1
}
wait_settled() { # wait_settled WINDOW GEOMETRY WHAT
    rm -f "$work/settle-last.png"
    wait_until "$patience" "$3" settled "$1" "$2"
}

find_editor() {
    plugin_window=$(xdotool search --name 'KOV Audio Tessary Vedudod \(by' 2> /dev/null | head -n 1)
    [ -n "$plugin_window" ] || { seen="windows $(visible_windows)"; return 1; }
    holder=$(xwininfo -children -id "$plugin_window" | awk '$0 ~ /\+0\+34 / {print $1; exit}')
    [ -n "$holder" ] || { seen="the plug-in window with no child at +0+34"; return 1; }
    editor=$(xwininfo -children -id "$holder" | awk '$1 ~ /^0x/ {print $1; exit}')
    [ -n "$editor" ] || { seen="Ardour's window below the toolbar with no child"; return 1; }
}

plugin_window=
holder=
editor=

# Ardour opens a session on its Editor tab and marks the tab shown with a
# green frame round its button. A click on "Mix" that lands while the session
# is still loading can be lost, or undone when the session's own view is put
# back, and a double-click meant for the strip then falls on the timeline.
mix_button=34x24+1310+60
mixer_shown() {
    local green
    grab "$main" $mix_button "$work/mix-button.png" || { seen="no grab of Ardour's main window"; return 1; }
    green=$(convert "$work/mix-button.png" -fx 'g > r + 0.2 && g > b + 0.2' -format '%[fx:mean > 0.05]' info:)
    [ "$green" = 1 ] && return 0
    seen="the Mix button without its green frame"
    return 1
}
last_mix_click=-100
show_mixer() { # clicks "Mix" every few seconds until the mixer shows
    mixer_shown && return 0
    if ((SECONDS - last_mix_click >= 5)); then
        click_in "$main" 1326 72
        last_mix_click=$SECONDS
    fi
    return 1
}
mixer_strip_drawn() { # the mixer, and the strip drawn where the plug-in sits
    local ox oy
    wait_until "$patience" "Ardour's mixer" show_mixer || return 1
    read -r ox oy <<< "$(origin "$main")"
    wait_settled root "110x30+$((ox + 275))+$((oy + 200))" "the mixer strip to be drawn" || return 1
    mixer_shown
}

# A double-click on the plug-in in the strip shows its window, and a second one
# hides it again: the plug-in is double-clicked again only while Ardour has
# made no window for it at all, and not sooner than a loaded machine may need.
plugin_window_made() { xdotool search --name 'KOV Audio Tessary Vedudod \(by' > /dev/null 2>&1; }
last_plugin_click=-100
editor_shown() {
    find_editor && return 0
    plugin_window_made && return 1
    if ((SECONDS - last_plugin_click >= 15)) && mixer_strip_drawn; then
        click_in "$main" 329 214 1 2 # the plug-in in the strip's processor box
        last_plugin_click=$SECONDS
    fi
    return 1
}

# Opens our editor from the mixer strip, unless Ardour restored its window with
# the session; sets plugin_window (Ardour's), holder (Ardour's window below its
# toolbar: what shows) and editor (our X window in it).
open_editor() {
    activate "$main" "Ardour's main window"
    last_mix_click=-100
    last_plugin_click=-100
    if ! find_editor; then
        wait_until "$((2 * patience))" "our editor in the plug-in window" editor_shown || fail "our editor did not open"
    fi
    wait_settled "$editor" "" "the editor to be painted" || fail "the editor was not painted"
}

capture() { import -window "$editor" "$work/$1.png"; }
expect_size() { # expect_size CAPTURE_NAME WIDTHxHEIGHT WHAT
    local ok=0 s
    wait_until "$patience" "the editor at $2" sized "$editor" "$2" || ok=1
    s=$(size "$editor")
    [ "$ok" -ne 0 ] || wait_settled "$editor" "" "the editor painted at $2" || echo "the editor did not settle at $2"
    capture "$1"
    check $ok "$3 gives ${2/x/ x } (got $s)"
}
scale() { size "$editor" | awk -Fx '{print $1 / 470}'; }
calc() { awk "BEGIN {print ($1)}"; } # in parentheses, ">" compares

# The framework's pop-up windows beside the editor: mapped top-level windows of
# the same X client, as "id x y width height", one a line.
popups() {
    local base=$((editor >> 21)) id geometry w h x y
    while read -r id geometry; do
        [ $((id >> 21)) -eq "$base" ] || continue
        IFS='x+' read -r w h x y <<< "$geometry"
        { [ "$w" -gt 1 ] && [ "$h" -gt 1 ]; } || continue
        xwininfo -id "$id" 2> /dev/null | grep -q 'Map State: IsViewable' && echo "$id $x $y $w $h"
    done < <(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*  \([0-9]*x[0-9]*+[0-9-]*+[0-9-]*\)  .*/\1 \2/p')
}

# new_popup BEFORE: sets found to the "x y width height" of a pop-up whose
# window is not in the file BEFORE (what popups listed earlier).
found=
new_popup() {
    local all
    all=$(popups)
    found=$(awk 'FILENAME == ARGV[1] {old[$1]; next} !($1 in old) {print $2, $3, $4, $5; exit}' "$1" - <<< "$all")
    [ -n "$found" ] && return 0
    seen="pop-ups $(tr '\n' ';' <<< "$all")"
    return 1
}

# Now and then (twice in some twenty runs, both times with the menu at 200 %)
# a submenu did not open while the pointer rested on its row after one jump
# there. A user's hand is never that still: every few seconds the pointer moves
# three pixels along the row and back, which shows whether motion brings it.
row_x=
row_y=
nudges=0
last_nudge=0
submenu_shown() {
    new_popup "$work/popups-before" && return 0
    if ((SECONDS - last_nudge >= 5)); then
        nudges=$((nudges + 1))
        xdotool mousemove $((row_x + 3 * (nudges % 2))) "$row_y"
        last_nudge=$SECONDS
    fi
    return 1
}

# Right-click the panel background and open the submenu whose row lies at
# ROW/133 of the menu's height ("Presets" 56, "Size" 88); sets sub to the
# submenu's "x y width height". The menus may be drawn at the editor's scale:
# positions go by their windows. The pointer enters a menu only once it is
# drawn, so that the highlights that follow are the pointer's.
open_submenu() { # open_submenu ROW CAPTURE_NAME
    local s mx my mw mh
    s=$(scale)
    popups > "$work/popups-before"
    click_in "$editor" "$(calc "int(455 * $s)")" "$(calc "int(40 * $s)")" 3
    wait_until "$patience" "the context menu" new_popup "$work/popups-before" || { import -window root "$work/$2-no-menu.png"; fail "no context menu"; }
    read -r mx my mw mh <<< "$found"
    wait_settled root "${mw}x${mh}+${mx}+${my}" "the context menu to be drawn" || echo "the context menu did not settle"
    popups > "$work/popups-before"
    row_x=$((mx + mw * 60 / 281)) row_y=$((my + mh * $1 / 133))
    move_to $row_x $row_y
    nudges=0
    last_nudge=$SECONDS
    wait_until "$patience" "the submenu" submenu_shown || { import -window root "$work/$2-no-submenu.png"; fail "no submenu after $nudges nudges"; }
    [ "$nudges" -eq 0 ] || echo "the submenu showed after $nudges nudge(s) of the pointer"
    sub=$found
    read -r mx my mw mh <<< "$sub"
    wait_settled root "${mw}x${mh}+${mx}+${my}" "the submenu to be drawn" || echo "the submenu did not settle"
}

# Points at a menu entry and clicks it once it shows the pointer over it.
click_entry() { # click_entry X Y ENTRY_GEOMETRY CAPTURE_NAME
    import -window root -crop "$3" +repage "$work/entry.png"
    move_to "$1" "$2"
    wait_until "$patience" "the entry under the pointer to light up" changed_from root "$3" "$work/entry.png" ||
        echo "the entry did not light up"
    import -window root "$work/$4-menu.png"
    xdotool click 1
}

# Open "Size" and pick an entry (0 = 100 %).
pick_size() { # pick_size ENTRY CAPTURE_NAME
    local sub sx sy sw sh
    open_submenu 88 "$2"
    read -r sx sy sw sh <<< "$sub"
    local row=$((sh / 5)) ty=$((sy + sh * (2 * $1 + 1) / 10))
    click_entry $((sx + sw / 2)) "$ty" "${sw}x$((row - 4))+${sx}+$((ty - row / 2 + 2))" "$2"
}

dialog=
dialog_has_keys() {
    local focus
    dialog=$(xdotool search --onlyvisible --name '^Save Preset$' 2> /dev/null | head -n 1)
    focus=$(xdotool getwindowfocus 2> /dev/null)
    [ -n "$dialog" ] && [ "$focus" = "$dialog" ] && return 0
    seen="the dialog ${dialog:-not shown}, the focus on ${focus:-no window}; windows $(visible_windows)"
    return 1
}

# Presets -> "Save Preset...", then type NAME into the dialog and press Return.
save_preset() { # save_preset NAME CAPTURE_NAME
    local sub sx sy sw sh s
    open_submenu 56 "$2"
    read -r sx sy sw sh <<< "$sub"
    s=$(scale)
    # "Save Preset..." is the first row, at least 20 units high.
    click_entry $((sx + sw / 2)) $((sy + $(calc "int(10 * $s)"))) "${sw}x$(calc "int(16 * $s)")+${sx}+$((sy + 2))" "$2"
    # Typing starts once the dialog holds the keyboard, as a user would see.
    wait_until "$patience" "the Save Preset dialog to hold the keyboard" dialog_has_keys || fail "the Save Preset dialog did not take the keyboard"
    wait_settled "$dialog" "" "the Save Preset dialog to be drawn" || echo "the Save Preset dialog did not settle"
    import -window root "$work/$2-dialog.png"
    grab "$dialog" "" "$work/dialog-before.png"
    xdotool type --delay 80 "$1"
    wait_until "$patience" "the typed name to show in the dialog" changed_from "$dialog" "" "$work/dialog-before.png" 0.005 ||
        echo "the typed name did not show"
    import -window root "$work/$2-typed.png"
    xdotool key Return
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
    seen="$1: shown $s (editor window $(size "$editor")), largest fitting scale $fit, best match at $where with error $best"
    [ "$(calc "$best < 0.1")" -eq 1 ]
}

# A loaded machine may take a while to paint a window at its new size: the
# strip is looked for again until it shows whole.
strip_shows() { # strip_shows CAPTURE
    import -window "$holder" "$work/$1.png"
    whole_strip_visible "$1"
}
shows_whole_strip() { # shows_whole_strip CAPTURE
    wait_until "$patience" "the whole strip in $1" strip_shows "$1" && echo "$seen"
}

# The editor answers a host's size by asking for its own, a few times, before
# it keeps the host's: the size is imposed again whenever the editor took the
# window back, until the whole strip shows at the host's size in two grabs in
# a row (one could fall between the host's size and the editor's answer).
host_size_held() { # host_size_held WIDTH HEIGHT CAPTURE
    local got
    got=$(size "$holder")
    if [ "$got" != "$want" ]; then
        xdotool windowsize "$plugin_window" "$1" "$2"
        impositions=$((impositions + 1)) held=0
        seen="shown $got, editor window $(size "$editor") after $impositions impositions"
        return 1
    fi
    if strip_shows "$3" && [ "$(identify -format '%wx%h' "$work/$3.png")" = "$want" ]; then
        held=$((held + 1))
    else
        held=0
    fi
    [ "$held" -ge 2 ]
}
impose() { # impose WIDTH HEIGHT CAPTURE
    want="$1x$(($2 - 34))" impositions=0 held=0
    wait_until "$((2 * patience))" "Ardour's window held at $1 x $2 with the whole strip in it" host_size_held "$1" "$2" "$3"
    local status=$?
    echo "host size $1 x $2 after $impositions impositions: ${seen:-}"
    return $status
}
