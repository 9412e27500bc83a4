#!/usr/bin/env bash
# The destination chooser's fill of 5,000 subdirectories, against the release build.
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=build/release/bench/dialogs_bench
[ -x "$exe" ] || { cmake --preset release >/dev/null && cmake --build --preset release -j8 --target dialogs_bench >/dev/null; }
TRELLIS_DISPLAY=headless "$exe" --benchmark_min_time=0.5
