#!/usr/bin/env bash
# trellis-pack against a self-extracting archive's usual payload, `tar | gzip -9`, on about
# 200 MB of real files: time, peak memory and size, side by side. The files are copies of
# /usr/include, /usr/lib/python3.11 and /usr/share/fonts, less the names an installer cannot
# carry (those differing only in letter case, or holding : \ * ? " < > |).
# The packages are the top folders of the copy (usr/include, usr/lib, usr/share).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PACK="${TRELLIS_PACK:-$ROOT/build/release/bin/trellis-pack}"
WORK="${PACK_BENCH_DIR:-$ROOT/build/bench-pack}"
if [ ! -x "$PACK" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j8 --target trellis-pack >/dev/null
fi
DATA="$WORK/data"
LIMIT=210000000
if [ ! -d "$DATA" ]; then
  mkdir -p "$DATA.new"
  # Files in name order until 210 MB are reached (about 200 MB stay once the names are sifted); links are copied as what they point to.
  find /usr/include /usr/lib/python3.11 /usr/share/fonts -type f -printf '%s %p\n' 2>/dev/null | sort -k2 |
    awk -v limit="$LIMIT" '{ if (total >= limit) exit; total += $1; sub(/^[0-9]+ /, ""); print }' |
    while IFS= read -r f; do cp --parents -L "$f" "$DATA.new/" 2>/dev/null || true; done
  # Of names that differ only in case the first stays; names no drive takes go.
  (cd "$DATA.new" && find . -depth -name '*[:\\*?"<>|]*' -exec rm -rf {} + &&
     find . | sort | awk '{ l = tolower($0); if (l in seen) print; else seen[l] = 1 }' |
     while IFS= read -r p; do rm -rf "$p"; done)
  mv "$DATA.new" "$DATA"
fi
BYTES=$(du -sb --apparent-size "$DATA" | cut -f1)
FILES=$(find "$DATA" -type f | wc -l)

# The same files as one installer package, and as one package per folder (packed in parallel).
mkdir -p "$WORK/pages"
echo "say 'benchmark'" >"$WORK/pages/page1.cmd"
printf 'X' >"$WORK/stub"
head='[installer]
application = "Bench"
version = "1.0"
title = "Bench Setup"
default_path = '"'"'C:\BENCH'"'"'
scripts = "pages"
'
{ echo "$head"; printf '[[package]]\ndescription = "All"\nfiles = "data"\n'; } >"$WORK/one.toml"
{ echo "$head"; for d in "$DATA"/usr/*/ "$DATA"/usr/lib/*/; do
    [ "$d" = "$DATA/usr/lib/" ] && continue
    printf '[[package]]\ndescription = "%s"\nfiles = "%s"\n' "$(basename "$d")" "$d"
  done; } >"$WORK/each.toml"

measure() {  # command...; prints "seconds peak-KiB"
  /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/stderr.txt" || {
    cat "$WORK/stderr.txt" >&2
    return 1
  }
  cat "$WORK/time.txt"
}
row() {  # name "seconds peak" output-file
  local out ratio
  out=$(stat -c %s "$3")
  ratio=$(awk -v o="$out" -v s="$BYTES" 'BEGIN { printf "%.1f%%", 100 * o / s }')
  printf "%-34s %9s %12s %7s %10s\n" "$1" "${2% *}" "$out" "$ratio" "${2#* }"
}

printf "data: %s files, %s bytes in %s (%s CPUs, %s)\n" "$FILES" "$BYTES" "$DATA" "$(nproc)" "$(uname -r)"
printf "%-34s %9s %12s %7s %10s\n" "run" "seconds" "bytes" "ratio" "peak KiB"
row "trellis-pack, 1 package" "$(measure "$PACK" -q "$WORK/one.toml" -o "$WORK/one.exe" --stub "$WORK/stub")" "$WORK/one.exe"
row "trellis-pack, $(grep -c '^\[\[package' "$WORK/each.toml") packages" "$(measure "$PACK" -q "$WORK/each.toml" -o "$WORK/each.exe" --stub "$WORK/stub")" "$WORK/each.exe"
row "tar | gzip -9" "$(measure sh -c "tar -cf - -C '$DATA' . | gzip -9 >'$WORK/data.tar.gz'")" "$WORK/data.tar.gz"
row "tar | gzip -6" "$(measure sh -c "tar -cf - -C '$DATA' . | gzip -6 >'$WORK/data6.tar.gz'")" "$WORK/data6.tar.gz"
