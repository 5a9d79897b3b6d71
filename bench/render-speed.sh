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
    # Wall time, and the processor time beside it: on a loaded machine the
    # second varies less.
    taskset -c "$core" /usr/bin/time -f "%e %U %S" -o "$out/$2-$3.time" "$1" --plugin "$bundle" "$out/in.wav" "${settings[@]}" \
        > "$out/$2-$3.txt" 2> "$out/$2-$3.err" || { cat "$out/$2-$3.err" >&2; exit 1; }
}

for ((r = 0; r < rounds; ++r)); do
    # Each round swaps which tool goes first.
    if ((r % 2 == 0)); then render "$old" old "$r"; render "$new" new "$r"
    else render "$new" new "$r"; render "$old" old "$r"; fi
done

python3 - "$out" "$rounds" "$seconds" "$core" <<'PY'
import os, statistics, sys
folder, rounds, seconds, core = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
def times(which):
    runs = [open(f"{folder}/{which}-{r}.time").read().split() for r in range(rounds)]
    return [float(w) for w, _, _ in runs], [float(u) + float(k) for _, u, k in runs]
(old, old_cpu), (new, new_cpu) = times("old"), times("new")
print(f"{seconds} s of drums, {rounds} rounds on core {core}, load average {os.getloadavg()[0]:.1f}")
for name, wall, cpu in (("old", old, old_cpu), ("new", new, new_cpu)):
    print(f"{name} wall {statistics.median(wall):7.2f} s  cpu {statistics.median(cpu):7.2f} s   wall runs: "
          + " ".join(f"{x:.2f}" for x in wall))
for name, a, b in (("wall", old, new), ("cpu", old_cpu, new_cpu)):
    ratios = [n / o for o, n in zip(a, b)]
    print(f"new / old {name} {statistics.median(ratios):.3f}   per round: " + " ".join(f"{x:.3f}" for x in ratios))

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
