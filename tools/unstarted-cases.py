#!/usr/bin/env python3
"""Reads CTest's JUnit results and prints a CTest name pattern of the failed cases whose program
never started: their output holds none of GoogleTest's own lines. Exits 1 when a failed case did
start (a real failure, not to be run again) or when no case failed at all."""
import re
import sys
import xml.etree.ElementTree as ElementTree

GOOGLETEST_LINES = ("Running main() from", "[==========]")


def main(path):
    unstarted = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        if case.get("status") != "fail":
            continue
        output = case.findtext("system-out") or ""
        if any(line in output for line in GOOGLETEST_LINES):
            print(f"failed: {case.get('name')}", file=sys.stderr)
            return 1
        unstarted.append(case.get("name"))
    if not unstarted:
        return 1
    # CMake's regular expressions: every special character taken literally.
    names = (re.sub(r"([][\\^$.|?*+()])", r"\\\1", name) for name in unstarted)
    print("^(" + "|".join(names) + ")$")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
