#!/usr/bin/env bash
# Builds the ACE fuzz targets with clang and libFuzzer in build/fuzz (the targets and the
# engine's sources come from the CMake lists: tests/fuzz/CMakeLists.txt, ace/CMakeLists.txt)
# and runs them side by side for SECONDS each (default 20). Exits non-zero when any target
# finds a crash, naming it.
set -euo pipefail
SECONDS_EACH="${1:-20}"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
OUT="$ROOT/build/fuzz"
CXX="${FUZZ_CXX:-clang++}"
JOBS="${JOBS:-$(nproc)}"
mkdir -p "$OUT"

cmake -S "$ROOT" -B "$OUT" -G Ninja -DTRELLIS_FUZZ=ON -DTRELLIS_WERROR=OFF -DCMAKE_BUILD_TYPE= \
      -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_CXX_FLAGS="-g -O1" >"$OUT/configure.log" 2>&1 ||
    { cat "$OUT/configure.log"; exit 1; }
mapfile -t listing <"$OUT/fuzz-targets.txt"
targets=()
for line in "${listing[@]}"; do targets+=("${line%% *}"); done
cmake --build "$OUT" -j "$JOBS" --target "${targets[@]}"

shared="$ROOT/../shared/ace-corpus"
declare -A pid
for line in "${listing[@]}"; do
  target="${line%% *}" exe="${line#* }"
  corpus="$OUT/corpus-$target"
  mkdir -p "$corpus"
  seeds=("$corpus")
  # The real archives are good seeds for the header walk; they are read, never copied.
  if [ "$target" = fuzz_ace_headers ] && [ -d "$shared" ]; then seeds+=("$shared"); fi
  echo "== $target for ${SECONDS_EACH}s"
  "$exe" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
      -max_len=70000 -print_final_stats=0 -artifact_prefix="$OUT/$target-" "${seeds[@]}" \
      >"$OUT/$target.log" 2>&1 &
  pid[$target]=$!
done

failed=()
for target in "${targets[@]}"; do
  if wait "${pid[$target]}"; then
    echo "$target: $(tail -1 "$OUT/$target.log")"
  else
    echo "!! $target failed; see $OUT/$target.log"
    tail -40 "$OUT/$target.log"
    failed+=("$target")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
