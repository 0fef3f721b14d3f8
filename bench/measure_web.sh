#!/usr/bin/env bash
# The web page's figures: the size of the wasm and of the whole transfer (plain and gzipped, as a server
# that compresses would send it), and the time from opening the page to the game's first frame in headless
# Chromium on two cores (the median of RUNS runs of tests/web/smoke.mjs, each a fresh browser), with the
# animation frames per second the smoke test counts; then the browser's CPU for the game against a page
# that only clears its canvas, side by side on the same two cores (bench/measure_web_cpu.mjs, CPU_SECONDS
# seconds of each, CPU_ROUNDS rounds).
#   bench/measure_web.sh [WEB_FOLDER [RUNS]]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
web="$(cd "${1:-BUILD-web}" && pwd)"
runs="${2:-7}"

plain=0
zipped=0
for file in index.html pinclimb-page.js pinclimb.js pinclimb.wasm pinclimb.data manifest.webmanifest icon.png sw.js; do
    bytes=$(stat -c %s "$web/$file")
    gz=$(gzip -9c "$web/$file" | wc -c)
    printf '%-22s %9d bytes, %9d gzipped\n' "$file" "$bytes" "$gz"
    plain=$((plain + bytes))
    zipped=$((zipped + gz))
done
printf '%-22s %9d bytes, %9d gzipped\n' "page in all" "$plain" "$zipped"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
firsts=()
for ((i = 0; i < runs; ++i)); do
    log="$(taskset -c 0,1 node "$root/tests/web/smoke.mjs" "$web" "$out")" || {
        echo "$log" >&2
        exit 1
    }
    firsts+=("$(sed -n 's/^ok   first frame after \([0-9]*\) ms$/\1/p' <<<"$log")")
    fps="$(sed -n 's/^animation frames: \(.*\) per second$/\1/p' <<<"$log")"
    echo "run $((i + 1)): first frame after ${firsts[-1]} ms, $fps frames per second"
done
median="$(printf '%s\n' "${firsts[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
echo "first frame on two cores: median ${median} ms of $runs runs (slowest $(printf '%s\n' "${firsts[@]}" | sort -n | tail -1) ms)"
taskset -c 0,1 node "$root/bench/measure_web_cpu.mjs" "$web" "${CPU_SECONDS:-10}" "${CPU_ROUNDS:-3}"
