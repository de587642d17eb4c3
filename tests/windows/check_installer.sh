#!/usr/bin/env bash
# Runs the Windows installer silently in a fresh Wine prefix, as a user's first installation,
# and checks what it leaves: the modules where hosts look for them, byte for byte the tested
# ones, and an uninstaller registered with Windows that removes them and nothing else.
#   check_installer.sh <setup.exe> <Kalvoren.dll> <Kalvoren.vst3 module> <Kalvoren.aaxdll> <Kalvoren.clap> <scratch folder>
set -euo pipefail

installer=$(realpath "$1") vst=$2 vst3=$3 aax=$4 clap=$5 scratch=$(realpath -m "$6")

export WINEPREFIX="$scratch/wineprefix"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
log="$scratch/wine.log"
: >"$log"

common="$WINEPREFIX/drive_c/Program Files/Common Files"
installed_vst="$common/VST2/Kalvoren.dll"
vst3_bundle="$common/VST3/Kalvoren.vst3"
installed_vst3="$vst3_bundle/Contents/x86_64-win/Kalvoren.vst3"
aax_bundle="$common/Avid/Audio/Plug-Ins/Kalvoren.aaxplugin"
installed_aax="$aax_bundle/Contents/x64/Kalvoren.aaxplugin"
installed_clap="$common/CLAP/Kalvoren.clap"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kalvoren'

failures=()
check() {
    local what=$1
    shift
    "$@" >/dev/null 2>&1 || failures+=("$what")
}

timeout 300 wine "Z:$installer" /S >>"$log" 2>&1
check "Kalvoren.dll installed in Common Files\\VST2 as built" cmp "$vst" "$installed_vst"
check "Kalvoren.vst3 installed in its bundle in Common Files\\VST3 as built" cmp "$vst3" "$installed_vst3"
check "the AAX module installed in its bundle as built" cmp "$aax" "$installed_aax"
check "Kalvoren.clap installed in Common Files\\CLAP as built" cmp "$clap" "$installed_clap"
check "uninstaller in Program Files\\VARNE-AUDIO\\Kalvoren" \
    test -f "$WINEPREFIX/drive_c/Program Files/VARNE-AUDIO/Kalvoren/Uninstall.exe"
registered=$(timeout 60 wine reg query "$uninstall_key" /v DisplayVersion 2>>"$log" || true)
check "registered with Windows as version 1.1.0" grep -q '1\.1\.0' <<<"$registered"

# Other plug-ins in the shared folders must survive the uninstallation.
echo other >"$common/VST2/Other.dll"
mkdir -p "$common/VST3/Other.vst3"
# The uninstaller hands over to a copy of itself and returns; wineserver -w waits for that copy.
timeout 300 wine 'C:\Program Files\VARNE-AUDIO\Kalvoren\Uninstall.exe' /S >>"$log" 2>&1
timeout 300 wineserver -w
check "uninstall removes itself and its folder" test ! -e "$WINEPREFIX/drive_c/Program Files/VARNE-AUDIO"
check "uninstall removes Kalvoren.dll" test ! -e "$installed_vst"
check "uninstall removes the VST3 bundle" test ! -e "$vst3_bundle"
check "uninstall removes the AAX bundle" test ! -e "$aax_bundle"
check "uninstall removes Kalvoren.clap and the CLAP folder it made" test ! -e "$common/CLAP"
check "uninstall leaves other plug-ins alone" test -f "$common/VST2/Other.dll" -a -d "$common/VST3/Other.vst3"
check "uninstall removes the registration" bash -c "! wine reg query '$uninstall_key' >/dev/null 2>&1"
check "uninstall removes the installer's settings" bash -c "! wine reg query 'HKLM\\Software\\VARNE-AUDIO' >/dev/null 2>&1"

wineserver -k 2>/dev/null || true
if ((${#failures[@]} > 0)); then
    printf 'FAILED: installer: %s\n' "${failures[@]}" >&2
    echo "(Wine's output is in $log)" >&2
    exit 1
fi
echo "$installer: installs, registers and uninstalls"
