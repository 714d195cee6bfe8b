#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a node's monitor that opens on the history its Prometheus server holds. The real
# node_exporter serves counters the test chooses (fake-vmstat's file as its /proc/vmstat:
# swapping at 2,000 pages a second, 5,000 for fifteen seconds of it, discarding at 700) and the
# real Prometheus scrapes it every second, both on free loopback ports, Prometheus' configuration
# and storage in the test's folder. The test reads the node's counters itself meanwhile.
# 1. The first window shows the history: read back through the readout, its points agree with the
#    node's counters over the same seconds; then the monitor goes on from the node itself.
# 2. A server that refuses the connection (its URL holding a password) and one that holds no
#    such instance: one box each, naming the server and why, never the password, and the
#    monitor starts empty.
set -euo pipefail
source "$(dirname "$0")/node_servers.sh" "$3" boxes fake-vmstat
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC
start_accessibility_bus

fake_procfs 170 pswpout:2000:0:170 pswpout:3000:25:40 pgsteal_file:700:0:170
start_exporter 0 "--path.procfs=$procfs"
node="127.0.0.1:$exporter_port"
start_prometheus "$exporter_port"
prometheus="http://127.0.0.1:$prometheus_port"

read_node_counters "$exporter_port" "$work/counters.txt"
for _ in $(seq 90); do
    [ "$(held "$prometheus" "$node")" -ge 50 ] && break
    sleep 1
done
[ "$(held "$prometheus" "$node")" -ge 50 ] ||
    fail "Prometheus holds $(held "$prometheus" "$node") samples of the node after 90 s"

# 1. The first window, at one second per point.
started=$(date +%s)
start_node_monitor "$node" 1 65000 900 400 20 300 --prometheus "$prometheus"
import -window "$window" "$pictures/node-history.png"
read_plot_box "$pictures/node-history.png"
read_points "$work/history-points.txt"
cp "$work/history-points.txt" "$pictures/node-history-points.txt"
[ -z "$(box_texts)" ] || fail "a box came: $(box_texts)"
python3 "$(dirname "$0")/node_points_check.py" "$work/history-points.txt" "$work/counters.txt" \
    "$node" "$started" before 45 30 8 4500 || fail "the history does not agree with the node"
sleep 4
hover_point 100
newest=$shown
for k in $(seq 99 -1 0); do
    [ -n "$newest" ] && break
    hover_point "$k"
    newest=$shown
done
echo "the newest point, measured from the node itself: $newest"
[[ $newest == *"|Swapping: 2,0"[0-9][0-9]" pages/s|"* || $newest == *"|Swapping: 1,9"[0-9][0-9]" pages/s|"* ]] ||
    fail "the monitor did not go on from the node: '$newest'"
key F3
wait_exit

# 2. No history to be had: one box each, and the monitor starts empty. The second server holds
# the node, but not as the instance the command line names.
refused_port=$(free_port)
for server in "http://alice:secret@127.0.0.1:$refused_port|127.0.0.1:$refused_port refused the connection|" \
    "$prometheus|holds no samples of the node $node|elsewhere:$exporter_port"; do
    url=${server%%|*} rest=${server#*|}
    words=${rest%%|*} instance=${rest#*|}
    extra=()
    [ -n "$instance" ] && extra=(--instance "$instance")
    started=$(date +%s)
    start_node_monitor "$node" 1 65000 900 400 20 300 --prometheus "$url" "${extra[@]}"
    wait_for sh -c 'xdotool search --name "^List Message Box\$" >/dev/null 2>&1' ||
        fail "no box when the history cannot be had"
    sleep 1
    boxes=$(box_texts)
    echo "$words: $boxes"
    [ "$(wc -l <<<"$boxes")" -eq 1 ] && [[ $boxes == "Prometheus history unavailable: The Prometheus server "*"$words"* ]] ||
        fail "not one box naming the server and why: $boxes"
    [[ $boxes == *secret* || $boxes == *alice* ]] && fail "the box shows the URL's user or password"
    close_boxes
    sleep 3
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    import -window "$window" "$work/empty.png"
    read_plot_box "$work/empty.png"
    readout=""
    hover_point 0
    first=$(sed 's/^[^|]*|\([0-9:]*\)-.*/\1/' <<<"$shown")
    echo "the first point: $shown"
    python3 -c "import sys; h, m, s = map(int, '$first'.split(':')); sys.exit(0 if h * 3600 + m * 60 + s >= $started % 86400 else 1)" ||
        fail "the monitor did not start empty: its first point is from $first, it started at $(date -u -d @"$started" +%T)"
    key F3
    wait_exit
done
echo "end-to-end: the first window shows the node's stored past, and a server without it is told once"
