# Shared by the tests that drive Ardour's headless tools: sourced after the
# caller has set bundle, ztrender, dawcheck and work. Checks that the tools
# are there, gives the DAW a throw-away home, defines the steps' runners and
# scans a copy of the bundle, which it leaves in $copy; create_session then
# builds the session $session_dir/$name.

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $1"; }

ardour_lib=/usr/lib/ardour7
for tool in ardour7-lua ardour7-export; do
    command -v "$tool" > /dev/null || fail "$tool is missing (install the Debian package ardour: tools/deps.sh)"
done
[ -x "$ardour_lib/ardour-vst3-scanner" ] || fail "$ardour_lib/ardour-vst3-scanner is missing"
# ctest builds nothing: every tool the test runs must have been built.
[ -d "$bundle" ] || fail "no plug-in bundle at $bundle: build target ZTStrip_VST3"
[ -x "$ztrender" ] || fail "ztrender is missing: build target ztrender (cmake --build BUILD_DIR --target ztrender)"
[ -x "$dawcheck" ] || fail "dawcheck is missing: build target dawcheck (cmake --build BUILD_DIR --target dawcheck)"

# Everything the DAW writes stays in the work folder; its configuration and
# plug-in cache go to a throw-away home, never the user's own.
rm -rf "$work"
mkdir -p "$work"
home=$(mktemp -d /tmp/zt-daw-home-XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share
export XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

run() {
    local seconds=$1 log=$2 status=0
    shift 2
    timeout --kill-after=10 "$seconds" "$@" > "$work/$log.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && return 0
    cat "$work/$log.log" >&2
    case $status in
        124 | 137) fail "$log timed out after $seconds s: $*" ;;
        *) fail "$log failed (exit status $status): $*" ;;
    esac
}

# Ardour 7.3 has two faults of its own that show under load: the exporter now
# and then aborts or crashes in its teardown (ARDOUR::PortExportChannel's
# destructor, also with no plug-in in the session) after writing the file, and
# now and then deadlocks as the export starts (its main thread and its butler
# wait for each other). Steps that load a session are therefore
# tried again, a few times, when they die from SIGABRT or SIGSEGV or outlast
# their time; any other failure stops the test at once.
run_with_retries() {
    local attempts=5 attempt status
    for attempt in $(seq 1 $attempts); do
        status=0
        timeout --kill-after=10 "$1" "${@:3}" > "$work/$2.log" 2>&1 || status=$?
        case $status in
            0) return 0 ;;
            134 | 139) echo "$2 crashed (exit status $status), attempt $attempt of $attempts" ;;
            124 | 137) echo "$2 hung for $1 s, attempt $attempt of $attempts" ;;
            *) break ;;
        esac
    done
    cat "$work/$2.log" >&2
    fail "$2 failed or timed out after $1 s (exit status $status): ${*:3}"
}

step "scanning a copy of the bundle"
mkdir -p "$work/vst3"
cp -r "$bundle" "$work/vst3/"
copy=$work/vst3/$(basename "$bundle")
# The DAW trusts a cache entry only when it is strictly newer than the module,
# in whole seconds: a copy made this second would count as unscanned.
find "$copy" -exec touch -h -d '-1 hour' {} +
export VST3_PATH=$work/vst3
run 120 scan env LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$ardour_lib/ardour-vst3-scanner" -f -q "$copy"
ls "$XDG_CACHE_HOME"/ardour7/vst/*.v3i > /dev/null 2>&1 || fail "the scanner wrote no cache entry"

# The drums (written to $work/input.wav) on the stereo track "Strip" with the
# plug-in first in its chain, set to the given index=value pairs (normalised).
create_session() {
    step "creating the session"
    run 60 signal "$dawcheck" signal "$work/input.wav"
    run 180 create ardour7-lua "$here/create_session.lua" "$session_dir" "$name" "$@"
    superclock=$(sed -n 's/^superclock \([0-9][0-9]*\)$/\1/p' "$work/create.log")
    [ -n "$superclock" ] || { cat "$work/create.log" >&2; fail "the session script did not report the superclock rate"; }
    audio_files=$(find "$session_dir/interchange" -mindepth 2 -maxdepth 2 -type d -name audiofiles | head -n 1)
    [ -n "$audio_files" ] || fail "the session has no audio folder"
    run 60 prepare "$dawcheck" prepare "$session_dir/$name.ardour" "$work/input.wav" "$audio_files" Strip "$superclock"
}
