#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: swapping into zswap. The monitor runs under Xvfb + openbox at 1 s per point on an
# automatic scale, with the zswap-out curve switched on (Alt+Z), while pressure-swap makes the
# kernel swap with zswap on, so that the pages are compressed into RAM and never reach the swap
# device. The points, read through the readout, must add up to the kernel's own zswpout count of
# the run within 10 %, while the swapping curve stays at 0; the curve must be on the screen.
# Exits 77 (skipped, with the reason) where no pressure can be made or the kernel has no zswap.
set -euo pipefail

source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap
[ -w /sys/module/zswap/parameters/enabled ] || skip "this kernel has no zswap to switch on"
grep -q '^zswpout ' /proc/vmstat || skip "this kernel counts no zswpout"
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"

# 640 x 400 at (100, 100), 1 s per point, the automatic maximum and the stall strip on; black
# background, swapping yellow, discarding red, swapping in green, swapping to zswap white,
# swapping in from zswap green, titles blue.
write_record() {
    mkdir -p "$(dirname "$record")"
    python3 - "$record" <<'PY'
import struct, sys
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 400, 640, 100, 100, 0, 0, 1, 100, 0x0A00, 4, 0, 2,
                     1, 5, 1, 3, 0)
open(sys.argv[1], 'wb').write(record)
PY
}

zswpout_total() { awk '$1 == "zswpout" {print $2}' /proc/vmstat; }

# The white (zswap-out) pixels inside the plot of a picture.
white_pixels() {
    convert "$1" ppm:- | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, h = int(header.group(1)), int(header.group(2))
px = data[header.end():]
at = lambda x, y: px[3 * (y * w + x):3 * (y * w + x) + 3]
left, right, top, bottom = map(int, sys.argv[1:5])
print(sum(at(x, y) == b"\xff\xff\xff" for x in range(left + 1, right) for y in range(top + 1, bottom)))' \
        "$boxLeft" "$boxRight" "$boxTop" "$boxBottom"
}

# Every point's readout: the sums, over the history, of the pages per second swapped to zswap
# and swapped out (one second each), and the largest of the first.
read_points() {
    zswapSum=0 zswapMax=0 swapSum=0 points=0
    for k in $(seq 0 100); do
        hover_point "$k"
        [ -n "$shown" ] || break
        local zswap swap
        zswap=$(sed -n 's/.*|Swapping to zswap: \([0-9,]*\) pages.*/\1/p' <<<"|$shown" | tr -d ,)
        swap=$(sed -n 's/.*|Swapping: \([0-9,]*\) pages.*/\1/p' <<<"|$shown" | tr -d ,)
        [ -n "$zswap" ] && [ -n "$swap" ] || fail "point $k's readout lacks swapping or zswap: $shown"
        points=$((points + 1))
        zswapSum=$((zswapSum + zswap)) swapSum=$((swapSum + swap))
        [ "$zswap" -gt "$zswapMax" ] && zswapMax=$zswap
    done
    [ "$points" -gt 0 ] || fail "no point's readout could be read"
}

within() { python3 -c "import sys; sys.exit(0 if abs($1 - $2) <= $3 * max($2, 1) else 1)"; }

activate() { xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"; }

write_record
start_monitor
readout=""
activate
key alt+z
sleep 2
before=$(zswpout_total)
PRESSURE_ZSWAP=1 run_pressure pressure-swap 20 "$work/zswap.log"
sleep 3
after=$(zswpout_total)
kernel=$((after - before))
[ "$kernel" -gt 20000 ] ||
    skip "the swap burst put too little into zswap to measure ($kernel pages): $(tail -n 3 "$work/zswap.log")"
activate
import -window "$window" "$pictures/zswap-pressure.png"
read_plot_box "$pictures/zswap-pressure.png"
white=$(white_pixels "$pictures/zswap-pressure.png")
read_points
echo "zswap burst: the kernel counted $kernel pages into zswap; the points: $zswapSum pages," \
     "up to $zswapMax pages/s, over $points points; swapping $swapSum pages; $white zswap-out pixels"
within "$zswapSum" "$kernel" 0.1 ||
    fail "the zswap-out points add up to $zswapSum pages, the kernel counted $kernel (over 10 % apart)"
[ "$swapSum" -le $((kernel / 100)) ] ||
    fail "the swapping curve rose to $swapSum pages while the pages went to zswap"
[ "$white" -gt 20 ] || fail "the zswap-out curve is not on the screen ($white pixels)"
[ "$(xdotool search --name '^List Message Box$' 2>/dev/null | wc -l)" -eq 0 ] ||
    fail "a box opened during the zswap burst"
key F3
wait_exit
echo "zswap: the zswap-out curve stands at the kernel's count while the swapping curve stays at 0"
