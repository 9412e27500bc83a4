#!/usr/bin/env bash
# `make demo`: builds the demo installer (examples/demo-installer, a small word counter in three
# packages) with trellis-pack and runs it. The installer works on a throwaway drive C: in
# build/demo/drive/C, made afresh from examples/demo-installer/boot-drive on every run, so the
# user's own sandbox drive is never touched. With a display the installer opens in a window for a
# person to click through; without one a driver script clicks through every page and saves a
# screenshot of each in build/demo/. Then the demo shows what the installation did: the drive's
# new files, the install log's section, the CONFIG.SYS change and the desktop objects.
# Headless, the control gallery, the toolkit example and an archive round trip follow.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
out=build/demo
src=examples/demo-installer
mkdir -p "$out"
windowed=
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${TRELLIS_DISPLAY:-sdl}" != headless ]; then windowed=1; fi

install_demo() {
  if [ ! -x "$bin/trellis-setup" ]; then
    echo "trellis-setup is not built yet: the demo installer is left out."
    return 0
  fi
  "$bin/trellis-pack" "$src/tally.toml" -o "$out/tally-setup"
  local drive="$out/drive/C"
  rm -rf "$out/drive" "$out"/*.png "$out/click-through.txt"*
  mkdir -p "$drive/OS2/INSTALL"
  cp "$src/boot-drive/CONFIG.SYS" "$drive/"
  (cd "$drive" && find . -type f | sort) >"$out/drive-before.txt"
  export TRELLIS_DRIVES="C=$PWD/$drive" TRELLIS_BOOT_DRIVE=C
  local code=0
  if [ -n "$windowed" ]; then
    echo "Opening the demo installer in a window; click through it (drive C: is $drive)."
    TRELLIS_DISPLAY=sdl "$out/tally-setup" || code=$?
  else
    cp "$src/click-through.txt" "$out/"
    echo "No display: the driver clicks through every page (screenshots in $out/)."
    TRELLIS_DISPLAY=headless TRELLIS_DRIVER="$PWD/$out/click-through.txt" "$out/tally-setup" \
      2>"$out/installer.log" || code=$?
    ls "$out"/*.png 2>/dev/null | sed 's/^/  /'
    [ "$code" -eq 0 ] || tail -n 3 "$out/installer.log" | sed 's/^/  /'
  fi
  echo "The installer ended with exit code $code."
  echo
  echo "== New files on drive C: ($drive)"
  (cd "$drive" && find . -type f ! -name "*.lock" | sort) | comm -13 "$out/drive-before.txt" - | sed 's|^\./|  C:\\|; s|/|\\|g'
  local log="$drive/OS2/INSTALL/MVINST.LOG"
  if [ -f "$log" ]; then
    echo "== The install log's section (C:\\OS2\\INSTALL\\MVINST.LOG)"
    tr -d '\r' <"$log" | awk '/^\[/ { section = "" } { section = section "  " $0 "\n" } END { printf "%s", section }'
  fi
  if [ -f "$drive/CONFIG.NST" ]; then
    echo "== CONFIG.SYS, changed (- before, + after; the old file is kept as CONFIG.NST)"
    diff <(tr -d '\r\032' <"$drive/CONFIG.NST") <(tr -d '\r\032' <"$drive/CONFIG.SYS") | grep '^[<>]' |
      sed 's/^</  -/; s/^>/  +/' || true
  fi
  if [ -f "$drive/OS2/WPOBJECTS.DAT" ]; then
    echo "== Desktop objects (class, title, where, object id)"
    tail -n +2 "$drive/OS2/WPOBJECTS.DAT" | awk -F '\t' '{ printf "  %-10s %-18s %-20s %s\n", $2, $3, $4, $5 }'
  fi
}

install_demo
if [ -n "$windowed" ]; then
  echo
  echo "The control gallery: $bin/trellis-gallery"
  exit 0
fi

echo
export TRELLIS_DISPLAY=headless
"$bin/trellis-gallery" --screenshot "$out/gallery.png"
"$bin/trellis-toolkit-demo" --screenshot "$out/toolkit-demo.png"
echo "The gallery and the toolkit example: $out/gallery.png and $out/toolkit-demo.png"
rm -rf "$out/extracted" "$out/sources.ace"
"$bin/trellis-ace" a -q "$out/sources.ace" ace toolkit/platform/dos
"$bin/trellis-ace" l "$out/sources.ace" | tail -n 3
"$bin/trellis-ace" t -q "$out/sources.ace"
"$bin/trellis-ace" x -q "$out/sources.ace" -d "$out/extracted"
diff -r ace "$out/extracted/ace"
diff -r toolkit/platform/dos "$out/extracted/toolkit/platform/dos"
echo "Archive round trip: $out/sources.ace extracts to the same files."
