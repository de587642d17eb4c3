#!/usr/bin/env bash
# Builds the Debian package kalvoren_VERSION_ARCH.deb: the plug-ins in the folders Linux hosts
# scan, kalvoren-render with its manual page and bash completion, kalvoren-live with its
# desktop entry and icon, kalvoren-leveler with its manual page, desktop file, icon and
# AppStream metadata, and the documentation. Its
# dependencies are worked out from the binaries by dpkg-shlibdeps. amd64 (the default) comes
# from the release build, arm64 from the cross-build for 64-bit ARM (build/arm64).
#   scripts/package-deb.sh [amd64|arm64] [output folder]    default output: the build folder;
#   prints the package's path
set -euo pipefail
umask 022

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
arch=amd64
if [[ "${1:-}" == amd64 || "${1:-}" == arm64 ]]; then
    arch=$1
    shift
fi

case "$arch" in
    amd64) flavour=release strip=strip ;;
    arm64) flavour=arm64 strip=aarch64-linux-gnu-strip ;;
esac

build=${KALVOREN_BUILD_DIR:-$root/build/$flavour}
output=$(realpath -m "${1:-$build}")
debian=$root/packaging/debian

# The build reports on standard error: standard output is the package's path alone.
KALVOREN_BUILD_DIR="$build" "$root/scripts/build.sh" "$flavour" \
    Kalvoren_VST Kalvoren_VST3 Kalvoren_LV2 Kalvoren_CLAP Kalvoren_Standalone kalvoren-render kalvoren-render-docs kalvoren-leveler >&2

# dpkg-shlibdeps and dpkg-gencontrol work for the package's architecture.
export DEB_HOST_ARCH=$arch

# The upstream version is the project's; the changelog adds the package revision.
version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if [[ "${version%-*}" != "$project_version" ]]; then
    echo "$debian/changelog is for version $version, but the project is $project_version" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/debian/kalvoren
mkdir -p "$work/debian" "$output"
cp "$debian/control" "$debian/changelog" "$work/debian/"

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

# What dh_strip, dh_compress and dh_installdocs would do in a full Debian source build.
mapfile -t binaries < <(find "$stage" -type f \( -name '*.so' -o -name '*.clap' -o -path "$stage/usr/bin/*" \) | sort)
"$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"
gzip -9n "$stage/usr/share/man/man1/kalvoren-render.1" "$stage/usr/share/man/man1/kalvoren-leveler.1" \
    "$stage/usr/share/man/man1/kalvoren-live.1"
doc=$stage/usr/share/doc/kalvoren
install -D -m 0644 "$debian/copyright" "$doc/copyright"
install -m 0644 "$root/README.md" "$doc/README.md"
install -m 0644 "$debian/changelog" "$doc/changelog.Debian"
gzip -9n "$doc/README.md" "$doc/changelog.Debian"

mkdir -m 0755 "$stage/DEBIAN"
(cd "$work" && dpkg-shlibdeps -Tdebian/substvars "${binaries[@]}")
(cd "$work" && dpkg-gencontrol -pkalvoren -P"$stage" -Tdebian/substvars -fdebian/files)
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

package=$output/kalvoren_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package"
