#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end under real swapping: the real Prometheus scrapes this machine's real node_exporter
# beside 50 idle nodes (fleet_nodes.py), and the fleet window watches them all while
# pressure-swap runs for 15 s. This machine's row rises to the top, and its stall over the view
# agrees within 10 % with the kernel's own (/proc/pressure/memory, read by the test) over the
# same seconds: the window tells how long its view measured, and the stall outside the burst is
# the machine's idle share on both sides.
set -euo pipefail
source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap
source "$(dirname "$0")/node_servers.sh" "$3" boxes
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC
start_accessibility_bus
[ -r /proc/pressure/memory ] || skip "this kernel tells no memory pressure"

start_exporter 0
nodes_port=$(free_port)
start_server "$work/nodes.log" "$nodes_port" timeout 300 python3 "$(dirname "$0")/fleet_nodes.py" \
    "$nodes_port" 50 "" || fail "the idle nodes did not start"
python3 - "$nodes_port" "$exporter_port" >"$work/prometheus.yml" <<'PY'
import sys
port, exporter = int(sys.argv[1]), int(sys.argv[2])
print("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n  - job_name: node\n"
      f"    static_configs:\n      - targets: ['127.0.0.1:{exporter}']\n  - job_name: idle\n"
      "    static_configs:")
for n in range(50):
    print(f"      - targets: ['127.0.0.1:{port}']\n"
          f"        labels: {{path: '/node/{n}', node: 'idle{n:02d}:9100', job: node}}")
print("    relabel_configs:\n      - source_labels: [path]\n        target_label: __metrics_path__\n"
      "      - source_labels: [node]\n        target_label: instance\n"
      "      - regex: 'path|node'\n        action: labeldrop")
PY
prometheus_port=$(free_port)
start_server "$work/prometheus.log" "$prometheus_port" prometheus \
    "--config.file=$work/prometheus.yml" "--storage.tsdb.path=$work/prometheus" \
    "--web.listen-address=127.0.0.1:$prometheus_port" --log.level=warn ||
    fail "Prometheus did not start"
prometheus="http://127.0.0.1:$prometheus_port"
sleep 4

# The kernel's stall total (microseconds, "some") ten times a second: UTC seconds, total.
python3 - "$work/pressure.txt" <<'PY' &
import sys, time
with open(sys.argv[1], "w", buffering=1) as out:
    while True:
        with open("/proc/pressure/memory") as f:
            total = int(f.readline().split("total=")[1])
        out.write("%.3f %d\n" % (time.time(), total))
        time.sleep(0.1)
PY
pids+=($!)

fleet_text() { /usr/bin/python3 "$(dirname "$0")/accessible_tree.py" fleet 2>/dev/null || true; }
title="Fleet - $prometheus"
monitor_args=(--fleet "$prometheus" --match 'job="node"')
start_monitor
sleep 6
run_pressure pressure-swap 15 "$work/swap.log"
# The burst's last points reach the view.
sleep 11
text=$(fleet_text)
read_at=$(date +%s.%N)
echo "$text" | tr ';' '\n' | head -n 3
mkdir -p "$pictures"
import -window "$window" "$pictures/fleet-pressure.png"
python3 - "$text" "127.0.0.1:$exporter_port" "$work/pressure.txt" "$read_at" <<'PY' ||
import re, sys
text, node, log, read_at = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
rows = [r for r in text.split("; ") if re.match(r"\S+:\d+ out", r)]
if not rows or not rows[0].startswith(node + " "):
    sys.exit("this machine's row is not at the top: %r" % rows[:3])
m = re.match(r"\S+ out \S+ in \S+ stall (\d+) % over (\d+) s", rows[0])
shown, seconds = int(m.group(1)), int(m.group(2))
samples = [tuple(map(float, line.split())) for line in open(log)]
# The view ends at the newest scrape of the last query, within an interval and a scrape of the
# reading; the kernel's share over the same length, ending as late and as early as it may.
shares = []
for end_lag in (0.0, 6.0):
    end = read_at - end_lag
    start = end - seconds
    inside = [s for s in samples if start <= s[0] <= end]
    shares.append((inside[-1][1] - inside[0][1]) / 1e6 / (inside[-1][0] - inside[0][0]) * 100)
low, high = min(shares), max(shares)
print("window %d %% over %d s; kernel %.1f-%.1f %% over the same length" % (shown, seconds,
                                                                          low, high))
if not (low * 0.9 - 1 <= shown <= high * 1.1 + 1):
    sys.exit("the stall shown is not the kernel's")
PY
    fail "the fleet's stall of this machine disagrees with the kernel's"
