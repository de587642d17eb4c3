#!/usr/bin/env bash
# Checks the arm64 (aarch64) build of the Linux product on this x86-64 machine, under qemu-user:
#   - builds the arm64 package (scripts/package-deb.sh arm64), checks its files, dependencies and
#     lintian as the amd64 package's are checked (scripts/check-package.sh), and builds the x86-64
#     release build;
#   - unpacks the package and runs its kalvoren-render, which hosts the packaged Kalvoren.so,
#     on a spoken recording (mono, then with a stereo side chain) and on a stereo file, and
#     checks that every sample is within 1e-6 of the x86-64 build's render of the same file;
#   - cross-builds the VST3, LV2 and CLAP test hosts for arm64 and runs them under qemu-user, so
#     the aarch64 Kalvoren.vst3, Kalvoren.lv2 and Kalvoren.clap load, process and keep their
#     state there too.
# Slow: the first run compiles the whole product for arm64. Not part of scripts/test.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tolerance=1e-6

"$root/scripts/arm64/setup-arm64.sh"
package=$("$root/scripts/package-deb.sh" arm64)
"$root/scripts/check-package.sh" "$package"
"$root/scripts/build.sh" release Kalvoren_VST kalvoren-render

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work/arm64"

# Debian's arm64 libraries, loader and C library included, as the package runs on an arm64
# machine (why not the cross compiler's loader: cmake/toolchains/aarch64-linux-gnu.cmake).
emulator=(qemu-aarch64 -L /)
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

# Compares two 32-bit float WAV files sample by sample, read as written (a conversion by sox
# would clip the samples above full scale that a float render may hold).
compare() {
    python3 - "$1" "$2" "$tolerance" <<'PYTHON'
import array, struct, sys

def samples(path):
    data = open(path, "rb").read()
    position, found = 12, {}
    while position + 8 <= len(data):
        name, size = struct.unpack_from("<4sI", data, position)
        found[name] = data[position + 8 : position + 8 + size]
        position += 8 + size + (size & 1)
    tag, bits = struct.unpack_from("<H", found[b"fmt "])[0], struct.unpack_from("<H", found[b"fmt "], 14)[0]
    if tag not in (3, 0xFFFE) or bits != 32:
        sys.exit(f"{path} is not a 32-bit float WAV file")
    return array.array("f", found[b"data"])

a, b = (samples(path) for path in sys.argv[1:3])
if len(a) != len(b):
    sys.exit(f"lengths differ: {len(a)} and {len(b)} samples")
worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
print(f"{len(a)} samples, largest difference {worst:.3g}, peak {max(map(abs, a), default=0.0):.3f}")
sys.exit(0 if worst <= float(sys.argv[3]) else 1)
PYTHON
}

# Seconds since $1, an earlier $EPOCHREALTIME.
elapsed() { awk -v start="$1" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.1f s", now - start }'; }

failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r name input options <<<"$entry"
    read -ra extra <<<"$options"
    start=$EPOCHREALTIME
    "${x86Render[@]}" "$work/$input" -o "$work/$name-x86_64.wav" --bit-depth 32 -q "${extra[@]}"
    x86Time=$(elapsed "$start")
    start=$EPOCHREALTIME
    "${armRender[@]}" "$work/$input" -o "$work/$name-aarch64.wav" --bit-depth 32 -q "${extra[@]}"
    armTime=$(elapsed "$start")
    printf '%-18s %.1f s of audio; render x86-64 %s, aarch64 under qemu %s; ' \
        "$name:" "$(soxi -D "$work/$input")" "$x86Time" "$armTime"
    compare "$work/$name-x86_64.wav" "$work/$name-aarch64.wav" || failed=1
done

if ((failed)); then
    echo "the aarch64 kalvoren-render differs from the x86-64 build by more than $tolerance" >&2
    exit 1
fi

# The plug-ins' own test hosts, built for arm64, loading the aarch64 VST3, LV2 and CLAP builds
# (not the CLAP editor's tests, which drive windows: the x86-64 suite runs those).
KALVOREN_ARM64_TESTS=ON "$root/scripts/build.sh" arm64 KalvorenVst3Tests KalvorenFormatTests KalvorenClapTests
tests=$root/build/arm64/tests
onScreen=(xvfb-run -a -s "-screen 0 1920x1200x24")
"${onScreen[@]}" "${emulator[@]}" "$tests/vst3/KalvorenVst3Tests"
"${onScreen[@]}" "${emulator[@]}" "$tests/formats/KalvorenFormatTests" --gtest_filter='Lv2Bundle.*:CrossFormat.*'
"${onScreen[@]}" "${emulator[@]}" "$tests/clap/KalvorenClapTests" --gtest_filter='-ClapLifecycle.TheEditor*'
echo "arm64 package $package: kalvoren-render within $tolerance of x86-64; VST3, LV2 and CLAP hosts pass under qemu"
