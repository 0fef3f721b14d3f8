#!/usr/bin/env bash
# Measures what sound costs the running game: the game under Xvfb with [sound] enabled=1 and with enabled=0,
# in alternating rounds within one run, the right arrow pressed and released every half second so that the
# bats swing and the ball hits things. The machine has no sound card, so the sound goes through SDL's disk
# driver into /dev/null: SDL_mixer mixes every buffer as for a real device. Prints, for each setting, the
# mean CPU share of one core after the first 5 s and the mean peak resident memory, then the differences.
# Usage: bench/measure_sound.sh [BUILD] [seconds] [rounds]
set -euo pipefail
build=$(realpath "${1:-BUILD}")
seconds=${2:-20}
rounds=${3:-2}
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

for setting in on off; do
    mkdir -p "$work/$setting/data/textures"
    cp "$build/pinclimb" "$work/$setting/"
    cp "$build/data/textures/speeder.png" "$work/$setting/data/textures/"
    enabled=$([ "$setting" = on ] && echo 1 || echo 0)
    printf '[sound]\nenabled=%s\nvolume=80\n' "$enabled" >"$work/$setting/data/system.ini"
done

# CPU ticks of the process's SDL audio threads (none with sound off).
audio_ticks() {
    local total=0 task
    for task in /proc/$1/task/*; do
        if grep -q '^SDLAudio' "$task/comm" 2>/dev/null; then
            total=$((total + $(awk '{print $14 + $15}' "$task/stat")))
        fi
    done
    echo $total
}

# Prints: CPU share of one core after the first 5 s, the audio thread's share, peak resident kB.
measure() {
    local dir=$1
    (cd "$dir" && exec ./pinclimb) >/dev/null 2>&1 &
    local pid=$!
    until xdotool search --pid $pid >/dev/null 2>&1; do sleep 0.01; done
    local window=$(xdotool search --pid $pid | head -1)
    (
        while kill -0 $pid 2>/dev/null; do
            xdotool keydown --window "$window" Right 2>/dev/null || true
            sleep 0.25
            xdotool keyup --window "$window" Right 2>/dev/null || true
            sleep 0.25
        done
    ) &
    local keys=$!
    sleep 5
    local t1=$(awk '{print $14 + $15}' /proc/$pid/stat) a1=$(audio_ticks $pid)
    sleep "$seconds"
    local t2=$(awk '{print $14 + $15}' /proc/$pid/stat) a2=$(audio_ticks $pid)
    local hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
    kill -TERM $pid
    wait $pid || true
    wait $keys 2>/dev/null || true
    local ticks=$(getconf CLK_TCK)
    echo "$(echo "($t2 - $t1) / $ticks / $seconds" | bc -l) $(echo "($a2 - $a1) / $ticks / $seconds" | bc -l) $hwm"
}

declare -A cpu=([on]=0 [off]=0) audio=([on]=0 [off]=0) rss=([on]=0 [off]=0)
for ((r = 1; r <= rounds; ++r)); do
    for setting in on off; do
        read -r c a m < <(measure "$work/$setting")
        printf 'round %d sound %-3s: cpu %.3f of a core (audio thread %.4f), peak %d kB\n' "$r" "$setting" "$c" "$a" "$m"
        cpu[$setting]=$(echo "${cpu[$setting]} + $c" | bc -l)
        audio[$setting]=$(echo "${audio[$setting]} + $a" | bc -l)
        rss[$setting]=$((${rss[$setting]} + m))
    done
done
grep -h 'sound:' "$work/on/log.txt" | sed 's/^\[[^]]*\] /sound on log: /'
on_cpu=$(echo "${cpu[on]} / $rounds" | bc -l)
off_cpu=$(echo "${cpu[off]} / $rounds" | bc -l)
printf 'sound on:  cpu %.3f of a core (audio thread %.4f), peak %d kB\n' "$on_cpu" \
    "$(echo "${audio[on]} / $rounds" | bc -l)" $((${rss[on]} / rounds))
printf 'sound off: cpu %.3f of a core, peak %d kB\n' "$off_cpu" $((${rss[off]} / rounds))
printf 'sound adds: cpu %.3f of a core, peak %d kB\n' "$(echo "$on_cpu - $off_cpu" | bc -l)" \
    $(((${rss[on]} - ${rss[off]}) / rounds))
