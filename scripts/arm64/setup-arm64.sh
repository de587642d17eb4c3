#!/usr/bin/env bash
# Installs what the arm64 (aarch64) cross-build of the Linux product needs: Debian's cross
# compiler, qemu-user to run what it builds, and the :arm64 builds of the libraries the
# plug-ins, kalvoren-render, kalvoren-live and the plug-ins' test hosts link, beside the build machine's own (Debian's multiarch).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

"$root/scripts/setup.sh"

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi

# libc6 and libstdc++6 are the C and C++ runtimes the built programs run on under qemu-user
# (cmake/toolchains/aarch64-linux-gnu.cmake), as on an arm64 machine.
libraries=(
    libc6 libstdc++6
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libgl-dev libcurl4-openssl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libebur128-dev
    liblilv-dev
    libjack-jackd2-dev
)

"$root/scripts/install-packages.sh" binutils-aarch64-linux-gnu "${libraries[@]/%/:arm64}"
