#!/usr/bin/env bash
# The Windows program at the screen scales players set (125 %, 150 %, 200 %): for each a Wine
# prefix of its own, copied from the one tools/test-windows.sh prepared, with the scale as
# LogPixels in HKCU\Control Panel\Desktop and a new wineserver, which reads it when it starts; the
# game's end-to-end case for that scale runs there. Called by tools/test-windows.sh, in its Wine
# environment, with its temporary folder:
#   tools/test-windows-scales.sh FOLDER
set -euo pipefail
folder="${1:?usage: $0 FOLDER}"
build="${TOBARIN_WINDOWS_BUILD:?}"
base="${WINEPREFIX:?}"
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64)

# The prepared prefix is copied only once its wineserver has ended and written its registry.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

for dpi in 120 144 192; do
  prefix="$folder/prefix-$dpi"
  cp -a "$base" "$prefix"
  WINEPREFIX="$prefix" "$wine64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  # The case fails (not skips) when the prefix's screen is not at the scale it was given.
  status=0
  WINEPREFIX="$prefix" TOBARIN_WINE_DPI="$dpi" ctest --test-dir "$build" --output-on-failure --no-tests=error \
    --timeout 120 --repeat until-pass:2 -R "^Scales/TobarinExe\..*/Dpi$dpi( |\$)" || status=$?
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  [ "$status" -eq 0 ] || exit "$status"
done
