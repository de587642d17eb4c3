# Sourced by the loudness benchmarks: settings, the release tool built when missing, a work
# folder removed on exit, and the material: the spoken demo recording (48 kHz mono) as
# $work/speech.wav and a long stereo 48 kHz programme made of it as $work/long.wav.
# Expects $default_tool and leaves $root, $core, $minutes and $work set.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
core=${KALVOREN_BENCH_CORE:-1}
minutes=${KALVOREN_BENCH_MINUTES:-10}

if [ ! -x "$default_tool" ]; then
    "$root/scripts/build.sh" release kalvoren-render Kalvoren_VST
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/make-demo-audio.sh" "$work/speech.wav"
seconds=$(soxi -D "$work/speech.wav")
repeats=$(awk -v s="$seconds" -v m="$minutes" 'BEGIN { print int(m * 60 / s) }')
sox "$work/speech.wav" -c 2 "$work/long.wav" remix 1 1v0.8 repeat "$repeats"
