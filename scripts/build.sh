#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   release  optimised deliverables, tools and benchmarks (build/release)
#   tests    clang with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer (build/tests)
set -euo pipefail

flavour=${1:-release}
shift || true
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/setup.sh"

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
    *)
        echo "usage: $0 [release|tests] [build targets...]" >&2
        exit 2
        ;;
esac

build=${KALVOREN_BUILD_DIR:-$root/build/$flavour}
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "${options[@]}" >/dev/null

targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
