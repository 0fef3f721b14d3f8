#!/usr/bin/env bash
# Measures pinclimb-sim's report runs on the built-in table: games per second with --report on one process
# and on two (--jobs 1, --jobs 2), and what the report's bookkeeping costs against the same number of plain
# --autoplay games. The report plays each game from a fresh start with its own seed, so its games are not
# the plain run's: the cost is compared per update (the updates of every game, from each run's --json).
# Wall-clock times of whole runs; on a shared machine they move with the load, so run it on a quiet one.
# Usage: bench/measure_report.sh [BUILD] [games] [copy of the report]
#
# With --scaling it measures instead how --jobs uses the cores: for each shipped table (the built-in classic
# and spire) and each number of games (300 and 1,000 by default), the games per second of --report on one
# process and on N (default: the machine's cores), their ratio against the goal of 0.85 N, and that the
# reports are the same byte for byte; given a second build (BASELINE, e.g. main's), its --jobs N (and, with
# -1, its --jobs 1) side by side, and whether its reports are the same as this build's. With -r R every run
# is made R times and the fastest counts, which on a shared machine is the one the others disturbed least.
# It also gives the bound the games' own lengths set (from the --json games list): the ratio a perfect
# machine would reach handing the games out in their order to the first free process, the time of a game
# taken as its updates.
# Usage: bench/measure_report.sh --scaling [-n N] [-g "300 1000"] [-r R] [-b BASELINE] [-1] [BUILD]
set -euo pipefail

if [ "${1:-}" = --scaling ]; then
    shift
    jobs=$(nproc)
    counts="300 1000"
    baseline=""
    baseline_one=""
    repeats=1
    while getopts "n:g:r:b:1" option; do
        case "$option" in
        n) jobs="$OPTARG" ;;
        g) counts="$OPTARG" ;;
        r) repeats="$OPTARG" ;;
        b) baseline=$(realpath "$OPTARG") ;;
        1) baseline_one=1 ;;
        *) echo "usage: $0 --scaling [-n N] [-g \"300 1000\"] [-r R] [-b BASELINE] [-1] [BUILD]" >&2; exit 2 ;;
        esac
    done
    shift $((OPTIND - 1))
    build=$(realpath "${1:-BUILD}")
    source_dir=$(cd "$(dirname "$0")/.." && pwd)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Prints the wall-clock seconds of the fastest of R report runs: SIM GAMES JOBS OUT [table arguments].
    timed() {
        local sim=$1 games=$2 n=$3 out=$4 TIMEFORMAT='%R' seconds best="" i
        shift 4
        for ((i = 0; i < repeats; ++i)); do
            # A run that fails (a table the build cannot read) would give a rate from no games at all.
            if ! seconds=$({ time "$sim" "$@" --autoplay --games "$games" --seed 1 --jobs "$n" --report "$out" 2>"$work/err"; } 2>&1); then
                echo "$sim failed:" >&2
                cat "$work/err" >&2
                exit 1
            fi
            best=$(awk -v a="$seconds" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
        done
        echo "$best"
    }
    echo "machine: $(nproc) cores; N = $jobs; goal: --jobs N at least $(awk -v n="$jobs" 'BEGIN { print 0.85 * n }') times --jobs 1"
    for table in classic spire; do
        args=()
        base_args=()
        if [ "$table" != classic ]; then
            args=(--table "$source_dir/data/tables/$table.toml")
            # The baseline plays its own copy of the table: an older build may not read this tree's format.
            base_args=(--table "$source_dir/data/tables/$table.toml")
            [ -z "$baseline" ] || [ ! -f "$baseline/data/tables/$table.toml" ] ||
                base_args=(--table "$baseline/data/tables/$table.toml")
        fi
        for games in $counts; do
            echo "load average before $table $games: $(cut -d' ' -f1-3 /proc/loadavg)"
            "$build/pinclimb-sim" "${args[@]}" --autoplay --games "$games" --seed 1 --jobs "$jobs" \
                --report /dev/null --json "$work/state.json" 2>/dev/null
            jq '[.games[].updates]' "$work/state.json" | python3 -c '
import heapq, json, sys
n = int(sys.argv[1])
games = json.load(sys.stdin)
ends = [0] * n
for updates in games:
    heapq.heappush(ends, heapq.heappop(ends) + updates)
print("bound from the games'"'"' lengths: %.2f times (%.2f N); the longest game %.1f %% of all updates" %
      (sum(games) / max(ends), sum(games) / max(ends) / n, 100 * max(games) / sum(games)))' "$jobs"
            one=$(timed "$build/pinclimb-sim" "$games" 1 "$work/one.json" "${args[@]}")
            many=$(timed "$build/pinclimb-sim" "$games" "$jobs" "$work/many.json" "${args[@]}")
            same=same
            cmp -s "$work/one.json" "$work/many.json" || same=DIFFERENT
            awk -v t="$table" -v g="$games" -v n="$jobs" -v o="$one" -v m="$many" -v s="$same" 'BEGIN {
                r = o / m
                printf "%-8s %5d games: --jobs 1 %7.2f games/s, --jobs %d %7.2f games/s: %5.2f times (%.2f N), %s; reports %s\n",
                    t, g, g / o, n, g / m, r, r / n, (r >= 0.85 * n ? "goal met" : "goal missed"), s
            }'
            if [ -n "$baseline" ]; then
                base_one=""
                [ -z "$baseline_one" ] || base_one=$(timed "$baseline/pinclimb-sim" "$games" 1 "$work/base-one.json" "${base_args[@]}")
                base_many=$(timed "$baseline/pinclimb-sim" "$games" "$jobs" "$work/base-many.json" "${base_args[@]}")
                base_same=same
                cmp -s "$work/one.json" "$work/base-many.json" || base_same=DIFFERENT
                awk -v t="$table" -v g="$games" -v n="$jobs" -v o="${base_one:-$one}" -v m="$base_many" \
                    -v own="${base_one:+its own}" -v s="$base_same" 'BEGIN {
                    printf "%-8s %5d games, baseline: --jobs %d %7.2f games/s: %5.2f times %s --jobs 1 (%.2f N); report %s as this build'"'"'s\n",
                        t, g, n, g / m, o / m, (own == "" ? "this build'"'"'s" : own), o / m / n, s
                }'
            fi
        done
    done
    echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi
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
