#!/usr/bin/env bash
# The block benchmark's cost per channel-sample at every block size, as a
# ratio to blocks of 512: what a block's fixed cost adds at small blocks.
# Runs the benchmark `rounds` times pinned to one core and prints, per
# setting and block size, the median ns per channel-sample and the median of
# the per-round ratios (each round's sizes ran minutes apart at most, so
# the machine's load cancels out of a ratio better than out of a time).
#
#   bench/block-sizes.sh BUILD_DIR [rounds] [core]
set -euo pipefail

bench="$1/bench/zt_process_block_bench"
rounds="${2:-5}"
core="${3:-$(($(nproc) - 1))}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

for ((r = 0; r < rounds; ++r)); do
    taskset -c "$core" "$bench" --benchmark_filter='ProcessBlock(Defaults|EverythingEngaged)/' \
        --benchmark_repetitions=3 --benchmark_format=json --benchmark_out="$out/$r.json" > /dev/null
done

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$(dirname "$0")" python3 - "$out" "$rounds" <<'PY'
import statistics, sys
from bench_medians import medians
folder, rounds = sys.argv[1], int(sys.argv[2])

def by_size(path):
    return {(name.split("/")[0], int(name.split("/")[1])): ns for name, ns in medians(path).items()}

results = [by_size(f"{folder}/{r}.json") for r in range(rounds)]
print(f"{'benchmark':34} {'block':>5} {'ns':>8} {'vs 512':>7}  per-round ratios")
for setting, size in sorted(results[0], key=lambda k: (k[0], k[1])):
    ratios = [r[(setting, size)] / r[(setting, 512)] for r in results]
    ns = statistics.median(r[(setting, size)] for r in results)
    print(f"{setting:34} {size:5} {ns:8.1f} {statistics.median(ratios):7.3f}  " + " ".join(f"{x:.3f}" for x in ratios))
PY
