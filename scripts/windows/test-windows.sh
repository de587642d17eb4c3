#!/usr/bin/env bash
# Builds the Windows x64 deliverables with mingw-w64 and tests them: PE image checks, then
# the cross-built test hosts load them under Wine. The VST2 host's audio must match what the
# same host gets from the Linux build (KALVOREN_NATIVE_VST, by default the tests build's
# Kalvoren.so). The editor's screenshot is left in <build>/artifacts/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KALVOREN_WINDOWS_BUILD_DIR:-$root/build/windows}
native_vst=${KALVOREN_NATIVE_VST:-$root/build/tests/Kalvoren_artefacts/Debug/VST/Kalvoren.so}

KALVOREN_WINDOWS_BUILD_DIR="$build" "$root/scripts/windows/build-windows.sh"

vst="$build/Kalvoren_artefacts/Release/VST/Kalvoren.dll"
aax="$build/formats/aax/Kalvoren.aaxdll"
artifacts="$build/artifacts"
mkdir -p "$artifacts"

/usr/bin/python3 "$root/tests/windows/check_pe.py" "$vst" Kalvoren.dll VSTPluginMain
/usr/bin/python3 "$root/tests/windows/check_pe.py" "$aax" Kalvoren.aaxdll ACFStartup ACFRegisterPlugin \
    ACFRegisterComponent ACFGetClassFactory ACFCanUnloadNow ACFGetSDKVersion ACFShutdown

# A prefix of our own; the overrides keep Wine from offering to install Mono and Gecko.
export WINEPREFIX=${KALVOREN_WINEPREFIX:-$HOME/.cache/kalvoren-wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Each run gets a fresh wineserver: one started without a display keeps its desktop display-less.
restart_wine() { wineserver -k 2>/dev/null || true; }
trap restart_wine EXIT

restart_wine
timeout 180 xvfb-run -a -s "-screen 0 1280x800x24" wine "$build/tests/windows/Vst2ModuleCheck.exe" \
    "Z:$vst" "Z:$artifacts/windows-output.f32" "Z:$artifacts/windows-editor.bmp"
restart_wine
timeout 120 wine "$build/tests/windows/AaxModuleCheck.exe" "Z:$aax"

# The same host, built natively and with the sanitizers the Linux plug-in was built with.
if [[ ! -f "$native_vst" ]]; then
    echo "FAILED: no Linux build of the plug-in at $native_vst to compare with" >&2
    exit 1
fi
sanitizers=()
asan_symbols=$(nm -D "$native_vst" | grep -c __asan_ || true)
((asan_symbols == 0)) || sanitizers=(-fsanitize=address,undefined)
clang++ -std=c++17 -O1 "${sanitizers[@]}" -I"$root/formats/vst2/sdk" \
    "$root/tests/windows/Vst2ModuleCheck.cpp" -o "$artifacts/Vst2ModuleCheck-linux" -ldl
ASAN_OPTIONS=detect_leaks=0 "$artifacts/Vst2ModuleCheck-linux" "$native_vst" "$artifacts/linux-output.f32"

/usr/bin/python3 "$root/tests/windows/compare_output.py" "$artifacts/windows-output.f32" "$artifacts/linux-output.f32"
