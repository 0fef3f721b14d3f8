#!/usr/bin/env bash
# The balance figures of every shipped table (data/tables/*.toml), as docs/tables.md gives them: each table
# is played by pinclimb-sim's built-in player for GAMES whole games from a fixed SEED, and the simulator's
# report (--report) is kept as <OUT>/<name>.json and summed up on the terminal:
#   scores      mean, 10th, 50th and 90th percentile of the games' scores
#   balls       where the balls were lost (per drain) and what they touched last
#   elements    hits per object and wall and the share of games each was hit in; never_hit: objects no game
#               hit
#   stuck       balls that for 10 s neither scored nor moved farther than two radii (each ended as lost)
#   sections    time in the lower and upper part, gate openings and upper visits per game, how visits ended
# It needs a pinclimb-sim with --report; without one it says so and stops (there is no other source of these
# figures). The summary is printed by python3. 1,000 games take minutes: run it by hand, not from make test.
#
# Usage: bench/balance_tables.sh [-g GAMES] [-s SEED] [-o OUT] [BUILD]
#   BUILD     the build folder with pinclimb-sim (default BUILD)
#   -g GAMES  games per table (default 1000)
#   -s SEED   the seed of every run (default 1)
#   -o OUT    folder for the reports (default: a new temporary folder, printed at the end)
set -euo pipefail

games=1000
seed=1
out=""
while getopts "g:s:o:" option; do
    case "$option" in
    g) games="$OPTARG" ;;
    s) seed="$OPTARG" ;;
    o) out="$OPTARG" ;;
    *) echo "usage: $0 [-g GAMES] [-s SEED] [-o OUT] [BUILD]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build="${1:-BUILD}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
sim="$build/pinclimb-sim"

if [[ ! -x "$sim" ]]; then
    echo "balance_tables: no $sim; build it first (cmake --build $build --target pinclimb-sim)" >&2
    exit 1
fi
help="$("$sim" --help)"
if [[ "$help" != *--report* ]]; then
    echo "balance_tables: $sim has no --report; the figures come from the report only" >&2
    exit 1
fi
if [[ -z "$out" ]]; then
    out="$(mktemp -d /tmp/balance_tables.XXXXXX)"
fi
mkdir -p "$out"

for table in "$source_dir"/data/tables/*.toml; do
    name="$(basename "$table" .toml)"
    command=("$sim" --table "$table" --autoplay --games "$games" --seed "$seed" --report "$out/$name.json")
    echo "== $name: pinclimb-sim --table data/tables/$name.toml --autoplay --games $games --seed $seed --report -"
    "${command[@]}" --json /dev/null
    python3 - "$out/$name.json" <<'PYTHON'
import json
import sys

with open(sys.argv[1]) as file:
    report = json.load(file)
print(f"table {report['table']}: {report['games']} games, seed {report['seed']}")
scores = report["scores"]
print(f"scores: mean {scores['mean']}, p10 {scores['p10']}, p50 {scores['p50']}, p90 {scores['p90']}")
seconds = report["game_seconds"]
print(f"game seconds: mean {seconds['mean']}, p10 {seconds['p10']}, p50 {seconds['p50']}, p90 {seconds['p90']}")
for key in ("balls", "sections"):
    print(f"{key}: {json.dumps(report[key], separators=(',', ':'))}")
print("elements:")
for element in report["elements"]:
    print("  " + json.dumps(element, separators=(",", ":")))
print(f"never_hit: {json.dumps(report['never_hit'])}")
print(f"stuck: {len(report['stuck'])} event(s)")
for event in report["stuck"]:
    print("  " + json.dumps(event, separators=(",", ":")))
PYTHON
done
echo "reports in $out"
