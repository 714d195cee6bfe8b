#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a node's monitor beside this machine's, against the real node_exporter on a free
# loopback port. The node's window is titled with its host:port first; its readout names the node
# above the time and gives pages without bytes, where this machine's gives bytes too. Each
# monitor opens where its own record says (Options@host:port for the node, Options for this
# machine) and saves only to it; no box is shown. Then the stock exporter, without pgsteal_*: one
# box, naming the node and the flag to add, and the swapping graph goes on.
set -euo pipefail
source "$(dirname "$0")/node_servers.sh" "$3" boxes
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
start_accessibility_bus

start_exporter 0
node="127.0.0.1:$exporter_port"
node_record="$XDG_CONFIG_HOME/Corvane/Options@$node"
# The node's monitor on the left at 1 s per point, this machine's on the right at 5 s.
put_record "$record" 5 100 480 320 524 300
cp "$record" "$work/local-before"
start_node_monitor "$node" 1 100 480 320 20 300
node_window=$window
node_monitor=$monitor
title="Swapping/Discarding Monitor"
monitor_args=()
start_monitor
local_window=$window
local_monitor=$monitor
sleep 6
import -window root "$pictures/node-beside-this-machine.png"

# 1. Each where its own record says.
stands_as_stored() {
    local saved=$record
    window=$1 record=$2
    read_record
    outer_geometry
    record=$saved
    echo "$3: window ${OUTER_W}x$OUTER_H at $OUTER_X,$OUTER_BOTTOM; record ${CX}x$CY at $RX,$RY"
    [ "$RX,$RY,$CX,$CY" = "$OUTER_X,$OUTER_BOTTOM,$OUTER_W,$OUTER_H" ] ||
        fail "$3 does not open where its record says"
}
stands_as_stored "$node_window" "$node_record" "the node's monitor"
stands_as_stored "$local_window" "$record" "this machine's monitor"

# 2. The readouts: the node's names it and gives pages alone.
window=$node_window
import -window "$window" "$work/node.png"
read_plot_box "$work/node.png"
hover_point 0
echo "the node's readout: $shown"
[[ $shown == "$node|"[0-9]*-[0-9]*"|Swapping: "[0-9]*" pages/s|Discarding: "* ]] ||
    fail "the node's readout does not name the node above the time: '$shown'"
grep -qE 'B/s' <<<"$shown" && fail "the node's readout gives bytes: '$shown'"
readout=""
window=$local_window
import -window "$window" "$work/local.png"
read_plot_box "$work/local.png"
hover_point 0
echo "this machine's readout: $shown"
[[ $shown == [0-9]*-[0-9]*"|Swapping: "[0-9,]*" pages/s, "*"B/s|"* ]] ||
    fail "this machine's readout changed: '$shown'"
readout=""

# 3. No box: nothing went wrong.
boxes=$(box_texts)
[ -z "$boxes" ] || fail "boxes were shown: $boxes"

# 4. The node's horizontal grid is saved to the node's record alone; this machine's monitor, still
# running, then saves its own place, interval and flags to its own.
window=$node_window
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
key alt+h
key F3
monitor=$node_monitor
wait_exit
saved=$record
record=$node_record
read_record
record=$saved
(( FLAGS & 0x4 )) || fail "the node's record has no horizontal grid (flags $FLAGS)"
cmp -s "$record" "$work/local-before" || fail "the node's monitor changed this machine's record"
window=$local_window
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
key F3
monitor=$local_monitor
wait_exit
read_record
seconds=$(od -An -tu2 -j18 -N2 "$record" | tr -d ' ')
[ "$RX,$RY,$CX,$CY,$seconds" = "524,300,480,320,5" ] && ! (( FLAGS & 0x4 )) ||
    fail "this machine's record is not its own: ${CX}x$CY at $RX,$RY, $seconds s, flags $FLAGS"
echo "records: $(cd "$XDG_CONFIG_HOME/Corvane" && echo *); the node's took its grid, this machine's kept its own"

# 5. The stock exporter serves no pgsteal_file: one box names the node and the flag to add, and
# the swapping graph goes on.
exporter_flags=()
start_exporter 0
node="127.0.0.1:$exporter_port"
start_node_monitor "$node" 1 100 480 320 20 300
wait_for sh -c 'xdotool search --name "^List Message Box\$" >/dev/null 2>&1' ||
    fail "no box for the missing counter"
sleep 1
boxes=$(box_texts)
echo "box: $boxes"
[ "$(wc -l <<<"$boxes")" -eq 1 ] || fail "not one box: $boxes"
[[ $boxes == *"The node $node serves no node_vmstat_pgsteal_file"*"--collector.vmstat.fields="*"pgsteal_"* ]] ||
    fail "the box does not name the node and the flag: $boxes"
import -window root "$pictures/node-without-pgsteal.png"
close_boxes
sleep 4
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
import -window "$window" "$work/stock.png"
read_plot_box "$work/stock.png"
read_points "$work/stock-points.txt"
points=$(wc -l <"$work/stock-points.txt")
echo "stock exporter: $points points, the newest: $(tail -n 1 "$work/stock-points.txt")"
[ "$points" -ge 3 ] || fail "the graph did not go on after the box: $points points"
grep -q "|Swapping: [0-9,]* pages/s|" "$work/stock-points.txt" || fail "no swapping value"
[ -z "$(box_texts)" ] || fail "the box came again"
key F3
wait_exit
echo "end-to-end: a node's monitor is named, keeps its own record, shows pages, and tells a missing counter once"
