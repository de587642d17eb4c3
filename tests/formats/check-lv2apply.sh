#!/usr/bin/env bash
# Runs Kalvoren.lv2 in lilv's own command-line host, lv2apply (Debian's lilv-utils), with the
# Level control set on its command line, and checks the result against kalvoren-render's
# with --level at the same value on the same file: the control port must work in a host that
# offers the plug-in nothing but its ports.
#   check-lv2apply.sh <Kalvoren.lv2 folder> <kalvoren-render> <Kalvoren.so (VST2)>
set -euo pipefail

# A sanitized build is loaded with the sanitizer's runtime preloaded into the host alone.
host=(env ${KALVOREN_HOST_PRELOAD:+LD_PRELOAD=$KALVOREN_HOST_PRELOAD})

bundle=$(realpath -e "${1:?usage: $0 <Kalvoren.lv2> <kalvoren-render> <Kalvoren.so>}")
render=$(realpath -e "${2:?}")
vst2=$(realpath -e "${3:?}")
level=-3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stereo material that rises and falls, in 32-bit float; lv2apply maps a file's channels onto
# all four audio inputs, so its copy carries a silent side-chain in channels 3 and 4.
sox -n -r 48000 -c 2 -b 32 -e float "$work/music.wav" synth 4 pinknoise tremolo 0.5 90 gain -18
sox -n -r 48000 -c 2 -b 32 -e float "$work/silence.wav" trim 0 4
sox -M "$work/music.wav" "$work/silence.wav" "$work/with-side-chain.wav"

LV2_PATH=$(dirname "$bundle") "${host[@]}" lv2apply -i "$work/with-side-chain.wav" -o "$work/lv2apply.wav" -c dbMain "$level" urn:varne-audio:kalvoren
"$render" --plugin "$vst2" --level "$level" "$work/music.wav" -o "$work/render.wav" >/dev/null
"$render" --plugin "$vst2" "$work/music.wav" -o "$work/default.wav" >/dev/null

for file in lv2apply render default; do
    sox "$work/$file.wav" -t f32 -e float "$work/$file.f32"
done

python3 - "$work" <<'PYTHON'
import array, sys
work = sys.argv[1]
def samples(name):
    data = array.array("f")
    with open(f"{work}/{name}.f32", "rb") as f:
        data.frombytes(f.read())
    return data
lv2, render, default = samples("lv2apply"), samples("render"), samples("default")
if len(lv2) != len(render) or len(lv2) == 0:
    sys.exit(f"FAILED: lv2apply wrote {len(lv2)} samples, kalvoren-render {len(render)}")
largest = max(abs(a - b) for a, b in zip(lv2, render))
moved = max(abs(a - b) for a, b in zip(render, default))
print(f"lv2apply -c dbMain -3 against kalvoren-render --level -3: largest difference {largest:.3g} "
      f"over {len(lv2)} samples; the setting moves the output by up to {moved:.3g}")
if largest > 1e-6:
    sys.exit("FAILED: lv2apply's render differs from kalvoren-render's")
if moved < 1e-3:
    sys.exit("FAILED: --level -3 changed nothing, so the comparison shows nothing")
PYTHON
