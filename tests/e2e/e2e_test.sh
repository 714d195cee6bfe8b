#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: start the monitor under Xvfb + openbox with a fresh settings folder, switch both
# grids on by key, save with F4 and leave with F3; check the stored record; start again, check
# a screenshot for grid pixels in the title colour; take the frame controls off and on again
# with Alt+F. Watching this machine, the monitor maps no libcurl (it is loaded only for a node).
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"

# Count the pixels of one colour inside a rectangle of a screenshot.
count_colour() {
    convert "$1" -crop "$2" +repage -format %c histogram:info: |
        awk -v c="$3" 'index(toupper($0), toupper(c)) {n += $1} END {print n + 0}'
}

# 1. Fresh start, both grids on, save, exit.
start_monitor
[ -e "$record" ] && fail "a record exists before anything was saved"
grep -q 'libcurl' "/proc/$monitor/maps" && fail "libcurl is loaded though no node is watched"
key alt+h
key alt+v
key F4
sleep 0.5
key F3
wait_exit

[ -f "$record" ] || fail "no settings record at $record"
size=$(stat -c %s "$record")
[ "$size" -eq 32 ] || fail "settings record holds $size bytes, expected 32"
flags=$(od -An -tu2 -j22 -N2 "$record" | tr -d ' ')
(( flags & 0x4 )) || fail "horizontal grid flag not stored (flags $flags)"
(( flags & 0x8 )) || fail "vertical grid flag not stored (flags $flags)"
echo "record: 32 bytes, display flags $flags"

# 2. Start again: the grids are drawn in the title colour (blue by default).
start_monitor
sleep 2
geometry
shot="$pictures/e2e-grids.png"
import -window root "$shot"
plot="$((WIDTH / 2))x$((HEIGHT / 2))+$((X + WIDTH / 4))+$((Y + HEIGHT / 4))"
blue=$(count_colour "$shot" "$plot" "#0000FF")
echo "blue pixels in the middle of the plot: $blue"
[ "$blue" -ge 40 ] || fail "no grid lines in the title colour inside the plot ($blue pixels)"

# 3. Alt+F takes decorations and menu away, Alt+F brings them back. Without decorations the
# window manager draws no frame around the window, and the top rows of the window are the
# plot's black background instead of the menu bar.
top_black() {
    geometry
    count_colour "$1" "${WIDTH}x4+${X}+${Y}" "#000000"
}
key alt+f
sleep 1
shot="$pictures/e2e-frameless.png"
import -window root "$shot"
undecorated || fail "the frame still has its decorations after Alt+F"
black=$(top_black "$shot")
[ "$black" -ge $((WIDTH * 4 * 9 / 10)) ] || fail "the menu bar is still shown after Alt+F"
key alt+f
sleep 1
shot="$pictures/e2e-framed.png"
import -window root "$shot"
undecorated && fail "the decorations did not come back after the second Alt+F"
black=$(top_black "$shot")
[ "$black" -lt $((WIDTH * 4 / 2)) ] || fail "the menu bar did not come back after Alt+F"
key F3
wait_exit

# 4. A logout's SIGTERM ends the monitor as Exit does: the changed setting is saved, exit 0.
start_monitor
key alt+v
sleep 0.5
kill -TERM "$monitor"
wait_exit
read_record
(( FLAGS & 0x8 )) && fail "the vertical grid switched off before SIGTERM was not saved (flags $FLAGS)"
(( FLAGS & 0x4 )) || fail "SIGTERM lost the horizontal grid flag (flags $FLAGS)"
echo "SIGTERM: exit 0, display flags $FLAGS saved"
echo "end-to-end: keys, stored record, grids on screen, frame controls and SIGTERM all as expected"
