#!/usr/bin/env bash
# Builds the ACE fuzz targets with clang and libFuzzer in build/fuzz and runs each one
# for SECONDS (default 20). Exits non-zero as soon as a target finds a crash.
set -euo pipefail
SECONDS_EACH="${1:-20}"
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
OUT="$ROOT/build/fuzz"
mkdir -p "$OUT"
CXX="${FUZZ_CXX:-clang++}"
FLAGS=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$ROOT")
SOURCES=(crc32 stream engine reader code_order decoder extract_core entry_name bit_writer huffman match_finder encoder writer)

# The engine is compiled once into objects shared by every target.
objs=()
for s in "${SOURCES[@]}"; do
  o="$OUT/$s.o"
  if [ ! -f "$o" ] || [ "$ROOT/ace/$s.cpp" -nt "$o" ] || [ -n "$(find "$ROOT/ace" -name '*.h' -newer "$o")" ]; then
    "$CXX" "${FLAGS[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" -c "$ROOT/ace/$s.cpp" -o "$o"
  fi
  objs+=("$o")
done

shared="$ROOT/../shared/ace-corpus"
status=0
for target in fuzz_ace_headers fuzz_ace_decoder fuzz_ace_roundtrip; do
  "$CXX" "${FLAGS[@]}" "$ROOT/tests/fuzz/$target.cpp" "${objs[@]}" -o "$OUT/$target"
  corpus="$OUT/corpus-$target"
  mkdir -p "$corpus"
  seeds=("$corpus")
  # The real archives are good seeds for the header walk; they are read, never copied.
  if [ "$target" = fuzz_ace_headers ] && [ -d "$shared" ]; then seeds+=("$shared"); fi
  echo "== $target for ${SECONDS_EACH}s"
  if ! "$OUT/$target" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
       -max_len=70000 -print_final_stats=0 -artifact_prefix="$OUT/$target-" "${seeds[@]}" \
       > "$OUT/$target.log" 2>&1; then
    echo "!! $target failed; see $OUT/$target.log"
    tail -40 "$OUT/$target.log"
    status=1
  else
    tail -1 "$OUT/$target.log"
  fi
done
exit $status
