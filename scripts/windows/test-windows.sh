#!/usr/bin/env bash
# Builds the Windows x64 deliverables and their installer with mingw-w64 and makensis and tests
# them: PE image checks, the cross-built test suites (the unit suite, the VST2, VST3, AAX and
# CLAP hosts and the editor read through UI Automation) under Wine, then the installer and
# uninstaller in a fresh Wine prefix. Audio is checked against the render stored from the Linux
# build; the editors' screenshots, the UI Automation tree and the suites' reports are left in
# <build>/artifacts/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KALVOREN_WINDOWS_BUILD_DIR:-$root/build/windows}

KALVOREN_WINDOWS_BUILD_DIR="$build" "$root/scripts/windows/build-windows.sh"

version=$(sed -n 's/^project(Kalvoren VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
vst="$build/Kalvoren_artefacts/Release/VST/Kalvoren.dll"
vst3="$build/Kalvoren_artefacts/Release/VST3/Kalvoren.vst3/Contents/x86_64-win/Kalvoren.vst3"
aax="$build/formats/aax/Kalvoren.aaxdll"
clap="$build/formats/clap/Kalvoren.clap"
artifacts="$build/artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts"

/usr/bin/python3 "$root/tests/windows/check_pe.py" "$vst" Kalvoren.dll VSTPluginMain
/usr/bin/python3 "$root/tests/windows/check_pe.py" "$vst3" Kalvoren.vst3 GetPluginFactory InitDll ExitDll
/usr/bin/python3 "$root/tests/windows/check_pe.py" "$aax" Kalvoren.aaxdll ACFStartup ACFRegisterPlugin \
    ACFRegisterComponent ACFGetClassFactory ACFCanUnloadNow ACFGetSDKVersion ACFShutdown
/usr/bin/python3 "$root/tests/windows/check_pe.py" "$clap" Kalvoren.clap clap_entry

# A prefix of this build's own, so that runs in other build folders keep their wineservers when
# this one restarts its; the overrides keep Wine from offering to install Mono and Gecko, and
# from starting its debugger on a crash, which would wait for ever instead of failing the suite.
export WINEPREFIX=${KALVOREN_WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# Wine shows the build machine's file system as drive Z:.
export KALVOREN_SCREENSHOT_DIR="Z:$artifacts"
# Each suite gets a fresh wineserver: one started without a display keeps its desktop display-less.
restart_wine() { wineserver -k 2>/dev/null || true; }
trap restart_wine EXIT

failed=()
for suite in tests/engine/KalvorenEngineTests tests/processor/KalvorenTests tests/vst2/KalvorenVst2Tests \
    tests/vst3/KalvorenVst3Tests tests/aax/KalvorenAaxTests tests/clap/KalvorenClapTests tests/windows/KalvorenUiaTests; do
    name=$(basename "$suite")
    echo "== $name.exe under Wine"
    restart_wine
    if ! timeout 600 xvfb-run -a -s "-screen 0 1280x800x24" \
        wine "$build/$suite.exe" --gtest_output="xml:Z:$artifacts/$name.xml" >"$artifacts/$name.log" 2>&1; then
        failed+=("$name")
        grep -E '^\[  FAILED  \]|Failure|error' "$artifacts/$name.log" | head -n 40 >&2 || true
    fi
    grep -E '^\[  (PASSED|FAILED) +\]' "$artifacts/$name.log" | head -n 1 || true
done

for screenshot in vst2-editor.png vst3-editor.png aax-editor.png clap-editor.png; do
    [[ -s "$artifacts/$screenshot" ]] || failed+=("$screenshot")
done

echo "== the installer under Wine"
restart_wine
"$root/tests/windows/check_installer.sh" "$build/Kalvoren-$version-Windows-x64-Setup.exe" "$vst" "$vst3" "$aax" "$clap" \
    "$build/installer-check" || failed+=(installer)

if ((${#failed[@]} > 0)); then
    echo "FAILED under Wine: ${failed[*]} (logs in $artifacts)" >&2
    exit 1
fi
echo "Windows deliverables passed under Wine; screenshots in $artifacts"
