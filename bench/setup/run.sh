#!/usr/bin/env bash
# Start-up of the installer program to its first page, against the release build.
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=build/release/bench/setup_bench
[ -x "$exe" ] || { cmake --preset release >/dev/null && cmake --build --preset release -j8 --target setup_bench trellis-setup >/dev/null; }
"$exe"
