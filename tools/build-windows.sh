#!/usr/bin/env bash
# Builds the Windows program with mingw-w64: a static, Unicode GUI tobarin.exe with its icon,
# version and manifest, stripped (its debug information in tobarin.exe.debug beside it), and the
# release made of it: a zip and an installer (.msi). Prints the paths of the four files; the
# .exe is the last line.
#   tools/build-windows.sh [cmake build options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TOBARIN_WINDOWS_BUILD:-$root/build-windows}"
version=$(sed -n 's/^project(tobarin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tobarin_release "$@" >/dev/null
echo "$build/tobarin-$version-x64.msi"
echo "$build/tobarin-$version-windows-x64.zip"
echo "$build/tobarin.exe.debug"
echo "$build/tobarin.exe"
