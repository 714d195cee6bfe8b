#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end, through AT-SPI as a screen reader reads it, on a session bus of its own
# (dbus-run-session): the window, the menu items named without their keys and told every key as
# their shortcut, the plot named and describing its newest point interval after interval, and
# both dialogs named by what they set, with their field and buttons named.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
tree="$(dirname "$0")/accessible_tree.py"

start_accessibility_bus

# One second per point, so the description follows a new point every second.
mkdir -p "$(dirname "$record")"
python3 -c '
import struct, sys
record = struct.pack("<HhhhhIIHHHB5BBB", 15, 200, 350, 4, 4, 0, 0, 1, 100, 0, 4, 0, 0, 0, 0, 0, 3, 0)
open(sys.argv[1], "wb").write(record)
' "$record"
start_monitor
"$tree" main || fail "the main window, its menu or its plot"
key alt+i
"$tree" dialog "Time Interval" "Seconds per data point" || fail "the interval dialog"
key Escape
sleep 0.3
key alt+y
"$tree" dialog "Y Axis Maximum" "Maximum for Y Axis" || fail "the Y maximum dialog"
key Escape
sleep 0.3
key F3
wait_exit
echo "end-to-end: assistive technology reads every name and the newest points"
