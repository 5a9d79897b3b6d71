#!/usr/bin/env bash
# Runs one fuzz target of the sanitizer build for SECONDS (default 600) from a
# fresh scratch corpus made of its seeds (tests/fuzz/seeds/NAME), with its
# dictionary (tests/fuzz/NAME.dict) and its input limits. Further arguments go
# to libFuzzer as they are. Findings (crash-*, timeout-*, oom-*) stay in the
# work folder; the exit status is libFuzzer's (0 when it found nothing).
#
# usage: tools/fuzz.sh NAME [SECONDS] [LIBFUZZER_OPTION...]
#   ZT_FUZZ_BUILD  the sanitizer build (default build-sanitize)
#   ZT_FUZZ_WORK   where the corpus and the findings go (default ZT_FUZZ_BUILD/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

names() { (cd tests/fuzz/seeds && ls -d -- */ | tr -d / | tr '\n' ' ' | sed 's/ $//'); }
[ $# -ge 1 ] || { echo "usage: tools/fuzz.sh NAME [SECONDS] [LIBFUZZER_OPTION...]; NAME is one of: $(names)" >&2; exit 2; }
name=$1
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
build=${ZT_FUZZ_BUILD:-build-sanitize}
work=${ZT_FUZZ_WORK:-$build/fuzz}
target=$build/tests/fuzz/fuzz_$name

[[ "$name" =~ ^[a-z_]+$ && -d tests/fuzz/seeds/$name ]] || { echo "fuzz.sh: no fuzz target \"$name\"; one of: $(names)" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] || { echo "fuzz.sh: SECONDS must be a whole number of seconds, 1 or more: \"$seconds\"" >&2; exit 2; }
[ -x "$target" ] || {
    echo "fuzz.sh: $target is missing: build target fuzz_$name in a clang build configured with -DZT_FUZZ=ON" \
         "(cmake -S . -B $build -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZT_FUZZ=ON)" >&2
    exit 2
}

# The state and preset readers take whole documents a host or a user hands
# over: inputs up to 1 MiB, more than any document they are meant to take,
# tried from the start rather than after hours of small ones; an input that
# takes over 2 s counts as a finding, as it would freeze the host's message
# thread.
case $name in
    state | preset) limits=(-max_len=1048576 -len_control=0 -timeout=2) ;;
    *) limits=(-timeout=10) ;;
esac

corpus=$work/$name
rm -rf "$corpus"
mkdir -p "$corpus"
cp -r "tests/fuzz/seeds/$name/." "$corpus/"
dict=()
[ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")

echo "fuzz.sh: fuzz_$name for $seconds s; corpus $corpus, findings $work/$name-*"
exec "$target" -artifact_prefix="$work/$name-" -max_total_time="$seconds" -rss_limit_mb=4096 \
    "${limits[@]}" "${dict[@]}" "$@" "$corpus"
