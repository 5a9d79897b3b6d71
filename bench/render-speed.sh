#!/usr/bin/env bash
# Compares the render speed of two ztrender binaries driving the same bundle:
# renders one generated drum file through each, alternately, round after
# round, pinned to one core, and prints the median wall time of each and the
# median of the per-round ratios (new / old). Alternating rounds share the
# machine's load between the two tools, so only ratios taken this way are
# meaningful. The meter lines of the last round are compared too: a faster
# tool that reads other meter figures is no improvement.
#
#   bench/render-speed.sh OLD_ZTRENDER NEW_ZTRENDER BUNDLE [rounds] [seconds] [core]
set -euo pipefail

old="$1"
new="$2"
bundle="$3"
rounds="${4:-5}"
seconds="${5:-600}"
core="${6:-$(($(nproc) - 1))}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The tool hosts the plug-in like a DAW and wants a display for it: one
# virtual server for the whole comparison, started outside the timings.
if [[ -z "${DISPLAY:-}" && -z "${ZT_RENDER_SPEED_XVFB:-}" ]] && command -v xvfb-run > /dev/null; then
    ZT_RENDER_SPEED_XVFB=1 exec xvfb-run -a "$0" "$@"
fi

settings=(--set compOn=1 --set compThr=-4 --set compRatio=5 --set gateMode=2 --set gateThr=5)
# Both read the same file: the newer tool made it, both tools read WAV.
"$new" --plugin "$bundle" --generate drums --seconds "$seconds" -o "$out/in.wav" > /dev/null 2>&1

render() { # tool name round
    local start end
    start="$(date +%s%N)"
    taskset -c "$core" "$1" --plugin "$bundle" "$out/in.wav" "${settings[@]}" \
        > "$out/$2-$3.txt" 2> "$out/$2-$3.err" || { cat "$out/$2-$3.err" >&2; exit 1; }
    end="$(date +%s%N)"
    echo "$(((end - start) / 1000000))" >> "$out/$2.times"
}

for ((r = 0; r < rounds; ++r)); do
    # Each round swaps which tool goes first.
    if ((r % 2 == 0)); then render "$old" old "$r"; render "$new" new "$r"
    else render "$new" new "$r"; render "$old" old "$r"; fi
done

python3 - "$out" "$rounds" "$seconds" "$core" <<'PY'
import os, statistics, sys
folder, rounds, seconds, core = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
old = [int(x) / 1000 for x in open(f"{folder}/old.times")]
new = [int(x) / 1000 for x in open(f"{folder}/new.times")]
ratios = [n / o for o, n in zip(old, new)]
print(f"{seconds} s of drums, {rounds} rounds on core {core}, load average {os.getloadavg()[0]:.1f}")
print(f"old {statistics.median(old):7.2f} s   runs: " + " ".join(f"{x:.2f}" for x in old))
print(f"new {statistics.median(new):7.2f} s   runs: " + " ".join(f"{x:.2f}" for x in new))
print(f"new / old {statistics.median(ratios):.3f}   per round: " + " ".join(f"{x:.3f}" for x in ratios))

def meters(path):
    lines = open(path).read().splitlines()
    return [l for l in lines if l.startswith(("grComp:", "grGate:", "input peak:", "output peak:"))]
last = rounds - 1
same = meters(f"{folder}/old-{last}.txt") == meters(f"{folder}/new-{last}.txt")
print("peaks and last meters: " + ("the same" if same else "DIFFERENT"))
for l in meters(f"{folder}/new-{last}.txt"):
    print("  " + l)
if not same:
    for l in meters(f"{folder}/old-{last}.txt"):
        print("  old " + l)
PY
