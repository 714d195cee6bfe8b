#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a node that stops answering, and one that is not there yet, against the real
# node_exporter on a free loopback port serving counters the test chooses (fake-vmstat's file as
# its /proc/vmstat): swapping at 1,200 and discarding at 3,000 pages a second.
# 1. The exporter stopped with SIGSTOP for ten seconds, then continued: one box naming the node;
#    the point after the stop stands for its whole time (the stop is a gap in what was measured)
#    at the node's rate, no point stands above it (no spike), and the points after it are right.
# 2. A port nothing listens on: one box naming the node; the monitor goes on, and once an
#    exporter comes up on that port it draws the node's rates.
# Read back through the readout, as a person reads it with the pointer.
set -euo pipefail
source "$(dirname "$0")/node_servers.sh" "$3" boxes fake-vmstat
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC
start_accessibility_bus

swap_rate=1200
discard_rate=3000
fake_procfs 170 "pswpout:$swap_rate:0:170" "pgsteal_file:$discard_rate:0:170"

# Checks the points read back: every value within 10 % of the node's rates (fake-vmstat moves
# its counters in steps of a twentieth of a second), and, with a stop, one point that stands for
# at least STOPPED - 2 seconds, after which there are points again.
check_points() {
    python3 - "$1" "$swap_rate" "$discard_rate" "${2:-0}" <<'PY'
import re, sys
path, swap, discard, stopped = sys.argv[1], *map(int, sys.argv[2:])
def seconds(clock):
    h, m, s = map(int, clock.split(':'))
    return h * 3600 + m * 60 + s
points = {}
for line in open(path):
    match = re.match(r'[^|]+\|(\S+)-(\S+)\|Swapping: ([\d,]+) pages/s\|Discarding: ([\d,]+) pages/s',
                     line)
    if not match:
        sys.exit(f"FAIL: a readout that names no node or gives bytes: {line.strip()}")
    start, end = seconds(match[1]), seconds(match[2])
    points[start] = (start, end, int(match[3].replace(',', '')), int(match[4].replace(',', '')))
points = [points[k] for k in sorted(points)]
faults = []
for start, end, s, d in points:
    if abs(s - swap) > 0.1 * swap or abs(d - discard) > 0.1 * discard:
        faults.append(f"the point of {start}-{end} reads {s} and {d}")
long = [p for p in points if p[1] - p[0] >= stopped - 2] if stopped else []
after = [p for p in points if long and p[0] >= long[0][1]]
print(f"{len(points)} points from {points[0][0]} to {points[-1][1]}, values "
      f"{min(p[2] for p in points)}-{max(p[2] for p in points)} and "
      f"{min(p[3] for p in points)}-{max(p[3] for p in points)} pages/s" +
      (f"; the stop in the point of {long[0][0]}-{long[0][1]}, {len(after)} points after it"
       if long else ""))
if stopped and len(long) != 1:
    faults.append(f"{len(long)} points stand for the stop of {stopped} s")
if stopped and len(after) < 3:
    faults.append(f"{len(after)} points after the stop")
for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
}

# 1. The exporter stopped for ten seconds.
start_exporter 0 "--path.procfs=$procfs"
node="127.0.0.1:$exporter_port"
start_node_monitor "$node" 1 65000 700 360 20 300
sleep 6
kill -STOP "$exporter_pid"
sleep 10
kill -CONT "$exporter_pid"
sleep 6
one_box_saying "The node $node " "the stopped exporter"
import -window root "$pictures/node-stopped.png"
close_boxes
sleep 2
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
import -window "$window" "$work/stopped.png"
read_plot_box "$work/stopped.png"
read_points "$work/stopped-points.txt"
cp "$work/stopped-points.txt" "$pictures/node-stopped-points.txt"
check_points "$work/stopped-points.txt" 10 || fail "the points around the stop"
[ -z "$(box_texts)" ] || fail "another box came"
key F3
wait_exit

# 2. Nothing listens on the port yet.
port=$(free_port)
node="127.0.0.1:$port"
start_node_monitor "$node" 1 65000 700 360 20 300
one_box_saying "The node $node " "the refused port"
close_boxes
sleep 3
start_exporter "$port" "--path.procfs=$procfs"
sleep 6
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
import -window "$window" "$pictures/node-came-up.png"
read_plot_box "$pictures/node-came-up.png"
readout=""
read_points "$work/came-up-points.txt"
check_points "$work/came-up-points.txt" || fail "the points once the exporter came up"
[ "$(wc -l <"$work/came-up-points.txt")" -ge 3 ] || fail "the monitor drew too little once the exporter came up"
[ -z "$(box_texts)" ] || fail "another box came"
key F3
wait_exit
echo "end-to-end: a stopped node and a node not yet there are told once, and drawn right once back"
