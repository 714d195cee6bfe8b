#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layering check must be able to fail: on a copy of the program's folders it passes, and
each kind of include it exists to refuse, planted in the copy, turns it red."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

top = pathlib.Path(sys.argv[1])
check = pathlib.Path(__file__).with_name("layering_test.py")

# Where the include is planted, what it names, what the refusal must say.
PLANTED = [
    ("sampler/sample_exchange.h", '"app/readout.h"', "reaches up"),
    ("history/rates.h", '"draw/paint.h"', "reaches up"),
    ("sampler/sample_exchange.h", '"resources/ids.h"', "reaches sideways"),
    ("draw/paint.h", "<QWidget>", "only platform/qt may include Qt"),
    ("platform/qt/qt_menus.cpp", '"platform/linux/http_fetch.h"', "through the layer's own"),
    ("platform/linux/vmstat.cpp", '"platform/qt/qt_menus.h"', "through the layer's own"),
    ("platform/counters.h", '"platform/linux/vmstat.h"', "know no implementation"),
    ("app/main.cpp", '"tests/fakepm/fake_win.h"', "includes a test"),
]


def run(root):
    return subprocess.run([sys.executable, str(check), str(root)], capture_output=True, text=True)


faults = []
with tempfile.TemporaryDirectory() as scratch:
    for name in ("platform", "resources", "sampler", "shell", "settings", "history", "draw",
                 "app", "series"):
        if (top / name).is_dir():
            shutil.copytree(top / name, pathlib.Path(scratch) / name)
    clean = run(scratch)
    if clean.returncode != 0:
        faults.append(f"the clean copy fails: {clean.stdout.strip()}")
    for where, include, said in PLANTED:
        path = pathlib.Path(scratch) / where
        before = path.read_text()
        path.write_text(before + f"#include {include}\n")
        result = run(scratch)
        path.write_text(before)
        if result.returncode == 0 or said not in result.stdout:
            faults.append(f"{where} including {include} was not refused ({said!r}): "
                          f"{result.stdout.strip() or 'passed'}")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
