#!/usr/bin/env bash
# Applies Kalvoren in Debian's Audacity, as a user would, and compares the result with
# kalvoren-render: a 48 kHz stereo speech file is imported, levelled by the VST2 plug-in and
# then (in a second Audacity set-up) by the LV2 plug-in at their default settings, exported as
# 32-bit float and compared sample by sample with kalvoren-render's output at the same
# settings. Each Audacity gets a fresh HOME holding only the plug-in under test, is started
# once to register it and then again to do the work. Run as root, it runs in a private /tmp
# and process namespace, since Audacity's scripting pipes have fixed names.
#   scripts/audacity/check-in-audacity.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KALVOREN_BUILD_DIR:-$root/build/release}
here="$root/scripts/audacity"

if [[ -z ${KALVOREN_AUDACITY_WORK:-} ]]; then
    "$root/scripts/install-packages.sh" audacity xvfb xauth sox espeak-ng python3
    "$root/scripts/build.sh" release Kalvoren_VST Kalvoren_LV2 kalvoren-render

    work="$build/audacity-check"
    rm -rf "$work"
    mkdir -p "$work"
    "$root/scripts/make-demo-audio.sh" "$work/mono.wav"
    # Stereo 32-bit float with different channels, so nothing is lost on import or export.
    sox "$work/mono.wav" -e floating-point -b 32 "$work/speech.wav" remix 1 1v0.7
    "$build/tools/render/kalvoren-render" "$work/speech.wav" -o "$work/kalvoren-render.wav" --bit-depth 32 -q

    export KALVOREN_AUDACITY_WORK="$work"
    if [[ $(id -u) -eq 0 ]]; then
        exec unshare --mount --pid --fork --kill-child "$0"
    fi
    echo "not root: running without a private /tmp, so no other Audacity may run meanwhile" >&2
    exec "$0"
fi

work=$KALVOREN_AUDACITY_WORK
if [[ $(id -u) -eq 0 ]]; then
    # The private /tmp would hide a checkout or build that lives under /tmp: those are mounted
    # back at the same place, reached through a handle on the /tmp that was there before.
    exec {shared_tmp}</tmp
    mount -t tmpfs tmpfs /tmp
    for tree in "$root" "$build" "$work"; do
        if [[ $tree == /tmp/* ]]; then
            mkdir -p "$tree"
            mount --no-canonicalize --bind "/proc/self/fd/$shared_tmp/${tree#/tmp/}" "$tree"
        fi
    done
    exec {shared_tmp}<&-
fi

vst="$build/Kalvoren_artefacts/Release/VST/Kalvoren.so"
lv2="$build/formats/lv2/bundle/Kalvoren.lv2"
script_pipe=$(dpkg -L audacity | grep -m1 'mod-script-pipe\.so$')

# A HOME with only the given plug-in, and Audacity set to load its scripting module without
# asking and to export WAV as 32-bit float.
make_home() {
    local home=$1 format=$2
    mkdir -p "$home/.config/audacity" "$home/.vst" "$home/.lv2"
    case "$format" in
        VST2) cp "$vst" "$home/.vst/" ;;
        LV2) cp -r "$lv2" "$home/.lv2/" ;;
    esac
    cat >"$home/.config/audacity/audacity.cfg" <<CONFIG
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$script_pipe
[ModuleDateTime]
mod-script-pipe=$(date -u -r "$script_pipe" +%Y-%m-%dT%H:%M:%S)
[GUI]
ShowSplashScreen=0
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
[Quality]
DitherAlgorithm=0
HQDitherAlgorithm=0
CONFIG
}

failed=()
for format in VST2 LV2; do
    echo "== Kalvoren ($format) in $(audacity --version 2>/dev/null | head -n1 || echo Audacity)"
    home="$work/home-$format"
    output="$work/audacity-$format.wav"
    rm -rf "$home" "$output"
    make_home "$home" "$format"

    # First start: Audacity finds and registers the new plug-in.
    "$here/drive-audacity.py" "$home" "Exit:" || true
    echo "  registered: $(grep -B3 -A10 '^Name=Kalvoren$' "$home/.config/audacity/pluginregistry.cfg" |
        grep -E '^(Path|Version|Vendor|EffectFamily|Enabled|Valid)=' | tr '\n' ' ')"

    rm -rf "$home/.local/share/audacity" "$home/.config/audacity/AutoSave"
    if "$here/drive-audacity.py" "$home" \
        "Import2: Filename=\"$work/speech.wav\"" \
        "SelectAll:" \
        "Kalvoren:" \
        "Export2: Filename=\"$output\" NumChannels=2" \
        "RemoveTracks:" \
        "Exit:" && [[ -s "$output" ]]; then
        /usr/bin/python3 "$here/compare-float-wavs.py" "$output" "$work/kalvoren-render.wav" 1e-6 || failed+=("$format")
    else
        failed+=("$format")
    fi
done

if ((${#failed[@]} > 0)); then
    echo "FAILED in Audacity: ${failed[*]} (files and logs in $work)" >&2
    exit 1
fi
echo "Audacity's VST2 and LV2 renders match kalvoren-render within 1e-6"
