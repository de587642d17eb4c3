#!/usr/bin/env bash
# Installs the Debian packages that building, testing and rendering need, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format ccache pkg-config
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libgl-dev libcurl4-openssl-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool imagemagick python3-gi gir1.2-gtk-3.0
    espeak-ng sox fonts-dejavu-core python3-cairo
    libebur128-dev ffmpeg
    zam-plugins
    lilv-utils liblilv-dev
    help2man man-db bash-completion dpkg-dev lintian desktop-file-utils appstream
    g++-aarch64-linux-gnu qemu-user
)

"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" "${packages[@]}"
