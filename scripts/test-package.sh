#!/usr/bin/env bash
# Builds the Debian package and checks it as a user gets it: its files, control fields and
# lintian (scripts/check-package.sh), that apt finds every dependency for a fresh Debian
# system; then installs it on this machine, uses what it installed, removes it and checks that
# nothing is left behind.
# Installing needs root or sudo (CI runs as root); a kalvoren package installed already is
# left alone and the test stops.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
# Other builds on the machine may be installing packages: wait for apt's lock.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=900)

step() { printf '\n==> %s\n' "$*"; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

installed() { [[ $(dpkg-query -W -f='${Status}' kalvoren 2>/dev/null || true) == "install ok installed" ]]; }
installed && fail "a kalvoren package is installed already; remove it before running this test"

step "Building the package"
package=$("$root/scripts/package-deb.sh")
echo "$package"
version=$(dpkg-deb -f "$package" Version)

scratch=$(mktemp -d)
cleanup() {
    installed && "${apt_get[@]}" purge kalvoren >/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

"$root/scripts/check-package.sh" "$package"
[[ ${version%-*} == $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build/release/CMakeCache.txt") ]] ||
    fail "version $version is not the project's"
dpkg-deb -c "$package" >"$scratch/contents"

step "Resolving the dependencies as on a fresh Debian system (apt, simulated)"
"${sudo_cmd[@]}" apt-get -s -o Dir::State::status=/dev/null install "$package" >"$scratch/fresh" ||
    fail "apt cannot install the package on a fresh system: $(tail -n 20 "$scratch/fresh")"
grep -q '^Inst kalvoren ' "$scratch/fresh" || fail "apt's simulation does not install kalvoren"
echo "a fresh system gets kalvoren and $(grep -c '^Inst ' "$scratch/fresh") packages in all"

step "Installing with apt"
# What existed before is left alone by removal; what the package brings must go with it.
while read -r path; do [[ -e "$path" ]] || echo "$path"; done \
    < <(awk '{ sub(/^\./, "", $6); sub(/\/$/, "", $6); if ($6 != "") print $6 }' "$scratch/contents") >"$scratch/new-paths"
"${apt_get[@]}" install "$package" >/dev/null
installed || fail "apt did not install kalvoren"

lv2info urn:varne-audio:kalvoren >"$scratch/lv2info" 2>&1 || true
grep -q 'file:///usr/lib/lv2/Kalvoren.lv2/' "$scratch/lv2info" || fail "lv2info does not find the installed bundle: $(head -n 5 "$scratch/lv2info")"
echo "lv2info finds $(grep -m 1 -o 'file:///usr/lib/lv2/Kalvoren.lv2/[^ ]*' "$scratch/lv2info")"

# The installed LV2 bundle in two independent hosts: lilv's lv2apply, against kalvoren-render,
# and jalv on JACK's dummy driver, each with a control set on its command line.
"$root/tests/formats/check-lv2apply.sh" /usr/lib/lv2/Kalvoren.lv2 /usr/bin/kalvoren-render /usr/lib/vst/Kalvoren.so ||
    fail "lv2apply does not run /usr/lib/lv2/Kalvoren.lv2 as kalvoren-render renders"
"$root/tests/formats/check-jalv.sh" /usr/lib/lv2/Kalvoren.lv2 || fail "jalv does not run /usr/lib/lv2/Kalvoren.lv2 with its Level control"

[[ $(/usr/bin/kalvoren-render --version) == "kalvoren-render ${version%-*}" ]] || fail "kalvoren-render --version"
/usr/bin/kalvoren-render --version

sox -n -r 48000 -b 24 "$scratch/tone.wav" synth 2 sine 440 gain -30
/usr/bin/kalvoren-render "$scratch/tone.wav" >"$scratch/render" 2>&1 || fail "kalvoren-render: $(cat "$scratch/render")"
grep -q '/usr/lib/vst/Kalvoren\.so' "$scratch/render" || fail "kalvoren-render did not host /usr/lib/vst/Kalvoren.so"
[[ -s "$scratch/tone-kalvoren.wav" ]] || fail "kalvoren-render wrote no output"
echo "kalvoren-render levelled a file through /usr/lib/vst/Kalvoren.so"

[[ $(/usr/bin/kalvoren-live --version) == "kalvoren-live ${version%-*}" ]] || fail "kalvoren-live --version"
# The installed program on a JACK server of its own (the dummy driver), headless, stopped by SIGTERM.
export JACK_DEFAULT_SERVER=kalvoren-package-$$
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$scratch/jackd" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 >/dev/null || fail "jackd did not start: $(cat "$scratch/jackd")"
HOME=$scratch /usr/bin/kalvoren-live --headless >"$scratch/live" 2>&1 &
live_pid=$!
for _ in $(seq 200); do
    jack_lsp 2>/dev/null | grep -qx Kalvoren:output_R && break
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -qx Kalvoren:sidechain_L || fail "kalvoren-live shows no JACK ports: $(cat "$scratch/live")"
kill -TERM "$live_pid"
wait "$live_pid" || fail "kalvoren-live did not stop cleanly: $(cat "$scratch/live")"
kill "$jackd_pid"
wait "$jackd_pid" || true
unset JACK_DEFAULT_SERVER
echo "$(head -n 1 "$scratch/live")"

# A CLAP host's scanner must list the installed plug-in (the check installs Qtractor when missing).
"$root/tests/clap/check-qtractor-scan.sh" /usr/lib/clap/Kalvoren.clap || fail "Qtractor's scanner does not list /usr/lib/clap/Kalvoren.clap"

for page in kalvoren-render kalvoren-leveler kalvoren-live; do
    [[ $(man -w "$page") == "/usr/share/man/man1/$page.1.gz" ]] || fail "man does not find $page(1)"
    warnings=$(LC_ALL=C MANWIDTH=250 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "$page(1) renders with warnings: $warnings"
done
"$root/tests/render/check-render-docs.sh" /usr/bin/kalvoren-render \
    /usr/share/man/man1/kalvoren-render.1.gz /usr/share/bash-completion/completions/kalvoren-render

step "Removing"
"${apt_get[@]}" purge kalvoren >/dev/null
installed && fail "kalvoren is still installed"
left=$(while read -r path; do [[ ! -e "$path" ]] || echo "$path"; done <"$scratch/new-paths")
[[ -z "$left" ]] || fail "left behind after removal: $left"
echo "removed; none of the $(wc -l <"$scratch/new-paths") files and folders it added is left"
