#!/usr/bin/env bash
# Compares the block benchmark of two builds on this machine: runs them
# alternately, round after round, pinned to one core, and prints per
# benchmark the median ns per channel-sample of each build and the median of
# the per-round ratios (new / base). Alternating rounds share the machine's
# load between the two builds, so only ratios taken this way are meaningful.
#
#   bench/compare-builds.sh BASE_BUILD_DIR NEW_BUILD_DIR [rounds] [core] [filter]
set -euo pipefail

base="$1/bench/zt_process_block_bench"
new="$2/bench/zt_process_block_bench"
rounds="${3:-5}"
core="${4:-$(($(nproc) - 1))}"
filter="${5:-ProcessBlock}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

for ((r = 0; r < rounds; ++r)); do
    # Each round swaps which build goes first.
    if ((r % 2 == 0)); then order="base new"; else order="new base"; fi
    for which in $order; do
        binary="$base"
        [[ "$which" == new ]] && binary="$new"
        taskset -c "$core" "$binary" --benchmark_filter="$filter" --benchmark_repetitions=3 \
            --benchmark_format=json --benchmark_out="$out/$which-$r.json" > /dev/null
    done
done

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$(dirname "$0")" python3 - "$out" "$rounds" <<'PY'
import statistics, sys
from bench_medians import medians
folder, rounds = sys.argv[1], int(sys.argv[2])


base = [medians(f"{folder}/base-{r}.json") for r in range(rounds)]
new = [medians(f"{folder}/new-{r}.json") for r in range(rounds)]
print(f"{'benchmark':44} {'base ns':>9} {'new ns':>9} {'ratio':>7}  per-round ratios")
for name in base[0]:
    if not all(name in n for n in new):
        continue
    ratios = [n[name] / b[name] for b, n in zip(base, new)]
    print(f"{name:44} {statistics.median(b[name] for b in base):9.1f} {statistics.median(n[name] for n in new):9.1f} "
          f"{statistics.median(ratios):7.3f}  " + " ".join(f"{x:.3f}" for x in ratios))
PY
