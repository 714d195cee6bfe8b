#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Counts the instructions of one interval's window path (interval_instructions.cpp) under
# callgrind and fails when they have grown by more than a quarter over the figure that
# docs/performance.md records: instructions do not depend on the machine's load, so neither does
# the verdict. A count well below the figure is told, so that the page can be brought down to it.
# Usage: interval_instructions_test.py PROGRAM PERFORMANCE_PAGE
import os
import re
import shutil
import subprocess
import sys
import tempfile

ALLOWED_GROWTH = 1.25
FIGURE = re.compile(r"^\| instructions of one interval's window path[^|]*\|\s*([\d,]+)\s*\|",
                    re.MULTILINE)
SKIP = 77


def recorded(page):
    with open(page, encoding="utf-8") as text:
        found = FIGURE.findall(text.read())
    if len(found) != 1:
        sys.exit(f"{page} should hold one line '| instructions of one interval's window path "
                 f"... | N |', it holds {len(found)}")
    return int(found[0].replace(",", ""))


def counted(program):
    folder = tempfile.mkdtemp(prefix="corvane-callgrind-")
    try:
        out = os.path.join(folder, "callgrind.out")
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--toggle-collect=CountedIntervals*",
             f"--callgrind-out-file={out}", program],
            capture_output=True, text=True, timeout=240,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if run.returncode != 0:
            sys.exit(f"{program} under callgrind failed ({run.returncode}):\n{run.stderr[-4000:]}")
        intervals = re.search(r"^intervals (\d+)$", run.stdout, re.MULTILINE)
        if intervals is None:
            sys.exit(f"{program} did not say how many intervals it counted:\n{run.stdout}")
        with open(out, encoding="utf-8") as text:
            totals = re.search(r"^(?:summary|totals):\s*(\d+)", text.read(), re.MULTILINE)
        if totals is None:
            sys.exit(f"callgrind's output {out} holds no totals")
        return int(totals.group(1)) / int(intervals.group(1))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    program, page = sys.argv[1], sys.argv[2]
    if shutil.which("valgrind") is None:
        print("valgrind is not installed (tools/setup installs it): skipped")
        return SKIP
    figure = recorded(page)
    per_interval = counted(program)
    limit = figure * ALLOWED_GROWTH
    print(f"{per_interval:,.0f} instructions per interval; {page} records {figure:,}, "
          f"at most {limit:,.0f} pass")
    if per_interval > limit:
        print("the window's path of an interval has grown by more than a quarter: find what "
              "it does now that it did not (bench/interval_cost.sh splits it by stage), or "
              "record the new figure with the reason")
        return 1
    if per_interval < figure / ALLOWED_GROWTH:
        print("well below the recorded figure: record the new one in the page")
    return 0


if __name__ == "__main__":
    sys.exit(main())
