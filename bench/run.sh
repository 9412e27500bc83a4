#!/usr/bin/env bash
# Runs every benchmark area's run.sh against the release build; each prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
for s in bench/*/run.sh; do
  [ -x "$s" ] || continue
  echo "== $s"
  "$s"
done
