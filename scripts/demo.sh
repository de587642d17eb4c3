#!/usr/bin/env bash
# The one command to see what Kalvoren does: installs what is missing, builds the release
# plug-in and kalvoren-render, makes a spoken recording with loud, quiet and medium
# passages, levels it through Kalvoren.so and prints the before-and-after level spread and
# loudness, then delivers it once more to the podcast loudness target through the limiter.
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

step "Levelling it again and delivering it to the podcast target (-16 LUFS, true peak at most -1 dBTP)"
"$build/tools/render/kalvoren-render" "$demo/voice-over.wav" \
    -o "$demo/voice-over-podcast.wav" --plot "$demo/podcast.png" --report "$demo/podcast.json" \
    --level -10 --sense -50 --amount 100 --target podcast --force

step "The same as an MP3 episode with a title: levelled to the podcast target, MP3 in, MP3 out, tags kept"
ffmpeg -hide_banner -loglevel error -y -i "$demo/voice-over.wav" -c:a libmp3lame -b:a 128k \
    -metadata title="Kalvoren demo" -id3v2_version 3 "$demo/episode.mp3"
"$build/tools/render/kalvoren-render" "$demo/episode.mp3" --level -10 --sense -50 --amount 100 --target podcast --force

step "Done"
cat <<TEXT
Listen to the files, or look at the plots:
  before    $demo/voice-over.wav
  after     $demo/voice-over-levelled.wav
  podcast   $demo/voice-over-podcast.wav  (report: $demo/podcast.json)
  MP3       $demo/episode.mp3 -> $demo/episode-kalvoren.mp3
  plots     $demo/levels.png  $demo/podcast.png
The "level spread" line above is the distance between the quiet and the loud passages
(10th to 95th percentile of the 400 ms RMS level), and "loudness range" is the EBU R128
measure of the same thing: Kalvoren narrows both, so the listener no longer rides the
volume. The podcast render then brings it to -16 LUFS with a gain and the true-peak limiter,
which holds the few peaks that stand in the way at -1 dBTP: its "limiter" line says by how
much at most, and for what share of the time it took off more than 1 dB.
Render your own files with:
  $build/tools/render/kalvoren-render --help
TEXT
