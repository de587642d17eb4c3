#!/usr/bin/env bash
# Writes a spoken test recording whose passages are loud, quiet and in between, as a
# voice-over recorded at a varying distance from the microphone would be.
#   make-demo-audio.sh OUTPUT.wav
set -euo pipefail

output=${1:?usage: $0 OUTPUT.wav}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gain in dB | voice | text
passages=(
    "0|en-us|Welcome to Kalvoren. This first passage is spoken close to the microphone, so it is loud."
    "-24|en-us|Now the speaker has turned away. This passage is very quiet, and a listener would reach for the volume."
    "-11|en-us+m3|Here the speaker is at a middle distance. Not loud, not quiet, but still a little too soft."
    "-2|en-us+m3|And back to the microphone again, loud and clear, for the closing remarks."
    "-20|en-us|One more quiet aside, almost a whisper, before the end."
    "-8|en-us|Thank you for listening."
)

parts=()
for i in "${!passages[@]}"; do
    IFS='|' read -r gain voice text <<<"${passages[$i]}"
    espeak-ng -v "$voice" -s 155 -w "$work/raw$i.wav" "$text"
    # 48 kHz, 24-bit mono, the passage's loudness, then a short pause.
    sox "$work/raw$i.wav" -r 48000 -b 24 "$work/part$i.wav" gain -n -1 gain "$gain" pad 0 0.6
    parts+=("$work/part$i.wav")
done

sox "${parts[@]}" "$output"
