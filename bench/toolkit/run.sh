#!/usr/bin/env bash
# Benchmarks of the toolkit (layout, filling a container), against the release build.
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=build/release/bench/toolkit_bench
[ -x "$exe" ] || { cmake --preset release >/dev/null && cmake --build --preset release -j6 --target toolkit_bench >/dev/null; }
TRELLIS_DISPLAY=headless "$exe" --benchmark_min_time=0.5
exe=build/release/bench/container_bench
[ -x "$exe" ] || cmake --build --preset release -j6 --target container_bench >/dev/null
TRELLIS_DISPLAY=headless "$exe" --benchmark_min_time=0.5
