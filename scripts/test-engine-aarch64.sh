#!/usr/bin/env bash
# The engine's test suite on 64-bit ARM: cross-built with Debian's aarch64 compiler (the
# engine and the suite only, which need no library of the target) in build/aarch64-engine,
# and run under qemu-user through CTest.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KALVOREN_AARCH64_ENGINE_BUILD_DIR:-$root/build/aarch64-engine}

"$root/scripts/setup.sh"

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DJUCE_DIR="/usr/lib/$(dpkg-architecture -qDEB_BUILD_MULTIARCH)/cmake/JUCE-7.0.5" \
    -DCMAKE_BUILD_TYPE=Release -DKALVOREN_ENGINE_ONLY=ON \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null

cmake --build "$build" -j "$(nproc)" --target KalvorenEngineTests
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
