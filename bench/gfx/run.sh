#!/bin/sh
# Painting and compositing benchmarks (release build).
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
bin="$here/build/release/bin/gfx_bench"
[ -x "$bin" ] || bin=$(find "$here/build/release" -name gfx_bench -type f | head -n 1)
TRELLIS_DISPLAY=headless "$bin" --benchmark_min_time=0.5 "$@"
