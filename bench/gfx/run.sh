#!/bin/sh
# Painting and compositing benchmarks (release build): the graphics alone with visible
# regions as the window manager hands them over, and the same desktop through real windows.
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
for name in gfx_bench gfx_desktop_bench; do
  bin="$here/build/release/bin/$name"
  [ -x "$bin" ] || bin=$(find "$here/build/release" -name "$name" -type f | head -n 1)
  TRELLIS_DISPLAY=headless "$bin" --benchmark_min_time=0.5 "$@"
done
