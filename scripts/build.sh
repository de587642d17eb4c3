#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   release  optimised deliverables, tools and benchmarks (build/release)
#   tests    clang with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer (build/tests)
#   arm64    the optimised deliverables and tools cross-built for 64-bit ARM Linux (build/arm64)
set -euo pipefail

flavour=${1:-release}
shift || true
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ "$flavour" == arm64 ]]; then
    "$root/scripts/arm64/setup-arm64.sh"
else
    "$root/scripts/setup.sh"
fi

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

case "$flavour" in
    release)
        options=(-DCMAKE_BUILD_TYPE=Release -DKALVOREN_TESTS=OFF)
        ;;
    tests)
        options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 -DKALVOREN_SANITIZE=ON -DKALVOREN_FUZZ=ON)
        ;;
    arm64)
        # KALVOREN_ARM64_TESTS=ON adds the test suites' targets (scripts/arm64/compare-under-qemu.sh).
        options=(-DCMAKE_BUILD_TYPE=Release -DKALVOREN_TESTS="${KALVOREN_ARM64_TESTS:-OFF}" -DKALVOREN_BENCH=OFF
                 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake"
                 -DJUCE_DIR="/usr/lib/$(dpkg-architecture -qDEB_BUILD_MULTIARCH)/cmake/JUCE-7.0.5")
        ;;
    *)
        echo "usage: $0 [release|tests|arm64] [build targets...]" >&2
        exit 2
        ;;
esac

build=${KALVOREN_BUILD_DIR:-$root/build/$flavour}
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "${options[@]}" >/dev/null

targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
