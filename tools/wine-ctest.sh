#!/usr/bin/env bash
# Runs CTest on the Windows tests under Wine:
#   tools/wine-ctest.sh BUILD [CTEST OPTIONS...]
# Under load Wine now and then fails to start a process at all: the case ends with none of
# GoogleTest's output. Only such cases get one more run; a case that ran and failed fails at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:?usage: $0 BUILD [CTEST OPTIONS...]}"
shift
results=$(mktemp "${TMPDIR:-/tmp}/tobarin-ctest.XXXXXX.xml")
trap 'rm -f "$results"' EXIT
if ctest --test-dir "$build" --output-on-failure --timeout 120 --output-junit "$results" "$@"; then
  exit 0
fi
unstarted=$(python3 "$root/tools/unstarted-cases.py" "$results") || exit 1
echo "Wine did not start these cases; one more run: $unstarted"
ctest --test-dir "$build" --output-on-failure --timeout 120 "$@" -R "$unstarted"
