#!/usr/bin/env bash
# The everyday podcast job: a 10-minute stereo MP3 at 128 kb/s levelled to an MP3 at the
# podcast target. CPU time (user and system, best of a few runs taken in turn, pinned to one core) of
# kalvoren-render (decode, ride, loudness search, limiter, encode, measurement of input and
# of the decoded output) beside ffmpeg's single-pass loudnorm doing the loudness part alone to
# MP3 at the same bit rate; then each output as ffmpeg's ebur128 filter reads it.
#   bench/loudness/mp3-speed.sh [KALVOREN_RENDER]
# KALVOREN_BENCH_CORE (1), KALVOREN_BENCH_MINUTES (10), KALVOREN_BENCH_RUNS (3) as in render-speed.sh.
set -euo pipefail
default_tool=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/release/tools/render/kalvoren-render}
tool=$default_tool
runs=${KALVOREN_BENCH_RUNS:-3}
# shellcheck source=bench/loudness/material.sh
. "$(dirname "${BASH_SOURCE[0]}")/material.sh"

ffmpeg -hide_banner -loglevel error -y -i "$work/long.wav" -c:a libmp3lame -b:a 128k "$work/long.mp3"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/long.mp3")
rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$work/long.mp3")

# CPU seconds (user and system) of one run of a command, pinned to the core
cpu_of() {
    /usr/bin/time -f '%U %S' -o "$work/time" taskset -c "$core" "$@"
    awk '{ print $1 + $2 }' "$work/time"
}

lower() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a ? b : a) }'; }

measure() {
    ffmpeg -hide_banner -nostats -i "$1" -af ebur128=peak=true -f null - 2>&1 | awk '
        /Integrated loudness:/ { section = "I" } /Loudness range:/ { section = "LRA" } /True peak:/ { section = "TP" }
        section == "I" && $1 == "I:" { i = $2 } section == "LRA" && $1 == "LRA:" { lra = $2 } section == "TP" && $1 == "Peak:" { tp = $2 }
        END { printf "%8s %8s %8s", i, tp, lra }'
}

# The two take turns, so that a machine busier at one moment than another slows both alike.
kalvoren="" loudnorm=""
for ((run = 0; run < runs; run++)); do
    kalvoren=$(lower "$kalvoren" "$(cpu_of "$tool" "$work/long.mp3" -o "$work/kalvoren.mp3" --target podcast --force -q \
        --report "$work/report.json")")
    loudnorm=$(lower "$loudnorm" "$(cpu_of ffmpeg -hide_banner -nostats -loglevel error -y -i "$work/long.mp3" \
        -af loudnorm=I=-16:TP=-1:LRA=11 -ar "$rate" -c:a libmp3lame -b:a 128k "$work/loudnorm.mp3")")
done

printf '%-16s %9s %9s %8s %8s %8s\n' "$(awk -v d="$duration" 'BEGIN { printf "%.0f s MP3", d }')" "CPU s" "x real" LUFS dBTP "LRA LU"
printf '%-16s %9s %9s %s\n' input "" "" "$(measure "$work/long.mp3")"
for row in "kalvoren-render $kalvoren $work/kalvoren.mp3" "ffmpeg-loudnorm $loudnorm $work/loudnorm.mp3"; do
    read -r name cpu file <<<"$row"
    printf '%-16s %9.2f %8.0fx %s\n' "$name" "$cpu" "$(awk -v d="$duration" -v c="$cpu" 'BEGIN { print d / c }')" "$(measure "$file")"
done
# How often the whole file went through the encoder, and what the excerpts showed it costs.
grep -oE '"(encodes|spotsLoweredForEncoder|ceilingLoweredForEncoderDb|encoderLoudnessShiftLu)": [-0-9.]+' "$work/report.json" |
    tr -d '"' | paste -sd ' ' | sed 's/^/kalvoren-render: /'
