#!/bin/sh
# Window manager benchmarks (release build): cross-thread send round trips, window churn,
# painting many overlapping children, region arithmetic, what waiting threads cost.
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
bin="$here/build/release/bin/pm_bench"
[ -x "$bin" ] || bin=$(find "$here/build/release" -name pm_bench -type f | head -n 1)
TRELLIS_DISPLAY=headless "$bin" --benchmark_min_time=0.5 "$@"
