#!/usr/bin/env bash
# Checks that every C and C++ file of the project is formatted as .clang-format says; prints the
# files that are not. `tools/check-format.sh --fix` formats them in place instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The stored rectangle tables are written by tools/make_pictures.py, byte for byte as a test
# compares them; the Windows tests' copy of GoogleTest is not ours.
files=()
while IFS= read -r -d '' file; do files+=("$file"); done < <(git ls-files -z -- '*.cpp' '*.h' '*.c' '*.inc' \
  ':!:src/rgn/mod_RGN_Data_records.inc' ':!:tests/win32/googletest/*')

if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
unformatted=()
for file in "${files[@]}"; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not formatted as .clang-format says (tools/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
