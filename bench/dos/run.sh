#!/bin/sh
# Control-program benchmarks (release build): path resolution, searches, file I/O, semaphores.
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
bin="$here/build/release/bin/dos_bench"
[ -x "$bin" ] || bin=$(find "$here/build/release" -name dos_bench -type f | head -n 1)
"$bin" --benchmark_min_time=0.5 "$@"
