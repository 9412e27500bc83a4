#!/usr/bin/env bash
# Decoding speed on binaries and on text, side by side with gzip -d in one run: 50 MB of
# /usr/lib and /usr/bin files and 50 MB of /usr/include, each packed file by file with
# `trellis-ace a` and as `tar | gzip -9`. TRELLIS_ACE_BEFORE names an older trellis-ace
# to run beside the current one (it packs and decodes its own archives).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
ACE="${TRELLIS_ACE:-$ROOT/build/release/bin/trellis-ace}"
WORK="${ACE_BENCH_DIR:-$ROOT/build/bench-ace-decode}"
if [ ! -x "$ACE" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j6 --target trellis-ace >/dev/null
fi
mkdir -p "$WORK"

# Copies sorted files from the folders until 50 MB are reached.
gather() {
  local dest="$1"; shift
  [ -d "$dest" ] && return
  mkdir -p "$dest"
  local total=0 n=0
  while IFS= read -r f; do
    local s; s=$(stat -c %s "$f")
    [ $((total + s)) -gt $((50 * 1024 * 1024)) ] && continue
    cp "$f" "$dest/$(printf %05d $n)-$(basename "$f")"
    total=$((total + s)); n=$((n + 1))
  done < <(find "$@" -type f -size -8M 2>/dev/null | LC_ALL=C sort)
}
gather "$WORK/binaries" /usr/lib /usr/bin
gather "$WORK/text" /usr/include

best() {  # the fastest of five runs, in seconds
  local b=999
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f "%e" -o "$WORK/t" "$@" >/dev/null 2>&1
    b=$(awk -v a="$(cat "$WORK/t")" -v c="$b" 'BEGIN { print (a < c) ? a : c }')
  done
  echo "$b"
}

printf "%-10s %-22s %10s %12s\n" "data" "decoder" "seconds" "archive bytes"
for set in binaries text; do
  tar -C "$WORK" -cf - "$set" | gzip -9 > "$WORK/$set.tar.gz"
  printf "%-10s %-22s %10s %12s\n" "$set" "gzip -d" "$(best sh -c "gzip -dc '$WORK/$set.tar.gz'")" \
    "$(stat -c %s "$WORK/$set.tar.gz")"
  for tool in ${TRELLIS_ACE_BEFORE:+before} now; do
    exe="$ACE"; [ "$tool" = before ] && exe="$TRELLIS_ACE_BEFORE"
    rm -f "$WORK/$set-$tool.ace"
    (cd "$WORK" && "$exe" a -q "$set-$tool.ace" "$set")
    printf "%-10s %-22s %10s %12s\n" "$set" "trellis-ace t ($tool)" "$(best "$exe" t -q "$WORK/$set-$tool.ace")" \
      "$(stat -c %s "$WORK/$set-$tool.ace")"
  done
done
