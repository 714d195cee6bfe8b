#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a node opened from the fleet window. The real Prometheus scrapes 20 nodes every
# second, served by one small process (fleet_nodes.py), three of them swapping and discarding at
# known rates; the fleet window watches them, read back through AT-SPI, and the test reads the
# top node's counters itself meanwhile.
# 1. Return on the top row opens that node's monitor in a second window of the same process,
#    titled with its instance. Its first plot is filled from the server's history, and the points
#    read back through the readout agree with the node's counters over their seconds, with the
#    rates it serves and with its fleet row's swap rate, within 10 %.
# 2. A double click on the second row opens that node's monitor too; a second one brings it
#    forward, no twin. The first node's window goes on with the points measured live.
# 3. Closing a node's window (the window manager's close) ends its sampler and leaves the fleet
#    window and the other node's standing, the fleet's view going on; closing the fleet's window
#    ends the process, exit code 0, the node's window with it.
set -euo pipefail
screen_width=1280
screen_height=1024
source "$(dirname "$0")/node_servers.sh" "$3" boxes
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC
start_accessibility_bus

nodes=20
# node:stall:out:in:discard, the first two the top rows.
thrashing="3:0.6:3000:400:800,11:0.4:1500:200:300,17:0.2:600:50:100"
top="node0003:9100" top_out=3000 top_discard=800
second="node0011:9100"
nodes_port=$(free_port)
start_server "$work/nodes.log" "$nodes_port" timeout 300 python3 "$(dirname "$0")/fleet_nodes.py" \
    "$nodes_port" "$nodes" "$thrashing" || fail "the nodes did not start"
read_node_counters "$nodes_port" "$work/counters.txt" /node/3
fleet_prometheus_config "$nodes_port" "$nodes" >"$work/prometheus.yml"
prometheus_port=$(free_port)
start_server "$work/prometheus.log" "$prometheus_port" prometheus \
    "--config.file=$work/prometheus.yml" "--storage.tsdb.path=$work/prometheus" \
    "--web.listen-address=127.0.0.1:$prometheus_port" --log.level=warn ||
    fail "Prometheus did not start"
prometheus="http://127.0.0.1:$prometheus_port"

fleet_text() { /usr/bin/python3 "$(dirname "$0")/accessible_tree.py" fleet 2>/dev/null || true; }
title="Fleet - $prometheus"
monitor_args=(--fleet "$prometheus" --match 'job="node"' -geometry 900x640)
start_monitor
fleet=$window
# The nodes' monitors keep one second a point, in their own records.
for node in "$top" "$second"; do
    put_record "$XDG_CONFIG_HOME/Corvane/Options@$node" 1 65000 900 400 20 300
done
for _ in $(seq 90); do
    [ "$(held "$prometheus" "$top")" -ge 45 ] && break
    sleep 1
done
[ "$(held "$prometheus" "$top")" -ge 45 ] ||
    fail "Prometheus holds $(held "$prometheus" "$top") samples of $top after 90 s"
rows=""
for _ in $(seq 20); do
    rows=$(fleet_text)
    [[ $rows == "$top out "*"; $second out "* ]] && break
    sleep 1
done
[[ $rows == "$top out "*"; $second out "* ]] || fail "the top rows are not $top and $second: $rows"
row=$(tr ';' '\n' <<<"$rows" | grep -m1 "$top")
echo "the top row:$row"
row_out=$(sed -n 's/.* out \([0-9]*\)\/s .*/\1/p' <<<"$row")
python3 -c "import sys; sys.exit(abs($row_out - $top_out) > 0.1 * $top_out)" ||
    fail "the fleet row tells $row_out pages/s swapped out, the node serves $top_out"

activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }
threads() { ls "/proc/$monitor/task" | wc -l; }
# The stall's span of the top row, which grows an interval at a time while the fleet is read.
top_span() { fleet_text | tr ';' '\n' | sed -n "s/^ *$top .* over \([0-9]*\) s.*/\1/p"; }
# The points in FILE (as read_points reads them) agree with the fleet row's swap-out, the rates
# the node serves, and their number is at least LEAST; the oldest may begin before the server's
# first scrape of the node, or before the live points' first.
agree_with_rates() {
    python3 - "$1" "$2" "$row_out" "$top_out" "$top_discard" <<'PY'
import re, sys
path, least, row, served, discard = sys.argv[1], *map(int, sys.argv[2:])
points = [tuple(int(v.replace(",", "")) for v in m.groups()) for m in (
    re.search(r"\|Swapping: ([\d,]+) pages/s\|Discarding: ([\d,]+) pages/s", line)
    for line in open(path)) if m]
faults = [p for p in points[1:] if abs(p[0] - row) > 0.1 * row or
          abs(p[0] - served) > 0.1 * served or abs(p[1] - discard) > 0.1 * discard]
if points:
    print(f"{len(points)} points, swapping {min(p[0] for p in points[1:])}-"
          f"{max(p[0] for p in points[1:])} pages/s (the fleet row {row}, served {served}), "
          f"discarding {min(p[1] for p in points[1:])}-{max(p[1] for p in points[1:])} "
          f"(served {discard})")
sys.exit(1 if faults or len(points) < least else 0)
PY
}

# 1. Return on the top row, the selection moved down and back first.
threads_before=$(threads)
started=$(date +%s)
key Down
key Up
key Return
title="$top - Swapping/Discarding Monitor"
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) ||
    fail "no window titled '$title' after Return: $(fleet_text)"
node_window=$window
node_pid=$(xprop -id "$window" _NET_WM_PID | sed -n 's/.* = //p')
[ "$node_pid" = "$monitor" ] ||
    fail "the node's window is process $node_pid's, not the fleet's $monitor"
activate "$window"
sleep 2
echo "the node's window '$(xdotool getwindowname "$window")' is the fleet's process's"
import -window "$window" "$pictures/fleet-open-node.png"
read_plot_box "$pictures/fleet-open-node.png"
read_points "$work/history-points.txt"
cp "$work/history-points.txt" "$pictures/fleet-open-history-points.txt"
[ -z "$(box_texts)" ] || fail "a box came: $(box_texts)"
python3 "$(dirname "$0")/node_points_check.py" "$work/history-points.txt" "$work/counters.txt" \
    "$top" "$started" before 40 30 2 0 || fail "the history does not agree with the node"
agree_with_rates "$work/history-points.txt" 40 ||
    fail "the history does not agree with the fleet row and the served rates"

# 2. A double click on the second row: the rows stand from the client's top, the selected one
# (the top) shaded; a second double click on it brings its window forward, no twin.
window=$fleet
activate "$window"
sleep 1
import -window "$window" "$work/fleet.png"
read -r row_top row_bottom < <(convert "$work/fleet.png" ppm:- | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, h = int(header.group(1)), int(header.group(2))
px = data[header.end():]
at = lambda y: px[3 * (y * w + w // 2):3 * (y * w + w // 2) + 3]
shaded = [y for y in range(h) if at(y) == b"\xd6\xe2\xf6"]
print(shaded[0], shaded[-1]) if shaded else print(-1, -1)')
[ "$row_top" -ge 0 ] || fail "no row of the fleet window is shaded as selected"
second_y=$((row_bottom + 1 + (row_bottom - row_top + 1) / 2))
xdotool mousemove --window "$window" 450 "$second_y" click --repeat 2 --delay 80 1
second_title="$second - Swapping/Discarding Monitor"
timeout 20 xdotool search --sync --onlyvisible --name "^$second_title\$" >/dev/null ||
    fail "no window titled '$second_title' after a double click at y $second_y"
activate "$window"
xdotool mousemove --window "$window" 450 "$second_y" click --repeat 2 --delay 80 1
sleep 2
twins=$(xdotool search --name "^$second_title\$" | wc -l)
[ "$twins" -eq 1 ] || fail "$twins windows titled '$second_title' after two double clicks"
threads_both=$(threads)
echo "a double click at y $second_y opened '$second_title', a second brought it forward;" \
    "threads: $threads_before before the nodes, $threads_both with both"

# The top node's window goes on with the points measured live from the server.
window=$node_window
activate "$window"
while [ "$(date +%s)" -lt $((started + 25)) ]; do sleep 1; done
read_points "$work/live-points.txt"
cp "$work/live-points.txt" "$pictures/fleet-open-live-points.txt"
python3 "$(dirname "$0")/node_points_check.py" "$work/live-points.txt" "$work/counters.txt" \
    "$top" "$started" after 15 12 2 0 || fail "the live points do not agree with the node"
agree_with_rates "$work/live-points.txt" 60 ||
    fail "the live points do not agree with the fleet row and the served rates"

# 3. The top node's window closed by the window manager: its sampler ends, the fleet's window
# and the second node's stand and go on.
span=$(top_span)
xdotool key --clearmodifiers alt+F4
wait_for sh -c "! xdotool search --name '^$title\$' >/dev/null 2>&1" ||
    fail "the node's window did not close"
wait_for sh -c "[ \$(ls /proc/$monitor/task | wc -l) -lt $threads_both ]" ||
    fail "the closed node's thread did not end: $(threads) threads, $threads_both with both nodes"
kill -0 "$monitor" 2>/dev/null || fail "the process ended with the node's window"
xdotool search --onlyvisible --name "^Fleet - $prometheus\$" >/dev/null ||
    fail "the fleet window went with the node's"
xdotool search --onlyvisible --name "^$second_title\$" >/dev/null ||
    fail "the second node's window went with the first's"
sleep 6
[ "$(top_span)" -gt "$span" ] ||
    fail "the fleet's view did not go on after the close: over $span s, then $(top_span) s"
echo "the node's window closed, its thread ended ($(threads) threads); the fleet's view went on" \
    "from $span s to $(top_span) s and the second node's window stands"

# The fleet's window closed with the second node's open: the process ends, writing no record of
# this machine.
window=$fleet
activate "$window"
xdotool key --clearmodifiers alt+F4
wait_exit
[ ! -e "$record" ] || fail "the fleet's process wrote this machine's record"
echo "end-to-end: a node opened from the fleet window, its history and live points as it counted"
