#!/usr/bin/env bash
# Checks the arm64 (aarch64) build of the Linux product on this x86-64 machine, under qemu-user:
#   - builds the arm64 package (scripts/package-deb.sh arm64) and the x86-64 release build;
#   - unpacks the package and runs its kalvoren-render, which hosts the packaged Kalvoren.so,
#     on a spoken recording (mono, then with a stereo side chain) and on a stereo file, and
#     checks that every sample is within 1e-6 of the x86-64 build's render of the same file;
#   - cross-builds the VST3 and LV2 test hosts for arm64 and runs them under qemu-user, so the
#     aarch64 Kalvoren.vst3 and Kalvoren.lv2 load, process and keep their state there too.
# Slow: the first run compiles the whole product for arm64. Not part of scripts/test.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tolerance=1e-6

"$root/scripts/arm64/setup-arm64.sh"
package=$("$root/scripts/package-deb.sh" arm64)
"$root/scripts/build.sh" release Kalvoren_VST kalvoren-render

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/arm64"

# The cross compiler's C and C++ runtimes; the loader finds the multiarch libraries beside them.
emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
x86Render=("$root/build/release/tools/render/kalvoren-render")
armRender=("${emulator[@]}" "$work/arm64/usr/bin/kalvoren-render")

"$root/scripts/make-demo-audio.sh" "$work/speech.wav"
sox -n -r 48000 -c 2 -b 24 "$work/music.wav" synth 12 sine 110-880 sine 165-1320 tremolo 0.3 70 gain -9

# name | input | options
cases=(
    "speech-defaults|speech.wav|"
    "speech-sidechain|speech.wav|--level -6 --sense -45 --amount 60 --sidechain 50 --sidechain-file $work/music.wav"
    "music-stereo|music.wav|--level -9 --sense -50 --amount 80"
)

compare() {
    python3 - "$1" "$2" "$tolerance" <<'PYTHON'
import array, sys
a, b = (array.array("f", open(path, "rb").read()) for path in sys.argv[1:3])
if len(a) != len(b):
    sys.exit(f"lengths differ: {len(a)} and {len(b)} samples")
worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
print(f"{len(a)} samples, largest difference {worst:.3g}")
sys.exit(0 if worst <= float(sys.argv[3]) else 1)
PYTHON
}

failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name input options <<<"$entry"
    read -ra extra <<<"$options"
    "${x86Render[@]}" "$work/$input" -o "$work/$name-x86_64.wav" --bit-depth 32 -q "${extra[@]}"
    "${armRender[@]}" "$work/$input" -o "$work/$name-aarch64.wav" --bit-depth 32 -q "${extra[@]}"
    for arch in x86_64 aarch64; do
        sox "$work/$name-$arch.wav" -t f32 "$work/$name-$arch.f32"
    done
    printf '%-18s' "$name:"
    compare "$work/$name-x86_64.f32" "$work/$name-aarch64.f32" || failed=1
done

if ((failed)); then
    echo "the aarch64 kalvoren-render differs from the x86-64 build by more than $tolerance" >&2
    exit 1
fi

# The plug-ins' own test hosts, built for arm64, loading the aarch64 VST3 and LV2 builds.
KALVOREN_ARM64_TESTS=ON "$root/scripts/build.sh" arm64 KalvorenVst3Tests KalvorenFormatTests
tests=$root/build/arm64/tests
xvfb-run -a -s "-screen 0 1920x1200x24" "${emulator[@]}" "$tests/vst3/KalvorenVst3Tests"
xvfb-run -a -s "-screen 0 1920x1200x24" "${emulator[@]}" "$tests/formats/KalvorenFormatTests" \
    --gtest_filter='Lv2Bundle.*:CrossFormat.*'
echo "arm64 package $package: kalvoren-render within $tolerance of x86-64; VST3 and LV2 hosts pass under qemu"
