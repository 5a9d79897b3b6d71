# shellcheck shell=bash disable=SC2154
# Helpers of ardour_gui.sh that drive Ardour's GUI and our editor in it with
# xdotool, xwininfo and ImageMagick. They expect from the caller: work,
# session_dir, name, fail and check.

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
    [ "$s" = "$2" ]
    check $? "$3 gives ${2/x/ x } (got $s)"
}
scale() { size "$editor" | awk -Fx '{print $1 / 470}'; }
calc() { awk "BEGIN {print $1}"; }

# wait_for_change WINDOW GEOMETRY REFERENCE: waits up to 5 s for that part of
# the window to differ from REFERENCE, a PNG of it.
wait_for_change() {
    local i
    for i in $(seq 1 20); do
        sleep 0.25
        import -window "$1" -crop "$2" +repage "$work/now.png"
        [ "$(compare -metric RMSE "$work/now.png" "$3" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p' |
            awk '{print ($1 > 0.03)}')" -eq 1 ] && return 0
    done
    return 1
}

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

# Right-click the panel background and open the submenu whose row lies at
# ROW/133 of the menu's height ("Presets" 56, "Size" 88); sets sub to the
# submenu's "x y width height". The menus may be drawn at the editor's scale:
# positions go by their windows.
open_submenu() { # open_submenu ROW CAPTURE_NAME
    local s menu mx my mw mh
    s=$(scale)
    click_in "$editor" "$(calc "int(455 * $s)")" "$(calc "int(40 * $s)")" 3
    menu=$(wait_popup) || { capture "$2-no-menu"; fail "no context menu"; }
    read -r mx my mw mh <<< "$menu"
    xdotool mousemove $((mx + mw * 60 / 281)) $((my + mh * $1 / 133))
    sub=$(wait_popup "$menu") || { capture "$2-no-submenu"; fail "no submenu"; }
}

# Open "Size" and pick an entry (0 = 100 %).
pick_size() { # pick_size ENTRY CAPTURE_NAME
    local sub sx sy sw sh
    open_submenu 88 "$2"
    read -r sx sy sw sh <<< "$sub"
    # The entry is clicked once it shows the pointer over it.
    local row=$((sh / 5)) ty=$((sy + sh * (2 * $1 + 1) / 10))
    local entry="${sw}x$((row - 4))+${sx}+$((ty - row / 2 + 2))"
    sleep 0.3
    import -window root -crop "$entry" +repage "$work/entry.png"
    xdotool mousemove $((sx + sw / 2)) $ty
    wait_for_change root "$entry" "$work/entry.png" || echo "the Size entry did not light up"
    sleep 0.3
    import -window root "$work/$2-menu.png"
    xdotool click 1
}

# Presets -> "Save Preset...", then type NAME into the dialog and press Return.
save_preset() { # save_preset NAME CAPTURE_NAME
    local sub sx sy sw sh
    open_submenu 56 "$2"
    read -r sx sy sw sh <<< "$sub"
    # "Save Preset..." is the first row, at least 20 units high.
    xdotool mousemove $((sx + sw / 2)) $((sy + $(calc "int(10 * $(scale))")))
    sleep 0.5
    xdotool click 1
    # Typing starts once the dialog holds the keyboard, as a user would see.
    local i dialog=
    for i in $(seq 1 60); do
        dialog=$(xdotool search --onlyvisible --name '^Save Preset$' 2> /dev/null | head -n 1)
        [ -n "$dialog" ] && [ "$(xdotool getwindowfocus 2> /dev/null)" = "$dialog" ] && break
        sleep 0.25
    done
    sleep 0.3
    import -window root "$work/$2-dialog.png"
    xdotool type --delay 80 "$1"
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
    echo "$1: shown $s (editor window $(size "$editor")), largest fitting scale $fit, best match at $where with error $best"
    [ "$(calc "$best < 0.1")" -eq 1 ]
}

# A loaded machine may take a few seconds to paint a window at its new size:
# the strip is looked for again until it shows whole, for at most 15 s.
shows_whole_strip() { # shows_whole_strip CAPTURE
    local i
    for i in $(seq 1 15); do
        import -window "$holder" "$work/$1.png"
        whole_strip_visible "$1" && return 0
        sleep 1
    done
    return 1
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
