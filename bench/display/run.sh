#!/usr/bin/env bash
# The SDL window at rest and at its end, on an X server of its own (Xvfb): how often the
# toolkit demo's process wakes per second while nobody touches it (context switches of all its
# threads), and how long it takes from Alt+F4 on its only window to the host window being gone
# and to the process having ended (polled: a few milliseconds of resolution). Against the
# release build, or BENCH_EXE.
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=${BENCH_EXE:-build/release/bin/trellis-toolkit-demo}
[ -x "$exe" ] || { cmake --preset release >/dev/null && cmake --build --preset release -j8 --target trellis-toolkit-demo >/dev/null; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 1; }
rest=${BENCH_REST_SECONDS:-10}
runs=${BENCH_RUNS:-5}

n=150
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
while [ ! -e /tmp/.X11-unix/X$n ]; do sleep 0.05; done
export DISPLAY=:$n TRELLIS_DISPLAY=sdl

switches() {  # every thread's voluntary and involuntary context switches, summed
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}
now_ms() { date +%s%3N; }

printf '%-4s %14s %16s %16s\n' run "wakes/s rest" "close→gone ms" "close→exit ms"
for run in $(seq 1 "$runs"); do
    "$exe" >/dev/null 2>&1 &
    pid=$!
    win=$(xdotool search --sync --pid "$pid" | head -n 1)
    sleep 2  # first paints and the window's arrival settle
    a=$(switches "$pid")
    sleep "$rest"
    b=$(switches "$pid")
    xdotool windowfocus --sync "$win" >/dev/null 2>&1 || true
    sleep 0.3
    xdotool key alt+F4  # the clock starts once the keys are sent, not while xdotool starts
    t0=$(now_ms)
    while [ -e /proc/"$pid" ] && xdotool getwindowname "$win" >/dev/null 2>&1; do :; done
    t1=$(now_ms)
    wait "$pid" || true
    t2=$(now_ms)
    awk -v r="$run" -v w=$(((b - a))) -v s="$rest" -v g=$((t1 - t0)) -v e=$((t2 - t0)) \
        'BEGIN { printf "%-4s %14.1f %16d %16d\n", r, w / s, g, e }'
done
