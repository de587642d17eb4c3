#!/usr/bin/env bash
# The whole test suite: installs what is missing, checks formatting, builds with
# sanitizers, runs every test through CTest, fuzzes the saved-state parser, then builds
# and checks the Debian package and the Windows deliverables.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The editor tests leave what they saw here.
export KALVOREN_SCREENSHOT_DIR="$root/build/tests/artifacts"
mkdir -p "$KALVOREN_SCREENSHOT_DIR"

# Tests that open windows need a display; xvfb-run provides one without a screen, tall
# enough for the editor at 200 % (1100 pixels).
xvfb-run -a -s "-screen 0 1920x1200x24" \
    ctest --test-dir build/tests --output-on-failure -j "$(nproc)"

# The engine's suite on 64-bit ARM, cross-built and run under qemu-user.
"$root/scripts/test-engine-aarch64.sh"

"$root/scripts/fuzz.sh" "${KALVOREN_FUZZ_SECONDS:-60}"

# The Debian package, from the release build: contents, lintian, install and removal.
"$root/scripts/test-package.sh"

# The Windows x64 deliverables, cross-built and tested under Wine.
"$root/scripts/windows/test-windows.sh"
