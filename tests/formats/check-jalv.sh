#!/usr/bin/env bash
# Runs Kalvoren.lv2 in jalv (Debian's jalv) on a JACK server with the dummy driver, started
# and stopped here, with the Level control set on jalv's command line: a metronome plays into
# it and jack_rec records what it puts out, once with Level at its lowest and once at its
# highest. The louder setting must come out louder.
#   check-jalv.sh <Kalvoren.lv2 folder>
set -euo pipefail

# A sanitized build is loaded with the sanitizer's runtime preloaded into the host alone.
host=(env ${KALVOREN_HOST_PRELOAD:+LD_PRELOAD=$KALVOREN_HOST_PRELOAD})

bundle=$(realpath -e "${1:?usage: $0 <Kalvoren.lv2>}")
work=$(mktemp -d)
export JACK_DEFAULT_SERVER=kalvoren-jalv-$$
export LV2_PATH=$(dirname "$bundle")
pids=()

# The clients first and the server last: a server stopped with clients still on it leaves
# its name in JACK's registry of servers, which holds eight.
stop() {
    for pid in "${pids[@]:1}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]:1}"; do wait "$pid" 2>/dev/null || true; done
    kill "${pids[0]}" 2>/dev/null || true
    wait "${pids[0]}" 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT

jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)

for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break || sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { echo "FAILED: JACK's dummy server did not start: $(cat "$work/jackd.log")" >&2; exit 1; }

jack_metro -n metro -b 300 -f 1000 -A 0.3 -D 80 >/dev/null 2>&1 &
pids+=($!)

# Plays the metronome through Kalvoren with dbMain at $1 and records 3 s of its output; writes
# the recording's RMS level in dB to $work/kalvoren-$2.db.
record() {
    local level=$1 name=kalvoren-$2
    # jalv reads commands from its standard input, which a writer holds open until the end.
    mkfifo "$work/$name.in"
    sleep 600 >"$work/$name.in" &
    pids+=($!)
    "${host[@]}" jalv -x -n "$name" -c "dbMain=$level" urn:varne-audio:kalvoren <"$work/$name.in" >"$work/$name.log" 2>&1 &
    local jalv=$!
    pids+=($jalv)

    for _ in $(seq 200); do jack_lsp | grep -q "^$name:audio_out_1\$" && break || sleep 0.1; done
    jack_lsp | grep -q "^$name:audio_out_1\$" || { echo "FAILED: jalv did not start Kalvoren: $(cat "$work/$name.log")" >&2; exit 1; }
    local source
    source=$(jack_lsp | grep '^metro:' | head -n 1)
    jack_connect "$source" "$name:audio_in_1"
    jack_connect "$source" "$name:audio_in_2"

    # The first second lets the ride settle; the next three are measured.
    sleep 1
    jack_rec -f "$work/$name.wav" -d 3 -b 32 "$name:audio_out_1" >/dev/null 2>&1
    kill "$jalv" 2>/dev/null || true
    wait "$jalv" 2>/dev/null || true
    sox "$work/$name.wav" -n stat 2>&1 | awk '/^RMS +amplitude/ { if ($3 > 0) print 20 * log($3) / log(10); else print -999 }' >"$work/$name.db"
}

record -12 low
record 0 high
low=$(cat "$work/kalvoren-low.db")
high=$(cat "$work/kalvoren-high.db")
echo "jalv on JACK's dummy driver, metronome through Kalvoren: dbMain=-12 -> ${low} dB RMS, dbMain=0 -> ${high} dB RMS"
awk -v low="$low" -v high="$high" 'BEGIN { exit !(low > -200 && high - low > 3) }' ||
    { echo "FAILED: the Level control set on jalv's command line did not change the output as it should" >&2; exit 1; }
