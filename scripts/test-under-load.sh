#!/usr/bin/env bash
# Runs the tests that show windows and menus (the sanitizer build in build/tests) several
# rounds in a row beside a CPU and I/O hog, as on a CI machine or a user's machine that is
# busy with builds. Each round reports passed or failed; the exit status is 1 if any failed.
#   test-under-load.sh [rounds]        (3 unless given)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-3}

"$root/scripts/install-packages.sh" stress-ng xvfb xauth xdotool

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stress-ng --cpu 4 --io 2 --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null || true; wait "$hog" 2>/dev/null || true' EXIT

failed=0
for ((round = 1; round <= rounds; ++round)); do
    log="$root/build/tests/under-load-$round.log"
    if xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir "$root/build/tests" -L OnScreen --timeout 300 --output-on-failure >"$log" 2>&1; then
        echo "round $round: $(grep -m1 'tests passed' "$log") (load $(cut -d' ' -f1 /proc/loadavg))"
    else
        echo "round $round: $(grep -m1 'tests passed' "$log" || echo 'failed'); see $log"
        grep -A1 -E '^\s*[0-9]+ - |\*\*\*Failed|Failed  ' "$log" | head -20 || true
        failed=1
    fi
done

exit "$failed"
