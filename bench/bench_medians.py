"""Medians of Google Benchmark JSON output, for the scripts beside this file."""
import json
import statistics


def medians(path):
    """The median ns per channel-sample of every benchmark run in a JSON file, by run name."""
    runs = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "iteration" and "per_ch_sample" in b:
            runs.setdefault(b["run_name"], []).append(b["per_ch_sample"] * 1e9)
    return {name: statistics.median(v) for name, v in runs.items()}
