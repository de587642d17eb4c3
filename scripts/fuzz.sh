#!/usr/bin/env bash
# Fuzzes the saved-state parser for the given number of seconds (default 60).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/data/*.bin "$corpus"/

"$root/build/tests/tests/StateFuzzer" -max_total_time="$seconds" -max_len=4096 \
    -print_final_stats=1 "$corpus"
