#!/usr/bin/env bash
# Checks a built Debian package of the product, of either architecture, as it stands: its file
# name, its files (the plug-ins in the folders Linux hosts scan, kalvoren-render with its manual
# page and bash completion, kalvoren-live with its desktop entry and icon, kalvoren-leveler
# with its manual page, desktop file, icon and AppStream metadata, the documentation, nothing
# else, all owned by root), its control fields, that Depends names the package of every library
# its binaries load, the desktop entries and metadata (desktop-file-validate, appstreamcli
# validate), and lintian (no errors). Needs the :ARCH builds of those libraries installed
# (scripts/arm64/setup-arm64.sh).
#   scripts/check-package.sh PACKAGE.deb
set -euo pipefail

package=${1:?usage: $0 PACKAGE.deb}

step() { printf '\n==> %s\n' "$*"; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

field() { dpkg-deb -f "$package" "$1"; }
architecture=$(field Architecture)
[[ $(basename "$package") == "kalvoren_$(field Version)_$architecture.deb" ]] || fail "package file name $package"
# The processor as a VST3 bundle's Contents folder names it, and the libraries' multiarch folder.
cpu=$(dpkg-architecture -a "$architecture" -qDEB_HOST_GNU_CPU 2>/dev/null)
multiarch=$(dpkg-architecture -a "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

step "Files"
dpkg-deb -c "$package" >"$scratch/contents"
# "./usr/bin/kalvoren-render" style paths of the files (not the folders) the package installs.
awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' "$scratch/contents" | sort >"$scratch/files"
cat "$scratch/files"
for file in /usr/bin/kalvoren-render /usr/bin/kalvoren-live /usr/share/applications/kalvoren-live.desktop \
    /usr/share/icons/hicolor/scalable/apps/kalvoren-live.svg /usr/lib/vst/Kalvoren.so /usr/lib/clap/Kalvoren.clap \
    "/usr/lib/vst3/Kalvoren.vst3/Contents/$cpu-linux/Kalvoren.so" \
    /usr/lib/lv2/Kalvoren.lv2/Kalvoren.so /usr/lib/lv2/Kalvoren.lv2/manifest.ttl \
    /usr/lib/lv2/Kalvoren.lv2/dsp.ttl /usr/lib/lv2/Kalvoren.lv2/ui.ttl /usr/lib/lv2/Kalvoren.lv2/presets.ttl \
    /usr/share/man/man1/kalvoren-render.1.gz /usr/share/bash-completion/completions/kalvoren-render \
    /usr/share/man/man1/kalvoren-live.1.gz \
    /usr/bin/kalvoren-leveler /usr/share/man/man1/kalvoren-leveler.1.gz /usr/share/applications/kalvoren-leveler.desktop \
    /usr/share/icons/hicolor/scalable/apps/kalvoren-leveler.svg \
    /usr/share/metainfo/com.varne_audio.kalvoren_leveler.metainfo.xml \
    /usr/share/doc/kalvoren/README.md.gz /usr/share/doc/kalvoren/copyright \
    /usr/share/doc/kalvoren/changelog.Debian.gz; do
    grep -qx "$file" "$scratch/files" || fail "the package lacks $file"
done
stray=$(grep -vE '^/usr/(bin/kalvoren-(render|live|leveler)|share/man/man1/kalvoren-(leveler|live)\.1\.gz|share/applications/kalvoren-leveler\.desktop|share/icons/hicolor/scalable/apps/kalvoren-leveler\.svg|share/metainfo/com\.varne_audio\.kalvoren_leveler\.metainfo\.xml|share/applications/kalvoren-live\.desktop|share/icons/hicolor/scalable/apps/kalvoren-live\.svg|lib/vst/Kalvoren\.so|lib/clap/Kalvoren\.clap|lib/vst3/Kalvoren\.vst3/|lib/lv2/Kalvoren\.lv2/|share/man/man1/kalvoren-render\.1\.gz|share/bash-completion/completions/kalvoren-render|share/doc/kalvoren/)' "$scratch/files" || true)
[[ -z "$stray" ]] || fail "unexpected files in the package: $stray"
awk '$2 != "root/root"' "$scratch/contents" | grep . && fail "files not owned by root"
awk '$6 ~ /\.ttl$/ && $3 == 0' "$scratch/contents" | grep . && fail "empty LV2 metadata"
for program in kalvoren-render kalvoren-live kalvoren-leveler; do
    grep -q "^-rwxr-xr-x .* \./usr/bin/$program\$" "$scratch/contents" || fail "/usr/bin/$program is not executable"
done

step "Desktop entry"
dpkg-deb --fsys-tarfile "$package" | tar -x -C "$scratch" ./usr/share/applications/kalvoren-live.desktop
desktop-file-validate "$scratch/usr/share/applications/kalvoren-live.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=kalvoren-live' "$scratch/usr/share/applications/kalvoren-live.desktop" || fail "the desktop entry does not start kalvoren-live"
echo "kalvoren-live.desktop is valid"

step "Control fields"
dpkg-deb -f "$package"
[[ $(field Package) == kalvoren ]] || fail "package name $(field Package)"
for name in Maintainer Section Priority Installed-Size Depends Description; do
    [[ -n $(field "$name") ]] || fail "control field $name is empty"
done
# Every library the binaries load comes from a package the control file depends on.
depends=$(field Depends | sed 's/[,|]/\n/g' | sed 's/(.*)//; s/ //g' | sort -u)
mkdir "$scratch/root"
dpkg-deb -x "$package" "$scratch/root"
find "$scratch/root" -type f \( -name '*.so' -o -name '*.clap' -o -path '*/usr/bin/*' \) -exec objdump -p {} + |
    awk '$1 == "NEEDED" { print $2 }' | sort -u >"$scratch/needed"
while read -r library; do
    provider=$(dpkg -S "*/$multiarch/$library" 2>/dev/null | head -n 1 | cut -d: -f1)
    [[ -n "$provider" ]] || fail "no installed package provides $library"
    grep -qx "$provider" <<<"$depends" || fail "$library comes from $provider, which Depends does not name"
done <"$scratch/needed"
echo "Depends covers the $(wc -l <"$scratch/needed") libraries the binaries load"

step "Desktop application"
desktop-file-validate "$scratch/root/usr/share/applications/kalvoren-leveler.desktop" || fail "desktop-file-validate rejects kalvoren-leveler.desktop"
grep -q '^Exec=kalvoren-leveler %F$' "$scratch/root/usr/share/applications/kalvoren-leveler.desktop" || fail "the desktop file does not pass the files to open"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/com.varne_audio.kalvoren_leveler.metainfo.xml" || fail "appstreamcli rejects the AppStream metadata"
echo "the desktop file and the AppStream metadata are valid"

step "lintian"
lintian --allow-root --fail-on error --tag-display-limit 0 "$package" || fail "lintian reports errors"
echo "lintian: no errors"
