#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a panel along the bottom edge reserves 44 rows (_NET_WM_STRUT_PARTIAL). A first
# start puts the window 4 pixels from the lower-left corner of the work area, above the panel;
# a stored place under the panel is moved above it and stored so at exit.
set -euo pipefail
panel_program=$3
source "$(dirname "$0")/e2e_lib.sh" "$@"
panel_height=44

work_area_set() {
    xprop -root _NET_WORKAREA | grep -q "= 0, 0, $screen_width, $((screen_height - panel_height))"
}
# A panel mapped while openbox is still starting may go unmanaged, its strut unread: it is then
# started again, as a desktop's session restarts a panel.
for attempt in 1 2 3; do
    "$panel_program" "$panel_height" &
    panel=$!
    pids+=($panel)
    wait_for work_area_set && break
    kill "$panel"
    [ "$attempt" -lt 3 ] || fail "openbox took no work area from the panel: $(xprop -root _NET_WORKAREA)"
done

mapped() { xwininfo -id "$window" | grep -q 'Map State: IsViewable'; }

# The window's outer rectangle lies in the work area: above the panel, on the screen.
expect_in_work_area() {
    local step=$1
    wait_for mapped || fail "$step: the window is not mapped"
    outer_geometry
    echo "$step: window ${OUTER_W}x$OUTER_H at $OUTER_X,$OUTER_BOTTOM (bottom-left origin)"
    [ "$OUTER_BOTTOM" -ge "$panel_height" ] || fail "$step: the window reaches under the panel"
    [ "$OUTER_TOP" -ge 0 ] && [ "$OUTER_X" -ge 0 ] &&
        [ $((OUTER_X + OUTER_W)) -le "$screen_width" ] || fail "$step: off the work area"
}

start_monitor
expect_in_work_area "first start"
[ "$OUTER_X" -eq 4 ] && [ "$OUTER_BOTTOM" -eq $((panel_height + 4)) ] ||
    fail "first start: not 4 pixels from the work area's lower-left corner"
import -window root "$pictures/e2e-work-area-first-start.png"
key F3
wait_exit

# A record from a desktop without the panel: 4 pixels from the screen's corner.
python3 -c '
import struct, sys
record = struct.pack("<HhhhhIIHHHB5BBB", 15, 200, 350, 4, 4, 0, 0, 5, 100, 0, 4, 0, 0, 0, 0, 0, 3, 0)
open(sys.argv[1], "wb").write(record)
' "$record"
start_monitor
expect_in_work_area "stored under the panel"
key F3
wait_exit
read_record
echo "stored under the panel: record ${CX}x$CY at $RX,$RY"
[ "$RY" -ge "$panel_height" ] || fail "the record still lies under the panel"
echo "end-to-end: the window keeps to the work area the panel leaves"
