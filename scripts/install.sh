#!/usr/bin/env bash
# Builds the optimised VST2 plug-in and copies Kalvoren.so to where Linux VST2 hosts look.
#   scripts/install.sh [destination]    destination defaults to ~/.vst
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
destination=${1:-$HOME/.vst}
build=${KALVOREN_BUILD_DIR:-$root/build/release}

KALVOREN_BUILD_DIR="$build" "$root/scripts/build.sh" release Kalvoren_VST

module="$build/Kalvoren_artefacts/Release/VST/Kalvoren.so"
install -D -m 0755 "$module" "$destination/Kalvoren.so"
echo "Installed $destination/Kalvoren.so"
