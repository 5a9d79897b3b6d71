#!/usr/bin/env bash
# Renders generated drums through a build's bundle with ztrender, as a fresh
# instance of a DAW would play them, and prints the output's peak over the
# first milliseconds next to the steady state: a start that glides or bursts
# shows as an opening far from the steady level. The WAV file is read here, so
# nothing depends on what ztrender prints. No user settings are read: HOME
# and the XDG folders point at a temporary folder.
#
#   bench/opening-peaks.sh BUILD_DIR [--set ID=VALUE ...]
#   e.g. bench/opening-peaks.sh build --set fader=-60
set -euo pipefail

build=$1
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    "$build/tools/ztrender/ztrender" --generate drums --seconds 2 \
    --plugin "$build/plugin/ZTStrip_artefacts/Release/VST3/KOV Audio Tessary Vedudod.vst3" \
    --output "$home/out.wav" "$@" > /dev/null

python3 - "$home/out.wav" <<'PY'
import math, struct, sys

data = open(sys.argv[1], "rb").read()
pos, fmt, samples = 12, None, None
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if tag == b"fmt ":
        fmt = struct.unpack("<HHIIHH", body[:16])
    elif tag == b"data":
        samples = body
    pos += 8 + size + (size & 1)
if fmt is None or samples is None or fmt[5] != 32:
    sys.exit("not a 32-bit float WAV file")
channels, rate = fmt[1], fmt[2]
values = struct.unpack("<%df" % (len(samples) // 4), samples[:len(samples) // 4 * 4])
frames = len(values) // channels

def peak_db(start, end):
    first, last = int(start * rate) * channels, min(frames, int(end * rate)) * channels
    peak = max((abs(v) for v in values[first:last]), default=0.0)
    return 20 * math.log10(peak) if peak > 0 else float("-inf")

seconds = frames / rate
for name, start, end in (("0-5 ms", 0, 0.005), ("5-10 ms", 0.005, 0.010), ("10-50 ms", 0.010, 0.050),
                         ("50-100 ms", 0.050, 0.100), ("last second", seconds - 1, seconds)):
    print("%-12s %7.1f dBFS" % (name, peak_db(start, end)))
PY
