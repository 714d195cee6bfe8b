#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a node watched through its Prometheus server alone (--prometheus URL --instance
# NAME, no --node). The real node_exporter serves counters the test chooses (fake-vmstat's file
# as its /proc/vmstat: swapping at 2,000 pages a second, 5,000 for fifteen seconds of it,
# discarding at 700) and the real Prometheus scrapes it every second, both on free loopback
# ports; the test reads the node's counters itself meanwhile.
# 1. The window's title names the instance, and the monitor reads and writes the instance's own
#    record, never this machine's: its one second per point is the instance's record's.
# 2. The first window shows the history, and the points measured live from the server go on
#    after it: read back through the readout, each agrees with the node's own counters over the
#    same seconds, and together they hold every page the node counted.
# 3. The server stopped: one box naming it and why.
set -euo pipefail
source "$(dirname "$0")/node_servers.sh" "$3" boxes fake-vmstat
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC
start_accessibility_bus

fake_procfs 200 pswpout:2000:0:200 pswpout:3000:25:40 pgsteal_file:700:0:200
start_exporter 0 "--path.procfs=$procfs"
node="127.0.0.1:$exporter_port"
start_prometheus "$exporter_port"
prometheus_pid=$server_pid
prometheus="http://127.0.0.1:$prometheus_port"
read_node_counters "$exporter_port" "$work/counters.txt"
for _ in $(seq 90); do
    [ "$(held "$prometheus" "$node")" -ge 50 ] && break
    sleep 1
done
[ "$(held "$prometheus" "$node")" -ge 50 ] ||
    fail "Prometheus holds $(held "$prometheus" "$node") samples of the node after 90 s"

# 1. The instance's own record: one second per point.
started=$(date +%s)
put_record "$XDG_CONFIG_HOME/Corvane/Options@$node" 1 65000 900 400 20 300
title="$node - Swapping/Discarding Monitor"
monitor_args=(--prometheus "$prometheus" --instance "$node")
start_monitor
echo "the window is titled '$(xdotool getwindowname "$window")'"

# 2. The history first, then the live points after it.
import -window "$window" "$pictures/instance-history.png"
read_plot_box "$pictures/instance-history.png"
read_points "$work/history-points.txt"
cp "$work/history-points.txt" "$pictures/instance-history-points.txt"
[ -z "$(box_texts)" ] || fail "a box came: $(box_texts)"
python3 "$(dirname "$0")/node_points_check.py" "$work/history-points.txt" "$work/counters.txt" \
    "$node" "$started" before 45 30 8 4500 || fail "the history does not agree with the node"
sleep 25
import -window "$window" "$pictures/instance-live.png"
read_points "$work/live-points.txt"
cp "$work/live-points.txt" "$pictures/instance-live-points.txt"
[ -z "$(box_texts)" ] || fail "a box came: $(box_texts)"
python3 "$(dirname "$0")/node_points_check.py" "$work/live-points.txt" "$work/counters.txt" \
    "$node" "$started" after 20 18 2 0 || fail "the live points do not agree with the node"

# 3. The server gone: the outage is told once.
kill "$prometheus_pid"
wait_for sh -c 'xdotool search --name "^List Message Box\$" >/dev/null 2>&1' ||
    fail "no box when the Prometheus server stopped"
sleep 3
boxes=$(box_texts)
echo "the server stopped: $boxes"
[ "$(wc -l <<<"$boxes")" -eq 1 ] &&
    [[ $boxes == "Paging counters unavailable: The Prometheus server 127.0.0.1:$prometheus_port "* ]] ||
    fail "not one box naming the server and why: $boxes"
close_boxes
key F3
wait_exit
[ ! -e "$record" ] || fail "the monitor of the instance wrote this machine's record"
seconds=$(od -An -tu2 -j18 -N2 "$XDG_CONFIG_HOME/Corvane/Options@$node" | tr -d ' ')
[ "$seconds" = 1 ] || fail "the instance's record says $seconds seconds per point after the exit save"
echo "end-to-end: an instance watched through Prometheus alone, its history and its live points as the node counted them"
