#!/usr/bin/env bash
# Measures the running game under Xvfb (Mesa's software renderer): CPU share of one core over a stretch of
# play, peak resident memory, and the time from start until its window exists; the same for an empty SDL2 +
# OpenGL window as the baseline. Usage: bench/measure_game.sh [BUILD] [seconds]
set -euo pipefail
build=$(realpath "${1:-BUILD}")
seconds=${2:-20}
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display

# Prints: seconds to window, CPU share of one core after the first 5 s, peak resident kB.
measure() {
    local name=$1
    shift
    local start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    until xdotool search --name "$name" >/dev/null 2>&1; do sleep 0.002; done
    local shown=$(date +%s.%N)
    sleep 5
    local t1=$(awk '{print $14 + $15}' /proc/$pid/stat)
    sleep "$seconds"
    local t2=$(awk '{print $14 + $15}' /proc/$pid/stat)
    local hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
    kill -TERM $pid
    wait $pid || true
    local ticks=$(getconf CLK_TCK)
    echo "$(echo "$shown - $start" | bc -l) $(echo "($t2 - $t1) / $ticks / $seconds" | bc -l) $hwm"
}

mkdir -p "$work/data/textures"
cp "$build/pinball" "$work/"
cp "$build/data/textures/speeder.png" "$work/data/textures/"
# A first run writes the settings files; the measured run reads them, as every later start does.
(cd "$work" && timeout 5 ./pinball >/dev/null 2>&1 & sleep 3; pkill -TERM -f "$work/pinball" || true; wait) || true

read -r game_show game_cpu game_rss < <(cd "$work" && measure pinball ./pinball)
read -r base_show base_cpu base_rss < <(measure empty "$build/empty_window")
printf 'game:     window after %.3f s, cpu %.3f of a core, peak %d kB\n' "$game_show" "$game_cpu" "$game_rss"
printf 'baseline: window after %.3f s, cpu %.3f of a core, peak %d kB\n' "$base_show" "$base_cpu" "$base_rss"
printf 'game peak above baseline: %d kB\n' $((game_rss - base_rss))
