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
    libebur128-dev ffmpeg libavformat-dev libavcodec-dev libavutil-dev
    zam-plugins
    lilv-utils liblilv-dev lv2-dev jalv
    jackd2 libjack-jackd2-dev desktop-file-utils appstream
    help2man man-db bash-completion dpkg-dev lintian
    g++-aarch64-linux-gnu qemu-user
)

# jackd2 asks whether to allow real-time priority; the tests run JACK without it, so the
# question is answered beforehand and never waits for an answer.
if ! dpkg-query -W -f='${Status}' jackd2 2>/dev/null | grep -q "ok installed"; then
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    echo "jackd2 jackd2/tweak-rt-limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
fi

"$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" "${packages[@]}"
