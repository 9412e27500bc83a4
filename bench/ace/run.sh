#!/usr/bin/env bash
# ACE codec against gzip -9 and xz -6 on one reproducible corpus, side by side:
# encode time, size and peak memory; decode-and-check time against gzip -d.
# The corpus is a tar of /usr/include and /usr/share/doc with fixed order, owners and times.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
ACE="${TRELLIS_ACE:-$ROOT/build/release/bin/trellis-ace}"
WORK="${ACE_BENCH_DIR:-$ROOT/build/bench-ace}"
if [ ! -x "$ACE" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j6 --target trellis-ace >/dev/null
fi
mkdir -p "$WORK"
CORPUS="$WORK/corpus.tar"
if [ ! -f "$CORPUS" ]; then
  tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf "$CORPUS" \
      -C / usr/include usr/share/doc 2>/dev/null || true
fi
SIZE=$(stat -c %s "$CORPUS")
if [ "$SIZE" -lt $((50 * 1024 * 1024)) ]; then
  echo "corpus is only $SIZE bytes; the benchmark wants at least 50 MB" >&2
  exit 1
fi

# Runs a command, prints "seconds peak-KiB".
measure() {
  /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/stderr.txt" || {
    cat "$WORK/stderr.txt" >&2
    return 1
  }
  cat "$WORK/time.txt"
}

printf "corpus: %s, %d bytes (%s)\n" "$CORPUS" "$SIZE" "$(nproc) CPUs, $(uname -r)"
printf "%-28s %10s %12s %8s %10s\n" "step" "seconds" "bytes" "ratio" "peak KiB"
row() {  # name seconds peak-kib output-bytes
  local ratio
  ratio=$(awk -v o="$4" -v s="$SIZE" 'BEGIN { printf "%.2f%%", 100 * o / s }')
  printf "%-28s %10s %12s %8s %10s\n" "$1" "$2" "$4" "$ratio" "$3"
}

rm -f "$WORK/corpus.ace" "$WORK/corpus.tar.gz"
read -r s m < <(measure "$ACE" a -q "$WORK/corpus.ace" "$CORPUS")
row "trellis-ace a (-m1 -s)" "$s" "$m" "$(stat -c %s "$WORK/corpus.ace")"
read -r s m < <(measure sh -c "gzip -9 -c '$CORPUS' > '$WORK/corpus.tar.gz'")
row "gzip -9" "$s" "$m" "$(stat -c %s "$WORK/corpus.tar.gz")"
read -r s m < <(measure sh -c "xz -6 -T1 -c '$CORPUS' > '$WORK/corpus.tar.xz'")
row "xz -6" "$s" "$m" "$(stat -c %s "$WORK/corpus.tar.xz")"
read -r s m < <(measure "$ACE" t -q "$WORK/corpus.ace")
row "trellis-ace t (decode+CRC)" "$s" "$m" "$SIZE"
read -r s m < <(measure sh -c "gzip -d -c '$WORK/corpus.tar.gz' > /dev/null")
row "gzip -d" "$s" "$m" "$SIZE"
rm -f "$WORK/corpus.tar.xz"

# Decoding speed on binaries and on text beside gzip -d.
"$(dirname "$0")/decode.sh"
