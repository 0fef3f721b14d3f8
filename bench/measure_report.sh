#!/usr/bin/env bash
# Measures pinclimb-sim's report runs on the built-in table: games per second with --report on one process
# and on two (--jobs 1, --jobs 2), and what the report's bookkeeping costs against the same number of plain
# --autoplay games. The report plays each game from a fresh start with its own seed, so its games are not
# the plain run's: the cost is compared per update (the updates of every game, from each run's --json).
# Wall-clock times of whole runs; on a shared machine they move with the load, so run it on a quiet one.
# Usage: bench/measure_report.sh [BUILD] [games] [copy of the report]
set -euo pipefail
build=$(realpath "${1:-BUILD}")
games=${2:-1000}
keep=${3:-}
sim=$build/pinclimb-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the simulator with the arguments given; prints the wall-clock seconds it took, the CPU seconds it
# and its game processes used, and the updates its games played.
run() {
    local TIMEFORMAT='%R %U %S' times
    times=$({ time "$sim" --autoplay --games "$games" --seed 1 --json "$work/state.json" "$@" 2>"$work/err"; } 2>&1)
    read -r real user sys <<<"$times"
    echo "$real $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $(jq '[.games[].updates] | add' "$work/state.json")"
}

read -r plain_s plain_c plain_u < <(run)
read -r one_s one_c one_u < <(run --report "$work/report.json" --jobs 1)
read -r two_s two_c two_u < <(run --report "$work/report2.json" --jobs 2)
cmp -s "$work/report.json" "$work/report2.json" || echo "warning: --jobs 2 gave another report than --jobs 1"
[ -z "$keep" ] || cp "$work/report.json" "$keep"

awk -v g="$games" -v ps="$plain_s" -v pc="$plain_c" -v pu="$plain_u" -v os="$one_s" -v oc="$one_c" \
    -v ou="$one_u" -v ts="$two_s" -v tc="$two_c" -v cores="$(nproc)" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
    printf "machine: %d cores, load average %s at the end\n", cores, load
    printf "plain --autoplay:   %6.1f s wall  %6.1f s CPU  %7.2f games/s  %6.2f CPU us/update (%d updates)\n",
        ps, pc, g / ps, pc * 1e6 / pu, pu
    printf "--report --jobs 1:  %6.1f s wall  %6.1f s CPU  %7.2f games/s  %6.2f CPU us/update (%d updates)\n",
        os, oc, g / os, oc * 1e6 / ou, ou
    printf "--report --jobs 2:  %6.1f s wall  %6.1f s CPU  %7.2f games/s  (%.2f times --jobs 1)\n",
        ts, tc, g / ts, os / ts
    printf "report bookkeeping: %+.1f %% CPU per update against plain games\n", ((oc / ou) / (pc / pu) - 1) * 100
}'
