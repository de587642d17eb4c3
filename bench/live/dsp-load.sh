#!/usr/bin/env bash
# JACK's own DSP load figures for kalvoren-live at the usual periods: for each period a JACK
# server on the dummy driver (48 kHz, no sound card), jack_simple_client's tone into all four
# of Kalvoren's inputs and its outputs to the system ports, then jack_cpu_load's readings,
# first without Kalvoren in the graph and then with it (medians of the once-a-second readings),
# and the xruns the server reported during each.
#   bench/live/dsp-load.sh [KALVOREN_LIVE]
# KALVOREN_LIVE: the program to measure (default: the release build, built when missing).
# KALVOREN_BENCH_SECONDS (10): how long each reading lasts.
# KALVOREN_BENCH_PERIODS ("64 256 1024"): the periods, in frames.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
live=${1:-$root/build/release/Kalvoren_artefacts/Release/Standalone/kalvoren-live}
seconds=${KALVOREN_BENCH_SECONDS:-10}
periods=${KALVOREN_BENCH_PERIODS:-64 256 1024}

if [[ ! -x "$live" ]]; then
    "$root/scripts/build.sh" release Kalvoren_Standalone
fi

work=$(mktemp -d)
clients=() servers=()
# The clients first and the servers last: a server stopped with clients still on it leaves its
# name in JACK's registry of servers, which holds eight.
cleanup() {
    for pid in "${clients[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${clients[@]}"; do wait "$pid" 2>/dev/null || true; done
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The median of jack_cpu_load's once-a-second readings over $seconds, skipping the first: on a
# machine shared with other work the median is least swayed by moments when the graph was preempted.
read_load() {
    timeout "$((seconds + 2))" jack_cpu_load 2>/dev/null | awk '/DSP load/ { n++; if (n > 1) print $NF }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2); else printf "n/a" }' || true
}

wait_for_server() {
    for _ in $(seq 100); do
        jack_lsp >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "the JACK server $JACK_DEFAULT_SERVER did not start" >&2
    return 1
}

wait_for_port() {
    for _ in $(seq 100); do
        jack_lsp 2>/dev/null | grep -qx "$1" && return 0
        sleep 0.1
    done
    echo "no port $1 appeared" >&2
    return 1
}

printf '%8s %12s %14s %14s %10s %15s\n' frames "period ms" "load without %" "load with %" "Kalvoren %" "xruns w/o / w"
for period in $periods; do
    export JACK_DEFAULT_SERVER=kalvoren-bench-$$-$period
    jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p "$period" >"$work/jackd-$period.log" 2>&1 &
    jackd_pid=$!
    servers+=("$jackd_pid")
    wait_for_server

    jack_simple_client >/dev/null 2>&1 &
    client_pid=$!
    clients+=("$client_pid")
    wait_for_port jack_simple_client:output1
    without=$(read_load)
    xruns_without=$(grep -ci xrun "$work/jackd-$period.log" || true)

    # A home of its own for each run, so no run restores the connections of the one before.
    mkdir "$work/home-$period"
    HOME="$work/home-$period" "$live" --headless >"$work/live-$period.log" 2>&1 &
    live_pid=$!
    clients+=("$live_pid")
    wait_for_port Kalvoren:output_R
    for input in input_L input_R sidechain_L sidechain_R; do jack_connect jack_simple_client:output1 "Kalvoren:$input"; done
    jack_connect Kalvoren:output_L system:playback_1
    jack_connect Kalvoren:output_R system:playback_2
    with=$(read_load)

    kill "$live_pid" "$client_pid"
    wait "$live_pid" "$client_pid" || true
    kill "$jackd_pid"
    wait "$jackd_pid" 2>/dev/null || true
    xruns=$(($(grep -ci xrun "$work/jackd-$period.log" || true) - xruns_without))
    printf '%8s %12.2f %14s %14s %10s %15s\n' "$period" "$(awk -v p="$period" 'BEGIN { print 1000 * p / 48000 }')" "$without" "$with" \
        "$(awk -v a="$with" -v b="$without" 'BEGIN { if (a == "n/a" || b == "n/a") print "n/a"; else printf "%.2f", a - b }')" "$xruns_without / $xruns"
done
echo "load: JACK's DSP load, the share of each period the whole graph took, without and with Kalvoren in it;"
echo "Kalvoren %: the difference; xruns: the server's xrun reports while each reading ran."
