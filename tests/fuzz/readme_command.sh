#!/usr/bin/env bash
# Runs the fuzz command the README shows, word for word from the README,
# with its duration cut to a few seconds, against this build.
#
# usage: readme_command.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail

source_dir=$1
export ZT_FUZZ_BUILD=$2 ZT_FUZZ_WORK=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

mapfile -t commands < <(grep -E '^    bash tools/fuzz\.sh ' "$source_dir/README.md")
[ "${#commands[@]}" -eq 1 ] || fail "README.md should show one indented 'bash tools/fuzz.sh' command, not ${#commands[@]}"
read -r -a words <<< "${commands[0]}"
[ "${#words[@]}" -ge 3 ] || fail "the README's fuzz command names no target: ${commands[0]}"
# bash tools/fuzz.sh NAME [SECONDS] ...: the duration becomes 5 s.
if [ "${#words[@]}" -ge 4 ]; then words[3]=5; else words+=(5); fi

cd "$source_dir"
echo "running: ${words[*]}"
"${words[@]}" || fail "the README's fuzz command failed (exit status $?)"
