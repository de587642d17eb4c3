#!/usr/bin/env bash
# Delivers the same files to the podcast target (-16 LUFS, true peak at most -1 dBTP) with
# kalvoren-render and with ffmpeg's single-pass loudnorm filter, measures every output with
# ffmpeg's own ebur128 filter, and prints the results side by side with each tool's speed on
# one core (wall-clock time of the whole command, as a multiple of real time).
#   bench/loudness/compare-loudnorm.sh [KALVOREN_RENDER]
# KALVOREN_RENDER: the tool to time (default: the release build, built when missing).
# KALVOREN_BENCH_CORE (1): the core both tools are pinned to.
# KALVOREN_BENCH_MINUTES (10): the length of the long stereo file.
set -euo pipefail
default_tool=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/release/tools/render/kalvoren-render}
tool=$default_tool
# shellcheck source=bench/loudness/material.sh
. "$(dirname "${BASH_SOURCE[0]}")/material.sh"
# The same speech as a 44.1 kHz 24-bit stereo interview.
sox "$work/speech.wav" -r 44100 -b 24 -c 2 "$work/interview.wav" remix 1 1v0.7

now() { date +%s.%N; }

# integrated loudness, true peak and loudness range of a file, as ffmpeg's ebur128 filter reads it
measure() {
    ffmpeg -hide_banner -nostats -i "$1" -af ebur128=peak=true -f null - 2>&1 | awk '
        /Integrated loudness:/ { section = "I" } /Loudness range:/ { section = "LRA" } /True peak:/ { section = "TP" }
        section == "I" && $1 == "I:" { i = $2 } section == "LRA" && $1 == "LRA:" { lra = $2 } section == "TP" && $1 == "Peak:" { tp = $2 }
        END { printf "%8s %8s %8s", i, tp, lra }'
}

speed() { awk -v d="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%7.0fx", d / (b - a) }'; }

printf '%-14s %-16s %8s %8s %8s %8s\n' file tool LUFS dBTP "LRA LU" speed
for name in speech interview long; do
    input=$work/$name.wav
    duration=$(soxi -D "$input")
    rate=$(soxi -r "$input")
    printf '%-14s %-16s %s\n' "$name" input "$(measure "$input")"

    start=$(now)
    taskset -c "$core" "$tool" "$input" -o "$work/$name-kalvoren.wav" --target podcast --bit-depth 24 --force -q
    end=$(now)
    printf '%-14s %-16s %s %s\n' "" kalvoren-render "$(measure "$work/$name-kalvoren.wav")" "$(speed "$duration" "$start" "$end")"

    start=$(now)
    taskset -c "$core" ffmpeg -hide_banner -nostats -loglevel error -y -i "$input" \
        -af loudnorm=I=-16:TP=-1:LRA=11 -ar "$rate" -c:a pcm_s24le "$work/$name-loudnorm.wav"
    end=$(now)
    printf '%-14s %-16s %s %s\n' "" "ffmpeg loudnorm" "$(measure "$work/$name-loudnorm.wav")" "$(speed "$duration" "$start" "$end")"
done
