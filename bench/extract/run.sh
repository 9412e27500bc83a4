#!/usr/bin/env bash
# Installing a payload of real files (/usr/include and /usr/share/doc) onto a drive, against
# tar -xzf of the same files, in the same run: wall seconds and peak memory of each.
# BIG=1 adds one entry of 1 GiB (such entries are measured here, never in the test suite).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BENCH="${EXTRACT_BENCH:-$ROOT/build/release/bin/extract_bench}"
WORK="${EXTRACT_BENCH_DIR:-$ROOT/build/bench-extract}"
if [ ! -x "$BENCH" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j8 --target extract_bench >/dev/null
fi
mkdir -p "$WORK"
LIST="$WORK/files.txt"
# Regular files with names every drive takes (no backslash, colon or control characters).
(cd / && find usr/include usr/share/doc -type f 2>/dev/null | LC_ALL=C grep -v '[\\:*?"<>|[:cntrl:]]' | LC_ALL=C sort) > "$LIST"
if [ "${BIG:-0}" = 1 ]; then
  head -c $((1024 * 1024 * 1024)) /dev/zero | tr '\0' 'x' > "$WORK/big.bin"
  echo "${WORK#/}/big.bin" >> "$LIST"
fi
BYTES=$(cd / && tr '\n' '\0' < "$LIST" | xargs -0 stat -c %s | awk '{ s += $1 } END { print s }')
echo "files: $(wc -l < "$LIST"), $BYTES bytes ($(nproc) CPUs, $(uname -r))"

measure() {  # prints "seconds peak-KiB"
  /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >"$WORK/out.txt" 2>"$WORK/err.txt" || { cat "$WORK/err.txt" >&2; return 1; }
  cat "$WORK/time.txt"
}

[ -f "$WORK/setup.bin" ] || "$BENCH" pack "$LIST" "$WORK/setup.bin"
[ -f "$WORK/files.tgz" ] || tar -czf "$WORK/files.tgz" -C / -T "$LIST"
printf "%-30s %10s %10s\n" "step" "seconds" "peak KiB"
for round in 1 2; do
  rm -rf "$WORK/drive" "$WORK/drive-c" "$WORK/tar"
  sync
  read -r s m < <(measure "$BENCH" install "$WORK/setup.bin" "$WORK/drive")
  printf "%-30s %10s %10s\n" "install (round $round)" "$s" "$m"
  mkdir -p "$WORK/tar"
  sync
  read -r s m < <(measure tar -xzf "$WORK/files.tgz" -C "$WORK/tar")
  printf "%-30s %10s %10s\n" "tar -xzf (round $round)" "$s" "$m"
done
# An upgrade: the same payload over the copy of round 2, so every file is kept aside and the
# finished run lets the kept copies go.
read -r s m < <(measure "$BENCH" install "$WORK/setup.bin" "$WORK/drive")
printf "%-30s %10s %10s\n" "install over itself" "$s" "$m"
cmp -s "$WORK/drive/usr/include/stdio.h" /usr/include/stdio.h && echo "spot check: stdio.h installed whole"
rm -rf "$WORK/drive" "$WORK/drive-c" "$WORK/tar"
