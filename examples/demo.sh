#!/usr/bin/env bash
# `make demo`: shows what Trellis builds. With a display, the control gallery opens in a real
# window (close it to end). Without one, the programs run headless and leave screenshots, and
# an archive of the sources goes through the ACE tool and back.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
out=build/demo
mkdir -p "$out"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${TRELLIS_DISPLAY:-sdl}" != headless ]; then
  echo "Opening the control gallery; close its window to end."
  "$bin/trellis-gallery"
  exit 0
fi

export TRELLIS_DISPLAY=headless
"$bin/trellis-gallery" --screenshot "$out/gallery.png"
"$bin/trellis-toolkit-demo" --screenshot "$out/toolkit-demo.png"
echo "No display: screenshots in $out/gallery.png and $out/toolkit-demo.png"

rm -rf "$out/extracted" "$out/sources.ace"
"$bin/trellis-ace" a -q "$out/sources.ace" ace toolkit/platform/dos
"$bin/trellis-ace" l "$out/sources.ace" | tail -n 3
"$bin/trellis-ace" t -q "$out/sources.ace"
"$bin/trellis-ace" x -q "$out/sources.ace" -d "$out/extracted"
diff -r ace "$out/extracted/ace"
diff -r toolkit/platform/dos "$out/extracted/toolkit/platform/dos"
echo "Archive round trip: $out/sources.ace extracts to the same files."
