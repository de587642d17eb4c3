#!/usr/bin/env bash
# Feeds Kalvoren.clap to Qtractor's plug-in scanner, the helper Qtractor runs on every CLAP
# module it finds, and checks the line it writes back: Kalvoren, with the stereo main ports
# (Qtractor counts the main ports' channels), no MIDI ports, its five parameters, its editor
# and its saved state. Installs Debian's qtractor when it is missing.
#   check-qtractor-scan.sh <Kalvoren.clap>
set -euo pipefail

module=$(realpath -e "${1:?usage: $0 <Kalvoren.clap>}")
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan

if [[ ! -x $scanner ]]; then
    "$(dirname "${BASH_SOURCE[0]}")/../../scripts/install-packages.sh" qtractor
fi

# One request a line on standard input; one line a plug-in on standard output:
# CLAP|name|audio in:out|MIDI in:out|parameters in:out|features|path|index|id
line=$(echo "CLAP:$module" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null | grep '^CLAP|' || true)
echo "qtractor_plugin_scan: ${line:-(nothing)}"

IFS='|' read -r type name audio midi params features path index id <<<"$line"
failures=()
[[ $type == CLAP ]] || failures+=("no CLAP plug-in listed")
[[ $name == Kalvoren ]] || failures+=("name '$name'")
[[ $audio == 2:2 ]] || failures+=("audio channels '$audio', expected 2:2")
[[ $midi == 0:0 ]] || failures+=("MIDI ports '$midi'")
[[ $params == 5:0 ]] || failures+=("parameters '$params', expected 5:0")
[[ ,$features, == *,GUI,* ]] || failures+=("no editor in '$features'")
[[ ,$features, == *,EXT,* ]] || failures+=("no saved state in '$features'")
[[ $path == "$module" ]] || failures+=("path '$path'")
[[ $index == 0 ]] || failures+=("index '$index'")

if ((${#failures[@]} > 0)); then
    printf 'FAILED: Qtractor scan: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "Qtractor lists $name: audio $audio, MIDI $midi, parameters $params, $features"
