#!/usr/bin/env bash
# Builds the Windows program with mingw-w64: a static, Unicode GUI tobarin.exe with its icon,
# version and manifest. The path of the .exe is the last line printed.
#   tools/build-windows.sh [cmake build options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TOBARIN_WINDOWS_BUILD:-$root/build-windows}"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target tobarin "$@" >/dev/null
echo "$build/tobarin.exe"
