#!/usr/bin/env bash
# Measures the balance panel's latency: from the end of a change to the shipped spire table to its balance
# results (300 games of the built-in player on all cores but one, after the change has rested half a
# second), through the studio's own balance run (bench/balance_latency.cpp), polled once a frame at 60
# frames a second as the studio's loop polls it. Prints the cores, the machine's load before and after (the
# machine may be shared), one line per change, the best, median and worst, and the longest time one frame
# spent in the balance run's Update. The goal is at most 3 s.
#
# Usage: bench/measure_balance.sh [-n CHANGES] [-t TABLE] [BUILD]
#   BUILD        the build folder (default BUILD) with balance_latency and pinclimb-sim
#   -n CHANGES   changes to time (default 10)
#   -t TABLE     the table file (default data/tables/spire.toml of the source folder)
set -euo pipefail
me=measure_balance
# shellcheck source=bench/lib.sh
source "$(dirname "$(realpath "$0")")/lib.sh"

changes=10
source_dir=$(realpath "$(dirname "$0")/..")
table=$source_dir/data/tables/spire.toml
while getopts "n:t:" option; do
    case $option in
    n) changes=$OPTARG ;;
    t) table=$OPTARG ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-BUILD}")
require_built "$build" balance_latency pinclimb-sim

print_machine before:
"$build/balance_latency" "$table" "$changes"
print_machine after:
