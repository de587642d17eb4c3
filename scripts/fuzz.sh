#!/usr/bin/env bash
# Fuzzes the saved-state parser for the given number of seconds (default 60), starting from
# the stored state blocks and seeds that reach the XML parser, with a dictionary of XML markup.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/data/*.bin "$root"/tests/fuzz/seeds/*.bin "$corpus"/

# The fuzzer's running commentary goes to a log; only the outcome is shown.
log="$root/build/tests/state-fuzzer.log"
if "$root/build/tests/tests/StateFuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -dict="$root/tests/fuzz/state.dict" -print_final_stats=1 -artifact_prefix="$root/build/tests/" \
    "$corpus" >"$log" 2>&1; then
    echo "State fuzzer: no fault in ${seconds} s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs)"
else
    tail -n 60 "$log"
    echo "State fuzzer found a fault; the input is saved in build/tests/ (see $log)" >&2
    exit 1
fi
