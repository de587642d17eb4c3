#!/usr/bin/env bash
# The one command to see what Kalvoren does: installs what is missing, builds the release
# plug-in and kalvoren-render, makes a spoken recording with loud, quiet and medium
# passages, levels it through Kalvoren.so and prints the before-and-after level spread.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KALVOREN_BUILD_DIR:-$root/build/release}
demo=$build/demo

step() { printf '\n==> %s\n' "$*"; }

step "Setting up and building the release plug-in and kalvoren-render (first time: a few minutes)"
KALVOREN_BUILD_DIR=$build "$root/scripts/build.sh" release kalvoren-render Kalvoren_VST

step "Recording the demo voice-over (espeak-ng, sox): loud, very quiet and medium passages"
mkdir -p "$demo"
"$root/scripts/make-demo-audio.sh" "$demo/voice-over.wav"
echo "wrote $demo/voice-over.wav"

step "Levelling it through Kalvoren.so (Level -10 dB, Sense -50 dB, Amount 100 %)"
"$build/tools/render/kalvoren-render" "$demo/voice-over.wav" \
    -o "$demo/voice-over-levelled.wav" --plot "$demo/levels.png" \
    --level -10 --sense -50 --amount 100 --force

step "Done"
cat <<TEXT
Listen to the two files, or look at the plot:
  before  $demo/voice-over.wav
  after   $demo/voice-over-levelled.wav
  plot    $demo/levels.png
The "level spread" line above is the distance between the quiet and the loud passages
(10th to 95th percentile of the 400 ms RMS level): Kalvoren narrows it, so the listener
no longer rides the volume. Render your own files with:
  $build/tools/render/kalvoren-render --help
TEXT
