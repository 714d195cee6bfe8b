#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end under real swapping: a node's monitor, watching this machine through the real
# node_exporter on a free loopback port, beside this machine's own monitor, both at 5 s per point
# with a Y maximum of 65000, the swap-in graph and the stall strip on, while the shared pressure
# tool makes the kernel swap. The node's swapping curve must stand within 30 % of the kernel's
# own average swap-out rate, as this machine's does: it is the same kernel, counted through the
# exporter. The picture of the two side by side is left as two-monitors.png.
# Exits 77 (skipped, with the reason) where no pressure can be made here.
set -euo pipefail

source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap
source "$(dirname "$0")/node_servers.sh" "$3"
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"

start_exporter 0
node="127.0.0.1:$exporter_port"
shown_flags=$((0x0400 | 0x0800))
put_record "$record" 5 65000 500 380 520 200 "$shown_flags"
start_monitor
local_window=$window
local_monitor=$monitor
put_record "$XDG_CONFIG_HOME/Corvane/Options@$node" 5 65000 500 380 4 200 "$shown_flags"
title="$node - Swapping/Discarding Monitor"
monitor_args=(--node "http://$node")
start_monitor
sleep 5

run_pressure pressure-swap 40 "$work/swap.log"
sleep 6
expect_swap_level "$pictures/node-pressure-swap.png" "$work/swap.log" "the node's swap burst"
outer_geometry
import -window root -crop "$((screen_width))x$((OUTER_H + 8))+0+$((OUTER_TOP - 4))" +repage \
    "$pictures/two-monitors.png"

for w in "$window:$monitor" "$local_window:$local_monitor"; do
    window=${w%%:*} monitor=${w#*:}
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    key F3
    wait_exit
done
echo "under pressure: the node's monitor shows the kernel's swap-out rate"
