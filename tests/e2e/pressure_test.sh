#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end under real memory pressure: the monitor runs under Xvfb + openbox while the shared
# pressure tools make the kernel swap and reclaim. At 5 s per point with a Y maximum of 65000 the
# swapping curve's level on screen must match the kernel's own average swap-out rate, and under a
# reclaim burst of about a million pages a second the discarding curve must run along the plot's
# top edge while the graph goes on drawing, and no box opens. Then, at 1 s per point
# and the default maximum of 100, a swap burst must run along the top edge for as long as it
# lasts, and with the automatic maximum (Alt+M) a reclaim burst must stand at the kernel's level;
# a first start, whose automatic maximum is on, shows such a burst below the top edge, no box.
# Exits 77 (skipped, with the reason) where no pressure can be made here.
set -euo pipefail

source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap pressure-reclaim
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"

# 640 x 400 at (100, 100), SECONDS per point, Y maximum MAXIMUM, no grids; black background,
# graph 0 yellow, graph 1 red, titles blue.
write_record() {
    mkdir -p "$(dirname "$record")"
    python3 - "$record" "$1" "$2" <<'PY'
import struct, sys
seconds, maximum = int(sys.argv[2]), int(sys.argv[3])
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 400, 640, 100, 100, 0, 0, seconds, maximum, 0, 4, 0, 2,
                     0, 0, 0, 3, 0)
open(sys.argv[1], 'wb').write(record)
PY
}
write_record 5 65000

start_monitor
sleep 5

boxes() { xdotool search --name '^List Message Box$' 2>/dev/null | wc -l; }

# 1. A swap burst: the curve's level against the kernel's average.
run_pressure pressure-swap 40 "$work/swap.log"
sleep 6
expect_swap_level "$pictures/pressure-swap.png" "$work/swap.log" "swap burst"

# 2. A reclaim burst far above 65000 pages/s: cut at the top, the graph goes on, no box.
before=$(read_curve "$work/before.png" ffff00 reach)
run_pressure pressure-reclaim 30 "$work/reclaim.log"
sleep 6
reclaim=$(kernel_average pgsteal_file "$work/reclaim.log")
after=$(read_curve "$pictures/pressure-reclaim.png" ffff00 reach)
top=$(read_curve "$work/reclaim-top.png" ff0000 top)
echo "reclaim burst: kernel average $reclaim pages/s; curve end moved from column $before to $after;" \
     "discarding curve on the top edge in $top columns; $(boxes) box(es) open"
[ "$top" -ge 1 ] || fail "the discarding curve never reached the plot's top edge"
# 36 s at 5 s per point: at least six more points, 5.75 pixels apart at this width.
[ "$after" -ge $((before + 30)) ] || fail "the graph stopped drawing during the reclaim burst"
[ "$(boxes)" -eq 0 ] || fail "a box opened for a burst that was measured and drawn"

# The largest value of the GRAPHs (their readout names) over every point, read through the
# readout of the plot read_plot_box found: sets largest.
largest_point() {
    largest=0
    local k graph v
    for k in $(seq 0 100); do
        hover_point "$k"
        [ -n "$shown" ] || break
        for graph in "$@"; do
            v=$(sed -n "s/.*|$graph: \([0-9,]*\) pages.*/\1/p" <<<"|$shown" | tr -d ,)
            [ -n "$v" ] && [ "$v" -gt "$largest" ] && largest=$v
        done
    done
}

# The keys go to the active window.
activate() { xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"; }
activate
key F3
wait_exit

# 3. The default maximum of 100 at 1 s per point: a swap burst of thousands of pages a second runs
# along the top edge for as long as it lasts.
write_record 1 100
start_monitor
run_pressure pressure-swap 20 "$work/swap-top.log"
sleep 2
import -window "$window" "$pictures/above-the-scale.png"
burst=$(awk '$1 ~ /^[0-9]/ && $2 ~ /^[0-9]+$/ && $2 > 100 {n++} END {print n + 0}' "$work/swap-top.log")
# Either curve may stand on the top row where both are above the scale.
along=$(read_curve "$work/top.png" ffff00,ff0000 top 100)
read_plot_box "$pictures/above-the-scale.png"
spacing=$(((boxRight - boxLeft) / 100))
echo "default maximum: $burst seconds of the burst above 100 pages/s, $along columns of the curve on the top edge"
[ "$along" -ge $((burst * spacing / 2)) ] ||
    fail "the swapping curve ran along the top edge in $along columns for $burst seconds above the scale"

# 4. The automatic maximum during a reclaim burst: the discarding curve stands at the kernel's
# level on the scale the largest point in view asks for, read back through the readout.
activate
key alt+m
run_pressure pressure-reclaim 25 "$work/reclaim-auto.log"
sleep 2
activate
import -window "$window" "$pictures/automatic-maximum.png"
read_plot_box "$pictures/automatic-maximum.png"
largest_point Discarding Swapping
axis=$(python3 -c "
v, step = max($largest, 1), 1
while True:
    for m in (1, 2, 5):
        if m * step >= v and m * step >= 10:
            print(m * step); raise SystemExit
    step *= 10")
reclaim=$(kernel_average pgsteal_file "$work/reclaim-auto.log")
level=$(read_curve "$pictures/automatic-maximum.png" ff0000 level "$axis")
echo "automatic maximum: largest point $largest, scale $axis; kernel average $reclaim pages/s, curve level $level"
python3 -c "import sys; k, l = $reclaim, $level; sys.exit(0 if abs(l - k) <= 0.3 * k else 1)" ||
    fail "the discarding curve stands at $level pages/s on the automatic scale, the kernel averaged $reclaim"
activate
key F3
wait_exit

# 5. A first start, with no record, during a reclaim burst: the automatic maximum is on, so the
# discarding curve shows its level below the top edge, and no box opens.
rm -f "$record"
start_monitor
readout=""
run_pressure pressure-reclaim 20 "$work/reclaim-first.log"
sleep 2
activate
top=$(read_curve "$pictures/first-start-reclaim.png" ffff00 top)
read_plot_box "$pictures/first-start-reclaim.png"
largest_point Discarding
echo "first start: largest discarding point $largest pages/s, $top columns on the top edge, $(boxes) box(es)"
[ "$largest" -gt 1000 ] || skip "the reclaim burst was too small to tell a scale ($largest pages/s)"
[ "$top" -le 4 ] || fail "a first start drew the reclaim burst along the top edge in $top columns"
[ "$(boxes)" -eq 0 ] || fail "a first start opened a box during the reclaim burst"
activate
key F3
wait_exit
echo "under pressure: the curves show the kernel's rates, run along the top above the scale, and never stop"
