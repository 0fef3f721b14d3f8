#!/usr/bin/env bash
# Measures the running game against an empty SDL2 + OpenGL window (bench/baseline/empty_window.cpp) under
# Xvfb with Mesa's software renderer, side by side, and against the same window drawing one point a frame
# (empty_window --one-point: a clear alone never starts llvmpipe's shader compiler, the first point does,
# and that start-up time and memory is the floor of any program that draws). The three programs take turns
# for several rounds (the order rotated every round) so that other load on the machine falls on all of
# them, and the script prints the minimum, median and maximum of each figure:
#   first frame  seconds from the exec until the X server saw the first frame drawn into the mapped window
#                (bench/baseline/window_watch.cpp: the map and damage events, no polling)
#   cpu          CPU time of all the program's threads over a stretch of play, divided by the measured
#                wall-clock length of that stretch (1.0 = one whole core)
#   peak         peak resident memory (VmHWM) at the end of the stretch, kB
# During the stretch both programs get the same input: the left and right mouse buttons (the flippers)
# pressed in turn, so the game is measured in play, not standing still.
# After the rounds, bench/measure_latency.sh measures the flipper's latency on the same X server: the time
# from a key press to the first frame in which the flipper has moved, min / median / p90 / max.
#
# Usage: bench/measure_game.sh [-r ROUNDS] [-t SECONDS] [-l PRESSES] [-s SETTINGS_DIR] [-e NAME=VALUE]...
#                              [-c OTHER_BUILD] [BUILD]
#   BUILD            the build folder (default BUILD) with pinclimb, empty_window, window_watch and
#                    flipper_latency
#   -r ROUNDS        rounds of game + empty window (default 5)
#   -t SECONDS       length of each measured stretch (default 20)
#   -l PRESSES       key presses of the latency measurement (default 40; 0 leaves it out)
#   -s SETTINGS_DIR  *.ini files copied into the game's settings folder before the measured runs, e.g. a
#                    system.ini that switches the sound off, to compare one setting against another
#   -e NAME=VALUE    an environment variable for the game only (repeatable), e.g. -e SDL_AUDIODRIVER=dummy
#   -c OTHER_BUILD   a second build of the game (the build before a change, say) measured in the same rounds
#                    and shown as "other", with the game's median differences to it
# The script starts its own Xvfb on a display the server picks as free (-displayfd) and ends only the
# processes it started, by their ids.
set -euo pipefail
me=measure_game
# shellcheck source=bench/lib.sh
source "$(dirname "$(realpath "$0")")/lib.sh"

rounds=5
seconds=20
presses=40
settings=""
game_env=()
other=""
while getopts "r:t:l:s:e:c:" option; do
    case $option in
    r) rounds=$OPTARG ;;
    t) seconds=$OPTARG ;;
    l) presses=$OPTARG ;;
    s) settings=$(realpath -m "$OPTARG") ;;
    e) game_env+=("$OPTARG") ;;
    c) other=$(realpath "$OPTARG") ;;
    *) sed -n '2,31p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
for number in "$rounds" "$seconds" "$presses"; do
    case $number in
    '' | *[!0-9]*) echo "measure_game: -r, -t and -l take a whole number, not \"$number\"" >&2; exit 2 ;;
    esac
done
build=$(realpath "${1:-BUILD}")
programs=(pinclimb empty_window window_watch)
[ "$presses" -gt 0 ] && programs+=(flipper_latency)
require_built "$build" "${programs[@]}"
if [ -n "$other" ] && [ ! -x "$other/pinclimb" ]; then
    echo "measure_game: $other/pinclimb is missing (build it first)" >&2
    exit 2
fi
if [ -n "$settings" ] && ! compgen -G "$settings/*.ini" >/dev/null; then
    echo "measure_game: no *.ini files in $settings" >&2
    exit 2
fi
settle=3 # seconds after the first frame before a stretch starts

work=$(mktemp -d)
trap cleanup_started EXIT
trap 'exit 130' INT TERM

start_xvfb 1024x768x24

mkdir -p "$work/data/textures"
cp "$build/pinclimb" "$work/"
cp "$build/data/textures/speeder.png" "$work/data/textures/"
# The other build runs from the same folder, so both read the same settings and texture.
[ -n "$other" ] && cp "$other/pinclimb" "$work/pinclimb-other"

# The flippers in turn for the whole stretch: one xdotool process, started once.
input_chain=(mousemove 400 300)
for ((i = 0; i < seconds + 2; i++)); do
    input_chain+=(mousedown 1 sleep 0.15 mouseup 1 sleep 0.35 mousedown 3 sleep 0.15 mouseup 3 sleep 0.35)
done

# Runs one program under window_watch. With "measure" it prints: first-frame seconds, cpu share, peak kB.
run() {
    local mode=$1 name=$2 folder=$3
    shift 3
    local pid mapped drawn
    coproc WATCH { cd "$folder" && exec "$build/window_watch" "$name" 30 "$@" 2>/dev/null; }
    local watch_pid=$WATCH_PID
    if ! read -r -t 40 pid mapped drawn <&"${WATCH[0]}" || [ "$drawn" = "-" ]; then
        echo "measure_game: no frame from $name" >&2
        if [ -n "${pid:-}" ]; then
            stop "$pid" "$watch_pid"
        else
            wait "$watch_pid" 2>/dev/null || true
        fi
        return 1
    fi
    if [ "$mode" = measure ]; then
        sleep "$settle"
        xdotool "${input_chain[@]}" >/dev/null 2>&1 &
        local driver=$!
        local w1 t1 w2 t2 hwm
        w1=$(date +%s.%N)
        t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
        sleep "$seconds"
        t2=$(awk '{print $14 + $15}' "/proc/$pid/stat")
        w2=$(date +%s.%N)
        hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
        kill "$driver" 2>/dev/null || true
        wait "$driver" 2>/dev/null || true
        awk -v d="$drawn" -v t1="$t1" -v t2="$t2" -v w1="$w1" -v w2="$w2" -v hz="$(getconf CLK_TCK)" \
            -v hwm="$hwm" 'BEGIN { printf "%s %.4f %d\n", d, (t2 - t1) / hz / (w2 - w1), hwm }'
    fi
    stop "$pid" "$watch_pid"
}

# Ends the program (TERM, then KILL after 10 s) and waits for its watcher. While the watcher runs, the
# program is not reaped yet, so its id still names it.
stop() {
    local pid=$1 watch_pid=$2 i
    if kill -0 "$watch_pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
    fi
    for ((i = 0; i < 100; i++)); do
        kill -0 "$watch_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$watch_pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$watch_pid" 2>/dev/null || true
}

# A first run writes the settings files; the measured runs read them, as every later start does.
run warmup pinball "$work" env "${game_env[@]}" ./pinclimb
[ -n "$other" ] && run warmup pinball "$work" env "${game_env[@]}" ./pinclimb-other
if [ -n "$settings" ]; then
    cp "$settings"/*.ini "$work/data/"
fi

: >"$work/game.txt"
: >"$work/other.txt"
: >"$work/empty.txt"
: >"$work/point.txt"
measure_one() {
    case $1 in
    game) run measure pinball "$work" env "${game_env[@]}" ./pinclimb >>"$work/game.txt" ;;
    empty) run measure empty "$work" "$build/empty_window" >>"$work/empty.txt" ;;
    point) run measure empty "$work" "$build/empty_window" --one-point >>"$work/point.txt" ;;
    other) run measure pinball "$work" env "${game_env[@]}" ./pinclimb-other >>"$work/other.txt" ;;
    esac
}
order=(game empty point)
[ -n "$other" ] && order+=(other)
for ((round = 1; round <= rounds; round++)); do
    for ((turn = 0; turn < ${#order[@]}; turn++)); do
        measure_one "${order[(round + turn) % ${#order[@]}]}"
    done
    echo "round $round of $rounds: game $(tail -n 1 "$work/game.txt"), empty $(tail -n 1 "$work/empty.txt")," \
        "one point $(tail -n 1 "$work/point.txt")${other:+, other $(tail -n 1 "$work/other.txt")}" >&2
done

# min / median / max of column $2 of file $1
stats() {
    sort -g -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s %s %s\n", v[1], m, v[NR] }'
}
report() {
    local label=$1 column=$2 format=$3
    read -r gmin gmed gmax < <(stats "$work/game.txt" "$column")
    read -r emin emed emax < <(stats "$work/empty.txt" "$column")
    read -r pmin pmed pmax < <(stats "$work/point.txt" "$column")
    printf "%-12s game $format / $format / $format   empty $format / $format / $format   one point $format / $format / $format\n" \
        "$label" "$gmin" "$gmed" "$gmax" "$emin" "$emed" "$emax" "$pmin" "$pmed" "$pmax"
    printf "%-12s median difference: game - empty $format, game - one point $format\n" "" \
        "$(awk -v a="$gmed" -v b="$emed" 'BEGIN { print a - b }')" "$(awk -v a="$gmed" -v b="$pmed" 'BEGIN { print a - b }')"
    if [ -n "$other" ]; then
        read -r omin omed omax < <(stats "$work/other.txt" "$column")
        printf "%-12s other $format / $format / $format   median difference: game - other $format, other - one point $format\n" "" \
            "$omin" "$omed" "$omax" "$(awk -v a="$gmed" -v b="$omed" 'BEGIN { print a - b }')" \
            "$(awk -v a="$omed" -v b="$pmed" 'BEGIN { print a - b }')"
    fi
}
echo "$rounds rounds of ${seconds} s, min / median / max (nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg))"
report "first frame" 1 "%.3f s"
report "cpu" 2 "%.3f"
report "peak" 3 "%.0f kB"
if [ "$presses" -gt 0 ]; then
    MEASURE_LATENCY_DISPLAY_GIVEN=1 "$(dirname "$(realpath "$0")")/measure_latency.sh" -n "$presses" "$build" 2>/dev/null ||
        echo "measure_game: the latency could not be measured (bench/measure_latency.sh alone says why)"
fi
