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

# The node's counters as the test reads them, ten times a second: UTC seconds, swapping,
# discarding.
python3 - "$exporter_port" "$work/counters.txt" <<'PY' &
import sys, time, urllib.request
port, path = sys.argv[1], sys.argv[2]
with open(path, "w", buffering=1) as out:
    while True:
        before = time.time()
        body = urllib.request.urlopen("http://127.0.0.1:%s/metrics" % port, timeout=2).read()
        now = (before + time.time()) / 2
        values = {}
        for line in body.decode().splitlines():
            name, _, value = line.partition(" ")
            values[name] = value
        out.write("%.3f %s %s\n" % (now, values["node_vmstat_pswpout"],
                                    values["node_vmstat_pgsteal_file"]))
        time.sleep(0.1)
PY
pids+=($!)

# Samples Prometheus holds of the node over the last minute.
held() {
    python3 - "$prometheus" "$1" <<'PY'
import json, sys, urllib.parse, urllib.request
query = urllib.parse.urlencode({"query": 'node_vmstat_pswpout{instance="%s"}[60s]' % sys.argv[2]})
try:
    answer = json.load(urllib.request.urlopen(sys.argv[1] + "/api/v1/query?" + query, timeout=2))
    print(sum(len(r["values"]) for r in answer["data"]["result"]))
except Exception:
    print(0)
PY
}
for _ in $(seq 90); do
    [ "$(held "$node")" -ge 50 ] && break
    sleep 1
done
[ "$(held "$node")" -ge 50 ] || fail "Prometheus holds $(held "$node") samples of the node after 90 s"

# 1. The first window, at one second per point.
started=$(date +%s)
start_node_monitor "$node" 1 65000 900 400 20 300 --prometheus "$prometheus"
import -window "$window" "$pictures/node-history.png"
read_plot_box "$pictures/node-history.png"
read_points "$work/history-points.txt"
cp "$work/history-points.txt" "$pictures/node-history-points.txt"
[ -z "$(box_texts)" ] || fail "a box came: $(box_texts)"
python3 - "$work/history-points.txt" "$work/counters.txt" "$started" <<'PY'
import bisect, re, sys
points_path, counters_path, started = sys.argv[1], sys.argv[2], int(sys.argv[3])
times, swapped, discarded = [], [], []
for line in open(counters_path):
    t, s, d = line.split()
    times.append(float(t)); swapped.append(float(s)); discarded.append(float(d))
def at(values, t):
    i = bisect.bisect_left(times, t)
    if i == 0 or i == len(times):
        return None
    f = (t - times[i - 1]) / (times[i] - times[i - 1])
    return values[i - 1] + f * (values[i] - values[i - 1])
def rate(values, a, b):
    va, vb = at(values, a), at(values, b)
    return None if va is None or vb is None else (vb - va) / (b - a)
day = started - started % 86400
points = []
for line in open(points_path):
    m = re.match(r'[^|]+\|(\d+):(\d+):(\d+)-(\d+):(\d+):(\d+)\|Swapping: ([\d,]+) pages/s\|'
                 r'Discarding: ([\d,]+) pages/s', line)
    if not m:
        sys.exit("FAIL: a readout that names no node or gives bytes: " + line.strip())
    h1, m1, s1, h2, m2, s2 = map(int, m.groups()[:6])
    points.append((day + h1 * 3600 + m1 * 60 + s1, day + h2 * 3600 + m2 * 60 + s2,
                   int(m[7].replace(',', '')), int(m[8].replace(',', ''))))
stored = [p for p in points if p[1] <= started]
faults, checked, edges = [], 0, 0
for a, b, s, d in stored:
    want_s, want_d = rate(swapped, a, b), rate(discarded, a, b)
    if want_s is None:
        continue
    # Spans are whole seconds and the scrapes fall within them: a point beside a change of rate
    # is only bounded by the rates on either side.
    around = [rate(swapped, a - 1, a), rate(swapped, b, b + 1)]
    if any(r is None or abs(r - want_s) > 0.25 * want_s for r in around):
        edges += 1
        known = [r for r in around + [want_s] if r is not None]
        if not 0.88 * min(known) <= s <= 1.12 * max(known):
            faults.append(f"{a}-{b}: {s} pages/s beside a change from {min(known):.0f} to "
                          f"{max(known):.0f}")
        continue
    checked += 1
    # fake-vmstat moves its counters twenty times a second, a twentieth of a second's pages at a
    # time, and the scrapes fall up to half a second from the span's whole seconds.
    if abs(s - want_s) > 0.12 * want_s or abs(d - want_d) > 0.12 * want_d:
        faults.append(f"{a}-{b}: {s} and {d} pages/s, the node counted {want_s:.0f} and "
                      f"{want_d:.0f}")
# Over the whole history every page the node counted is in exactly one point.
drawn = sum(s * (b - a) for a, b, s, _ in stored)
counted = at(swapped, stored[-1][1]) - at(swapped, stored[0][0]) if stored else 0
print(f"the history's points add up to {drawn} pages swapped, the node counted {counted:.0f} "
      f"from {stored[0][0]} to {stored[-1][1]}" if stored else "no history")
if stored and abs(drawn - counted) > 0.03 * counted:
    faults.append(f"the points add up to {drawn} pages, the node counted {counted:.0f}")
print(f"{len(points)} points in the first window, {len(stored)} from before the start "
      f"({stored[0][0] - started if stored else 0} s to {stored[-1][1] - started if stored else 0} s); "
      f"{checked} agree with the node's counters, {edges} beside a change of rate; "
      f"swapping {min(p[2] for p in stored)}-{max(p[2] for p in stored)} pages/s" if stored else
      f"{len(points)} points, none from before the start")
if len(stored) < 45:
    faults.append(f"only {len(stored)} points from before the start")
elif max(p[2] for p in stored) < 4500:
    faults.append("the fifteen seconds at 5,000 pages/s are not in the history")
if checked < 30 or edges > 8:
    faults.append(f"{checked} points checked, {edges} beside a change")
for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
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
