#!/usr/bin/env bash
# Times the VST2 deliverable against ZamCompX2 and a-comp inside a headless Ardour 7, with
# Ardour's own per-plug-in DSP timer: the same material through each plug-in in the same run.
# A benchmark, not a test.
#   compare-in-ardour.sh
# Environment:
#   KALVOREN_VST2            the Kalvoren.so to time (default: build the release one)
#   KALVOREN_LV2             a Kalvoren.lv2 bundle to time alongside (default: none)
#   KALVOREN_ARDOUR_SECONDS  seconds each timing lasts (default 30)
#   KALVOREN_ARDOUR_ROUNDS   rounds, each in a fresh session (default 3)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${KALVOREN_ARDOUR_SECONDS:-30}
rounds=${KALVOREN_ARDOUR_ROUNDS:-3}

fail() {
    echo "compare-in-ardour: $*" >&2
    exit 1
}

# a-comp comes with ardour-lv2-plugins; espeak-ng and sox make the material.
"$root/scripts/install-packages.sh" ardour ardour-lv2-plugins zam-plugins lilv-utils espeak-ng sox

vst2=${KALVOREN_VST2:-}
if [[ -z "$vst2" ]]; then
    "$root/scripts/build.sh" release Kalvoren_VST
    vst2=$root/build/release/Kalvoren_artefacts/Release/VST/Kalvoren.so
fi
[[ -f "$vst2" ]] || fail "no VST2 module at $vst2"
[[ -z "${KALVOREN_LV2:-}" || -f "$KALVOREN_LV2/manifest.ttl" ]] || fail "no LV2 bundle at $KALVOREN_LV2"

# Ardour's configuration, plug-in caches and plug-in paths all live in here and go with it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LXVST_PATH=$work/vst
mkdir -p "$LXVST_PATH" "$XDG_CONFIG_HOME/ardour7/scripts" "$work/lv2" "$work/sessions"
cp "$vst2" "$LXVST_PATH/Kalvoren.so"
# Ardour trusts a cache entry only when it is newer than the module, and the scanner stamps the
# entry in whole seconds: a module copied within the same second would look newer.
touch -d '1 minute ago' "$LXVST_PATH/Kalvoren.so"
cp "$here/material-player.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"

# Headless Ardour reads its plug-in cache but never scans a new VST2 module, so scan it here.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -q "$LXVST_PATH/Kalvoren.so" ||
    fail "Ardour's VST2 scanner rejects $vst2"

lv2_uri=
export LV2_PATH=${LV2_PATH:-$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2}
if [[ -n "${KALVOREN_LV2:-}" ]]; then
    cp -r "$KALVOREN_LV2" "$work/lv2/"
    lv2_uri=$(LV2_PATH=$work/lv2 lv2ls | head -n 1)
    [[ -n "$lv2_uri" ]] || fail "lilv finds no plug-in in $KALVOREN_LV2"
    LV2_PATH=$work/lv2:$LV2_PATH
fi

# The programme: the demo's spoken passages, loud, quiet and in between, on both channels.
# The side-chain source: a pulsing two-note bed at a background level, as music under a voice.
"$root/scripts/make-demo-audio.sh" "$work/speech.wav"
length=$(soxi -D "$work/speech.wav")
sox -n -r 48000 -c 2 "$work/bed.wav" synth "$length" sine 110 sine 165 tremolo 1.5 60 gain -n -20
sox -M "$work/speech.wav" "$work/speech.wav" "$work/bed.wav" -t f32 "$work/material.f32"

echo "$(ardour7-lua -V | head -n 1); Kalvoren: $vst2${KALVOREN_LV2:+ and $KALVOREN_LV2}"
echo "Material: $length s of speech (side chain: the bed), looped"
ardour7-lua -X "$here/compare-in-ardour.lua" "$work/sessions" "$work/material.f32" "$seconds" "$rounds" "$lv2_uri"
