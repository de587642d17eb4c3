#!/usr/bin/env bash
# CPU time of kalvoren-render delivering a 10-minute stereo 48 kHz programme (the spoken demo
# material, repeated) to the podcast target on one core, as CPU seconds (user and system) and
# as a multiple of real time, and wall-clock time, the best of a few runs of each tool named.
#   bench/loudness/render-speed.sh [KALVOREN_RENDER...]
# KALVOREN_RENDER: the tools to time, an older build beside a newer one to compare them
# (default: the release build, built when missing).
# KALVOREN_BENCH_CORE (1): the core, or list of cores, the tools are pinned to.
# KALVOREN_BENCH_MINUTES (10): the length of the programme.
# KALVOREN_BENCH_RUNS (3): runs of each tool; the fastest counts, as the least disturbed.
set -euo pipefail
default_tool=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/release/tools/render/kalvoren-render
tools=("$@")
[ $# -eq 0 ] && tools=("$default_tool")
runs=${KALVOREN_BENCH_RUNS:-3}
# shellcheck source=bench/loudness/material.sh
. "$(dirname "${BASH_SOURCE[0]}")/material.sh"
duration=$(soxi -D "$work/long.wav")

printf '%-60s %9s %9s %9s %9s\n' tool "CPU s" "x real" "wall s" "x real"
for tool in "${tools[@]}"; do
    best_cpu="" best_wall=""
    for ((run = 0; run < runs; run++)); do
        rm -f "$work/out.wav"
        /usr/bin/time -f '%U %S %e' -o "$work/time" \
            taskset -c "$core" "$tool" "$work/long.wav" -o "$work/out.wav" --target podcast --bit-depth 24 -q
        read -r user system wall <"$work/time"
        cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
        best_cpu=$(awk -v a="$cpu" -v b="${best_cpu:-$cpu}" 'BEGIN { print (a < b ? a : b) }')
        best_wall=$(awk -v a="$wall" -v b="${best_wall:-$wall}" 'BEGIN { print (a < b ? a : b) }')
    done
    awk -v t="$tool" -v c="$best_cpu" -v w="$best_wall" -v d="$duration" \
        'BEGIN { printf "%-60s %9.2f %8.0fx %9.2f %8.0fx\n", t, c, d / c, w, d / w }'
done
