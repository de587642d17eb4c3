#!/usr/bin/env bash
# Builds the optimised plug-ins and copies each format to where Linux hosts look:
# Kalvoren.so to ~/.vst, Kalvoren.vst3 to ~/.vst3, Kalvoren.lv2 to ~/.lv2 and Kalvoren.clap
# to ~/.clap.
#   scripts/install.sh [destination]    VST2 destination, defaults to ~/.vst
#   scripts/install.sh --system         /usr/local/lib/vst, vst3, lv2 and clap for every user (as root)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ "${1:-}" == "--system" ]]; then
    folders=(/usr/local/lib/vst /usr/local/lib/vst3 /usr/local/lib/lv2 /usr/local/lib/clap)
else
    folders=("${1:-$HOME/.vst}" "$HOME/.vst3" "$HOME/.lv2" "$HOME/.clap")
fi
build=${KALVOREN_BUILD_DIR:-$root/build/release}

KALVOREN_BUILD_DIR="$build" "$root/scripts/build.sh" release Kalvoren_VST Kalvoren_VST3 Kalvoren_LV2 Kalvoren_CLAP

products="$build/Kalvoren_artefacts/Release"
install -D -m 0755 "$products/VST/Kalvoren.so" "${folders[0]}/Kalvoren.so"
install -D -m 0755 "$build/formats/clap/Kalvoren.clap" "${folders[3]}/Kalvoren.clap"

# Bundles are replaced whole, so no file of an older build stays behind.
for bundle in "$products/VST3/Kalvoren.vst3:${folders[1]}" "$build/formats/lv2/bundle/Kalvoren.lv2:${folders[2]}"; do
    source=${bundle%%:*}
    target=${bundle#*:}/$(basename "$source")
    mkdir -p "$(dirname "$target")"
    rm -rf "$target"
    cp -r "$source" "$target"
done

echo "Installed ${folders[0]}/Kalvoren.so, ${folders[1]}/Kalvoren.vst3, ${folders[2]}/Kalvoren.lv2 and ${folders[3]}/Kalvoren.clap"
