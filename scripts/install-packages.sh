#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing (apt-get update once first).
#   install-packages.sh <package>...
set -euo pipefail

missing=()
native=$(dpkg --print-architecture)
for package in "$@"; do
    # Where other architectures' packages are installed too (scripts/arm64), a name without
    # an architecture means the machine's own, or one for all architectures.
    if [[ "$package" == *:* ]]; then
        installed=$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null || true)
    else
        installed=$(dpkg-query -W -f='${Architecture} ${Status}\n' "$package" 2>/dev/null |
            sed -n "s/^\($native\|all\) //p" || true)
    fi
    [[ "$installed" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    # Other builds on the machine may be installing packages: wait for apt's lock.
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
    # No recommends: juce-modules-source recommends third-party headers we must not build against.
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
fi
