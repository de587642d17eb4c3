#!/usr/bin/env bash
# Cross-builds the Windows x64 deliverables (Kalvoren.dll, Kalvoren.vst3, Kalvoren.aaxdll,
# Kalvoren.clap), their
# installer and the test suites that run them under Wine, with mingw-w64, in
# ${KALVOREN_WINDOWS_BUILD_DIR:-build/windows}.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KALVOREN_WINDOWS_BUILD_DIR:-$root/build/windows}
deps=${KALVOREN_WINDOWS_DEPS:-$HOME/.cache/kalvoren-windows-deps}

"$root/scripts/windows/setup-windows.sh"

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 -DKALVOREN_WINDOWS_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DKALVOREN_TESTS=ON -DKALVOREN_BENCH=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null

cmake --build "$build" -j 2 --target Kalvoren_VST Kalvoren_VST3 Kalvoren_AAX Kalvoren_CLAP KalvorenInstaller \
    KalvorenEngineTests KalvorenTests KalvorenVst2Tests KalvorenVst3Tests KalvorenAaxTests KalvorenClapTests KalvorenUiaTests
