#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program's folders stand in layers: a file includes only headers of its own folder and of
folders below it, so that the window-level services, the history and the drawing never reach up
into what uses them, and only the platform layer's implementations know Qt or Linux."""
import pathlib
import re
import sys

# Lower first; folders of one rank know nothing of each other.
RANKS = {"platform": 0, "series": 1, "resources": 2, "sampler": 2, "shell": 3, "settings": 4,
         "history": 5, "draw": 6, "app": 7}
# The layer's implementations: each knows the other only through the layer's own headers.
IMPLEMENTATIONS = ("qt", "linux")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.MULTILINE)

top = pathlib.Path(sys.argv[1])
faults = []
for folder, rank in RANKS.items():
    for path in sorted((top / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        inner = path.relative_to(top).parts
        for name in INCLUDE.findall(path.read_text(errors="replace")):
            head = name.split("/")[0]
            where = f"{path.relative_to(top)}: {name}"
            if head in RANKS and RANKS[head] > rank:
                faults.append(f"{where} reaches up from {folder} into {head}")
            elif head in RANKS and RANKS[head] == rank and head != folder:
                faults.append(f"{where} reaches sideways from {folder} into {head}")
            elif name.startswith("Q") and inner[:2] != ("platform", "qt"):
                faults.append(f"{where}: only platform/qt may include Qt")
            elif head == "tests":
                faults.append(f"{where}: the program includes a test")
            elif folder == "platform" and head == "platform" and len(name.split("/")) > 2 \
                    and name.split("/")[1] in IMPLEMENTATIONS and name.split("/")[1] != inner[1]:
                faults.append(f"{where}: " + ("the layer's headers know no implementation"
                                               if inner[1] not in IMPLEMENTATIONS else
                                               f"{inner[1]} knows {name.split('/')[1]} only "
                                               "through the layer's own headers"))
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
