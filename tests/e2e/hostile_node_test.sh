#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a node and a Prometheus server that send what no kernel or server should, from a
# small server of the test's own (counting_node.py) on a free loopback port: swapping at 1,000
# pages a second, discarding at 2,000, swapping in at 500.
# 1. Prometheus answers with samples at 1e300 seconds: one box naming the server, and the
#    monitor goes on with live points of the node.
# 2. The node's swapping counter jumps by 2^40 in one second: no point stands above the node's
#    rate and no box comes.
# 3. The node serves its swapping counter as NaN for a while: one box saying so; the points of
#    those seconds read "not measured" with why, the other graphs go on at their rates.
# 4. A host name in UTF-8 is shown with its letters in the title.
# Read back through the readout, as a person reads it with the pointer.
set -euo pipefail
source "$(dirname "$0")/node_servers.sh" "$3" boxes
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC
start_accessibility_bus

swap=1000
discard=2000
swapin=500
mkdir -p "$work/node"
python3 "$(dirname "$0")/counting_node.py" "$work/node" "$swap" "$discard" "$swapin" \
    >"$work/node/port" 2>"$work/node.log" &
pids+=($!)
wait_for test -s "$work/node/port" || fail "the hostile node did not start"
port=$(head -n 1 "$work/node/port")
node="127.0.0.1:$port"

# 1. The answer at 1e300 seconds, before any live point.
start_node_monitor "$node" 1 65000 700 360 20 300 --prometheus "http://$node"
one_box_saying "Prometheus server $node" "the answer at 1e300 seconds"
close_boxes
kill -0 "$monitor" || fail "the monitor ended"

# 2. The jump, after a few seconds of steady counting.
sleep 4
touch "$work/node/jump"
sleep 5
[ -z "$(box_texts)" ] || fail "a box came for the jump: $(box_texts)"

# 3. NaN for five seconds.
touch "$work/node/nan"
one_box_saying "node_vmstat_pswpout" "the counter served as NaN"
sleep 4
rm "$work/node/nan"
close_boxes
sleep 4
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
import -window "$window" "$pictures/hostile-node.png"
read_plot_box "$pictures/hostile-node.png"
read_points "$work/points.txt"
cp "$work/points.txt" "$pictures/hostile-node-points.txt"
python3 - "$work/points.txt" "$swap" "$discard" "$swapin" <<'PY' || fail "the points of the hostile node"
import re, sys
path, swap, discard, swapin = sys.argv[1], *map(int, sys.argv[2:])
def rate(line, name):
    match = re.search(r"\|%s: ([\d,]+) pages/s" % name, line)
    return int(match[1].replace(",", "")) if match else None
faults, measured, unmeasured, anew = [], 0, 0, 0
lines = [line.strip() for line in open(path)]
for line in lines:
    s, d, i = rate(line, "Swapping"), rate(line, "Discarding"), rate(line, "Swapping in")
    if s is None:
        # The second of the jump starts the counter anew; the NaN seconds say what was served.
        if "|Swapping: not measured (its counter started anew)|" in line:
            anew += 1
        elif "|Swapping: not measured (The node " in line and "node_vmstat_pswpout as nan" in line:
            unmeasured += 1
        else:
            faults.append("a point with no swapping rate that does not say why: " + line)
    else:
        measured += 1
        if s > 1.1 * swap:
            faults.append("a point above the node's swapping rate: " + line)
    # The first second of a point may miss the stretch before the first live read.
    if d is None or i is None or d > 1.1 * discard or i > 1.1 * swapin:
        faults.append("discarding or swapping in off its rate: " + line)
print(f"{len(lines)} points: {measured} with a swapping rate, {unmeasured} not measured while "
      f"served as NaN, {anew} starting anew")
if unmeasured < 3:
    faults.append(f"{unmeasured} points say why they were not measured in five seconds of NaN")
if anew < 1:
    faults.append("no point says the counter started anew after the jump")
if measured < 8:
    faults.append(f"{measured} points measured")
for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
[ -z "$(box_texts)" ] || fail "a box is open: $(box_texts)"
key F3
wait_exit

# 4. A host name in UTF-8 (it resolves nowhere: the monitor says so and goes on).
start_node_monitor "h$(printf '\xc3\xa4').example:9100" 1 65000 700 360 20 300
host="h$(printf '\xc3\xa4').example:9100"
[[ $(xdotool getwindowname "$window") == "$host - "* ]] ||
    fail "the title does not spell the host name: $(xdotool getwindowname "$window")"
wait_for sh -c 'xdotool search --name "^List Message Box\$" >/dev/null 2>&1' ||
    fail "no box for the host that resolves nowhere"
sleep 1
[[ $(box_texts) == *"The node $host "* ]] || fail "the box does not spell the host: $(box_texts)"
close_boxes
key F3
wait_exit
echo "end-to-end: a hostile node and server are told once each, draw no spike and no made-up zero"
