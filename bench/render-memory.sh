#!/usr/bin/env bash
# Peak resident memory and wall time of one long ztrender render of the
# generated drum loop: the render streams, so the peak should not grow with
# the length or the rate.
#
#   bench/render-memory.sh [BUILD_DIR] [seconds] [rate] [--output]
# With --output the result is written (to a temporary folder, then deleted).
set -euo pipefail

build="${1:-build}"
seconds="${2:-3600}"
rate="${3:-48000}"
tool="$build/tools/ztrender/ztrender"
bundle="$(find "$build" -maxdepth 5 -name '*.vst3' -type d | head -n 1)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

args=(--plugin "$bundle" --generate drums --seconds "$seconds" --rate "$rate"
      --set compOn=1 --set compThr=-4 --set compRatio=5)
[[ "${4:-}" == --output ]] && args+=(-o "$out/render.wav")

# The tool hosts the plug-in like a DAW and wants a display for it.
runner=()
command -v xvfb-run > /dev/null && [[ -z "${DISPLAY:-}" ]] && runner=(xvfb-run -a)

"${runner[@]}" /usr/bin/time -v "$tool" "${args[@]}" > "$out/stdout" 2> "$out/stderr" || {
    cat "$out/stderr" >&2
    exit 1
}
peak_kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/stderr")"
wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/stderr")"
echo "ztrender ${seconds} s at ${rate} Hz${4:+ with output}: peak RSS $((peak_kb / 1024)) MB, wall $wall"
