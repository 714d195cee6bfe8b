#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: the fleet window over the real Prometheus scraping 1,000 nodes every second, all
# served by one small process (fleet_nodes.py) at paths of their own, each given its instance
# by relabeling; a handful swap and stall at known rates, the rest idle. Read back through
# AT-SPI:
# 1. The first rows come within 3 s; the top rows are the thrashing nodes in the order of their
#    stall, their swap rates and stall within 10 % of the served ones. The window's CPU time
#    over six intervals and its peak memory are measured and held to 50 ms an interval and
#    80 MB.
# 2. A node whose exporter stops greys out and then leaves; one whose counters reset shows no
#    spike.
# 3. A Prometheus that is stopped is told once in the status line; started again, it is read
#    again.
set -euo pipefail
screen_width=1280
screen_height=1024
source "$(dirname "$0")/node_servers.sh" "$3" boxes
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC
start_accessibility_bus

nodes=1000
# node:stall:out:in; node 42 thrashes until it stops, node 77 until its counters reset.
thrashing="7:0.6:4000:900,123:0.35:2000:300,500:0.2:800:100,999:0.08:50:20,42:0.5:1500:100,77:0.45:3000:500"
control="$work/control"
: >"$control"
nodes_port=$(free_port)
start_server "$work/nodes.log" "$nodes_port" timeout 600 python3 "$(dirname "$0")/fleet_nodes.py" \
    "$nodes_port" "$nodes" "$thrashing" "$control" || fail "the nodes did not start"

fleet_prometheus_config "$nodes_port" "$nodes" >"$work/prometheus.yml"
prometheus_port=$(free_port)
run_prometheus() {
    start_server "$work/prometheus.log" "$prometheus_port" prometheus \
        "--config.file=$work/prometheus.yml" "--storage.tsdb.path=$work/prometheus" \
        "--web.listen-address=127.0.0.1:$prometheus_port" --log.level=warn ||
        fail "Prometheus did not start"
    prometheus_pid=$server_pid
}
run_prometheus
prometheus="http://127.0.0.1:$prometheus_port"
scraped() {
    python3 - "$prometheus" <<'PY'
import json, sys, urllib.parse, urllib.request
query = urllib.parse.urlencode({"query": "count(up == 1)"})
try:
    answer = json.load(urllib.request.urlopen(sys.argv[1] + "/api/v1/query?" + query, timeout=2))
    print(answer["data"]["result"][0]["value"][1])
except Exception:
    print(0)
PY
}
for _ in $(seq 60); do
    [ "$(scraped)" -ge "$nodes" ] && break
    sleep 1
done
[ "$(scraped)" -ge "$nodes" ] || fail "Prometheus scrapes $(scraped) of the $nodes nodes"
sleep 3

fleet_text() { /usr/bin/python3 "$(dirname "$0")/accessible_tree.py" fleet 2>/dev/null || true; }
title="Fleet - $prometheus"
monitor_args=(--fleet "$prometheus" --match 'job="node"' -geometry 900x640)
started=$(date +%s.%N)
start_monitor
first=""
for _ in $(seq 100); do
    first=$(fleet_text)
    [[ $first == node* ]] && break
    sleep 0.1
done
first_view=$(python3 -c "import time; print('%.1f' % (time.time() - $started))")
[[ $first == node* ]] || fail "no rows: '$first'"
echo "first rows after $first_view s (the window's start included)"
python3 -c "import sys; sys.exit(float('$first_view') > 3 + 1)" ||
    fail "the first rows came after $first_view s"

# Rows of the description, "instance out N/s in N/s stall N %[ grey]".
check_rows() {
    python3 - "$1" "$2" <<'PY'
import re, sys
text, expected = sys.argv[1], sys.argv[2]
rows = [r for r in text.split("; ") if re.match(r"node\d+:9100 ", r)]
want = [tuple(item.rsplit(":", 3)) for item in expected.split(",")]
faults = []
for (name, stall, out, swap_in), row in zip(want, rows):
    m = re.match(r"(\S+) out (\d+)/s in (\d+)/s stall (\d+) %", row)
    if m is None or m.group(1) != name:
        faults.append("expected %s, found %r" % (name, row))
        continue
    for what, got, served in (("out", m.group(2), out), ("in", m.group(3), swap_in),
                              ("stall", m.group(4), float(stall) * 100)):
        if abs(float(got) - float(served)) > 0.1 * float(served) + 1:
            faults.append("%s %s %s, served %s" % (name, what, got, served))
print("\n".join(rows[:len(want) + 1]))
if faults:
    print("FAULTS: " + "; ".join(faults))
    sys.exit(1)
PY
}
sleep 11
expected="node0007:9100:0.6:4000:900,node0042:9100:0.5:1500:100,node0077:9100:0.45:3000:500"
expected+=",node0123:9100:0.35:2000:300,node0500:9100:0.2:800:100,node0999:9100:0.08:50:20"
check_rows "$(fleet_text)" "$expected" || fail "the top rows are not the thrashing nodes"

ticks_before=$(awk '{print $14 + $15}' "/proc/$monitor/stat")
sleep 30
ticks_after=$(awk '{print $14 + $15}' "/proc/$monitor/stat")
hz=$(getconf CLK_TCK)
per_interval=$(( (ticks_after - ticks_before) * 1000 / hz / 6 ))
peak=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$monitor/status")
echo "CPU: $per_interval ms an interval over six; peak memory $peak MB"
[ "$per_interval" -le 50 ] || fail "$per_interval ms of CPU an interval"
[ "$peak" -le 80 ] || fail "$peak MB of memory at the peak"
mkdir -p "$pictures"
import -window "$window" "$pictures/fleet.png"

# 2. Node 42's exporter stops; node 77's counters restart from 0.
printf 'stop 42\nreset 77\n' >"$control"
sleep 22
text=$(fleet_text)
echo "$text" | tr ';' '\n' | grep -E "node0042|node0077" || true
grep -q "node0042:9100 .* grey" <<<"$text" || fail "the stopped node is not greyed: $text"
python3 - "$text" <<'PY' || fail "the reset node shows a spike"
import re, sys
m = re.search(r"node0077:9100 out (\d+)/s in (\d+)/s", sys.argv[1])
sys.exit(0 if m is None or int(m.group(1)) <= 3300 else 1)
PY
sleep 40
text=$(fleet_text)
grep -q "node0042:9100" <<<"$text" && fail "the stopped node did not leave: $text"
echo "the stopped node greyed and left"

# 3. Prometheus stops, and is started again on its port and storage.
kill "$prometheus_pid"
wait "$prometheus_pid" 2>/dev/null || true
sleep 7
text=$(fleet_text)
grep -q "The Prometheus server 127.0.0.1:$prometheus_port" <<<"$text" ||
    fail "the status line does not tell of the stopped server: $text"
[ "$(grep -o "The Prometheus server" <<<"$text" | wc -l)" -eq 1 ] || fail "told more than once: $text"
run_prometheus
for _ in $(seq 30); do
    text=$(fleet_text)
    grep -q "The Prometheus server" <<<"$text" || break
    sleep 1
done
grep -q "The Prometheus server" <<<"$text" && fail "not read again: $text"
[[ $text == node0007:9100* ]] || fail "the rows did not come back: $text"
echo "the stopped server was told once and read again"

# 4. The monitor's interval item: 10 s restarts the view, whose points then span 10 s each.
key alt+i
# The dialog takes the focus, its field first.
sleep 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 10
xdotool key --clearmodifiers Return
sleep 23
text=$(fleet_text)
python3 - "$text" <<'PY' || fail "the view did not restart at 10 s: $text"
import re, sys
m = re.match(r"node0007:9100 out \d+/s in \d+/s stall \d+ % over (\d+) s", sys.argv[1])
sys.exit(0 if m and 9 <= int(m.group(1)) <= 31 else 1)
PY
echo "the interval of 10 s restarted the view: $(cut -d';' -f1 <<<"$text")"
