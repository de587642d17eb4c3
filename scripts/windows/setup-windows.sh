#!/usr/bin/env bash
# Installs the mingw-w64 cross toolchain and Wine, and cross-builds the image libraries
# Debian's JUCE expects from the system (libpng, libjpeg) into a cache that later runs reuse.
# The prefix is ${KALVOREN_WINDOWS_DEPS:-~/.cache/kalvoren-windows-deps}.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
deps=${KALVOREN_WINDOWS_DEPS:-$HOME/.cache/kalvoren-windows-deps}

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev
    wine wine64 wine64-preloader fonts-wine
    xvfb xauth python3-pefile ccache cmake ninja-build dpkg-dev
    googletest nsis
)
"$root/scripts/install-packages.sh" "${packages[@]}"

# The deps are rebuilt only when the toolchain file or the recipe below, from here on, changes.
stamp_value=$(cat <(sed -n '/^# The deps are rebuilt/,$p' "${BASH_SOURCE[0]}") "$toolchain" | sha256sum | cut -d' ' -f1)
if [[ -f "$deps/.stamp" && "$(cat "$deps/.stamp")" == "$stamp_value" ]]; then
    exit 0
fi

# Source packages come from the same mirrors as the binary ones, whichever of apt's two
# formats (deb822 on fresh installations, one-line on upgraded ones) lists them.
src_list=/etc/apt/sources.list.d/kalvoren-deb-src.sources
one_line_src_list=/etc/apt/sources.list.d/kalvoren-deb-src.list
if [[ ! -f "$src_list" && ! -f "$one_line_src_list" ]]; then
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed -n '/^Types:/,$p' /etc/apt/sources.list.d/debian.sources | sed 's/^Types: deb$/Types: deb-src/' |
            "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    fi
    if [[ -f /etc/apt/sources.list ]]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee "$one_line_src_list" >/dev/null
    fi
    "${sudo_cmd[@]}" apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Unpacks the upstream tarball of a source package into $work/<package>. A security revision's
# .dsc can be missing from the mirror while its upstream tarball is still there, so any
# downloaded .orig tarball is enough; the pinned versions are the fallback, and
# KALVOREN_WINDOWS_PINNED_SOURCES=1 uses only them, to check that they still download.
fetch_source() {
    local package=$1
    shift
    local versions=("" "$@")
    [[ ${KALVOREN_WINDOWS_PINNED_SOURCES:-0} == 1 ]] && versions=("$@")
    mkdir -p "$work/dl-$package"
    (
        cd "$work/dl-$package"
        for version in "${versions[@]}"; do
            apt-get source --download-only -qq "$package${version:+=$version}" >/dev/null 2>&1 || true
            compgen -G '*.orig.tar.*' >/dev/null && break
        done
    )
    local tarball
    tarball=$(find "$work/dl-$package" -name '*.orig.tar.*' ! -name '*.asc' | sort | tail -n1)
    if [[ -z "$tarball" ]]; then
        echo "Could not download the source of $package" >&2
        exit 1
    fi
    mkdir -p "$work/$package"
    tar -xf "$tarball" -C "$work/$package" --strip-components=1
}

cross_build() {
    local source=$1
    shift
    cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$staging" -Wno-dev "$@" >/dev/null
    cmake --build "$source/build" -j 2 >/dev/null
    cmake --install "$source/build" >/dev/null
}

# Built aside and moved into place at the end, so an interrupted run leaves no half prefix.
staging="$work/prefix"
echo "Cross-building libpng and libjpeg into $deps"
fetch_source libpng1.6 1.6.39-2+deb12u5
fetch_source libjpeg-turbo 1:2.1.5-2
cross_build "$work/libpng1.6" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF
cross_build "$work/libjpeg-turbo" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF

# JUCE compiles libjpeg's internals (JPEG_INTERNALS) and so needs the private header too.
cp "$work/libjpeg-turbo/jpegint.h" "$staging/include/"
# JUCE includes jpeglib.h inside a namespace, after windows.h's rpcndr.h has declared a
# global `boolean`; the namespace needs its own typedef of the same type.
sed -i 's/^#ifndef __RPCNDR_H__/#if 1/' "$staging/include/jconfig.h"
grep -q '^#if 1' "$staging/include/jconfig.h"

echo "$stamp_value" >"$staging/.stamp"
rm -rf "$deps"
mkdir -p "$(dirname "$deps")"
mv "$staging" "$deps"
