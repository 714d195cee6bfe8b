#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: an X server whose screen has no active mode (Xvfb after `xrandr --fb 1024x768;
# xrandr --fb 1280x1024`), where Qt 6.4 sees a screen of 0 x 0 and shows no box. A record with
# bad colours asks for a message at start: it is told on standard error instead of in a box
# no one would see, the window is placed on a 1024 x 768 area with its title bar on the screen,
# neither a box asked for later (About, Alt+A) nor the help window (F1) holds it, and SIGTERM
# ends it within a second.
set -euo pipefail
screen_width=1280
screen_height=1024
source "$(dirname "$0")/e2e_lib.sh" "$@"

xrandr --fb 1024x768 >/dev/null 2>&1 || true
xrandr --fb 1280x1024 >/dev/null 2>&1 || true
if xrandr 2>/dev/null | grep -q '\*'; then
    echo "the X server kept an active mode: the missing mode is not tried"
    exit 77
fi

mkdir -p "$(dirname "$record")"
python3 -c '
import struct, sys
record = struct.pack("<HhhhhIIHHHB5BBB", 15, 200, 350, 4, 4, 0, 0, 5, 100, 0, 9, 0, 0, 0, 0, 0, 3, 0)
open(sys.argv[1], "wb").write(record)
' "$record"
start_monitor
outer_geometry
echo "window ${OUTER_W}x$OUTER_H at $OUTER_X,$OUTER_TOP (top-left origin)"
[ "$OUTER_TOP" -ge 0 ] && [ $((OUTER_TOP + OUTER_H)) -le 768 ] && [ "$OUTER_X" -ge 0 ] ||
    fail "the window is not on the 1024 x 768 area"
grep -q 'corvane: List Message Box: Stored colors corrupted, using defaults' "$work/corvane.log" ||
    fail "the message at start was not told: $(cat "$work/corvane.log")"
key alt+a
key F1
sleep 0.3
grep -q 'Current interval = 5 seconds' "$work/corvane.log" || fail "the About box was not told"
import -window root "$pictures/e2e-no-screen-mode.png"

start=$(date +%s%N)
kill -TERM "$monitor"
for _ in $(seq 100); do kill -0 "$monitor" 2>/dev/null || break; sleep 0.02; done
elapsed=$((($(date +%s%N) - start) / 1000000))
kill -0 "$monitor" 2>/dev/null && fail "the monitor still runs $elapsed ms after SIGTERM"
wait "$monitor" || fail "exit code $?"
[ "$elapsed" -le 1000 ] || fail "SIGTERM took $elapsed ms"
echo "end-to-end: without a screen mode the monitor showed itself, waited on nothing, and ended in $elapsed ms"
