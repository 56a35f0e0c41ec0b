#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#   tools/test.sh              the normal build, in build/
#   tools/test.sh --sanitize   the same tests with AddressSanitizer and UBSan, in build-sanitize/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"

build="$root/build"
options=()
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-sanitize"
  options+=(-DTOBARIN_SANITIZE=ON)
  # The same options as every test gets from CTest (cmake/TobarinSanitizerTests.cmake), here for
  # the test programs the build itself runs to list their tests.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBARIN_WERROR=ON "${options[@]}"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300

# The Windows program, cross-built and tested under Wine (the sanitizers do not exist there).
if [ "${1:-}" != "--sanitize" ]; then
  "$root/tools/test-windows.sh"
fi
