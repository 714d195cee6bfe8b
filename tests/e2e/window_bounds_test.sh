#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: stored records that once left the window unmapped, off the screen or huge. Each
# start must map the window on the screen, no smaller than the plot and its controls need and
# no larger than the screen, leave with F3 and exit code 0, and store the window as it stood;
# the next start from that record changes nothing.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"

# The smallest client and the part of the top edge that must stay on the screen.
min_client_width=140
min_client_height=60
grab_width=64
grab_height=16
# A fresh start takes about 35 MB; a 32767 x 32767 client once took 8.4 GB.
rss_limit_kb=$((150 * 1024))

# Writes a record of the defaults with this place: fs, cx, cy, x, y (bottom-left origin).
store_record() {
    mkdir -p "$(dirname "$record")"
    python3 -c '
import struct, sys
fs, cx, cy, x, y = (int(a) for a in sys.argv[2:7])
record = struct.pack("<HhhhhIIHHHB5BBB", fs, cy, cx, y, x, 0, 0, 5, 100, 0, 4, 0, 0, 0, 0, 0, 3, 0)
open(sys.argv[1], "wb").write(record)
' "$record" "$@"
}

mapped() { xwininfo -id "$window" | grep -q 'Map State: IsViewable'; }

# The window as the window manager shows it, against the bounds.
expect_window_within_bounds() {
    local step=$1 rss
    wait_for mapped || fail "$step: the window is not mapped"
    outer_geometry
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$monitor/status")
    echo "$step: window ${OUTER_W}x${OUTER_H} at $OUTER_X,$OUTER_BOTTOM, client ${WIDTH}x$HEIGHT," \
        "RSS $rss kB"
    [ "$OUTER_W" -le "$screen_width" ] && [ "$OUTER_H" -le "$screen_height" ] ||
        fail "$step: larger than the screen"
    # The client includes the menu bar's row, which the smallest client comes below.
    [ "$WIDTH" -ge "$min_client_width" ] && [ "$HEIGHT" -gt "$min_client_height" ] ||
        fail "$step: smaller than the plot and its controls need"
    [ "$OUTER_TOP" -ge 0 ] && [ "$OUTER_TOP" -le $((screen_height - grab_height)) ] ||
        fail "$step: the top edge is off the screen"
    [ $((OUTER_X + OUTER_W)) -ge "$grab_width" ] &&
        [ "$OUTER_X" -le $((screen_width - grab_width)) ] ||
        fail "$step: too little of the top edge is on the screen to grab it"
    [ "$rss" -le "$rss_limit_kb" ] || fail "$step: $rss kB of memory"
}

# F3 ends the monitor with exit code 0, and the stored record is the window as it stood.
expect_exit_stores_the_window() {
    local step=$1
    key F3
    wait_exit
    read_record
    echo "$step: record fs $FS ${CX}x${CY} at $RX,$RY"
    [ "$FS" -eq 15 ] || fail "$step: stored fs $FS"
    [ "$RX,$RY,$CX,$CY" = "$OUTER_X,$OUTER_BOTTOM,$OUTER_W,$OUTER_H" ] ||
        fail "$step: the record is not the window"
}

for stored in "15 1 1 4 4" "15 32767 32767 -32768 -32768" "15 32767 32767 32767 32767"; do
    read -r fs cx cy x y <<<"$stored"
    step="record ${cx}x$cy at $x,$y"
    store_record "$fs" "$cx" "$cy" "$x" "$y"
    start_monitor
    expect_window_within_bounds "$step"
    import -window root "$pictures/e2e-bounds-${cx}x$cy-at-$x,$y.png"
    expect_exit_stores_the_window "$step"

    healed=$(od -An -tx1 "$record")
    start_monitor
    expect_window_within_bounds "$step, next start"
    expect_exit_stores_the_window "$step, next start"
    [ "$(od -An -tx1 "$record")" = "$healed" ] || fail "$step: the next start moved the window"
done
echo "end-to-end: every bad record gave a window on the screen, and healed after one run"
