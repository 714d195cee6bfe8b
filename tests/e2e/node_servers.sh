# SPDX-License-Identifier: MIT
# What the end-to-end tests of a watched node need before they start a display: the real
# node_exporter and Prometheus, each started by the test on a free loopback port and ended with
# it; and, as the test asks for them after the shared tools' folder: "boxes", the texts of the
# monitors' message boxes read through AT-SPI (under dbus-run-session), and "fake-vmstat", for
# an exporter whose counters the test chooses: the shared tool's file, which the exporter reads
# as its /proc/vmstat (--path.procfs). skip exits 77 (skipped, with the reason);
# start_node_monitor starts a monitor of a node from a record of its own; fleet_prometheus_config
# has Prometheus scrape the nodes of fleet_nodes.py; read_node_counters and held read the node's
# counters and what Prometheus holds of them.

tools=$1
shift

skip() { echo "SKIPPED: $*"; exit 77; }

command -v prometheus-node-exporter >/dev/null ||
    skip "prometheus-node-exporter is missing (tools/setup test installs it)"
command -v prometheus >/dev/null || skip "prometheus is missing (tools/setup test installs it)"
command -v python3 >/dev/null || skip "python3 (this test's reader) is missing"
for need in "$@"; do
    case $need in
        boxes)
            [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import gi' 2>/dev/null ||
                skip "python3-gi, which reads the message boxes through AT-SPI, is missing"
            [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] ||
                skip "no session bus: run the test under dbus-run-session, as ctest does"
            ;;
        fake-vmstat)
            [ -x "$tools/fake-vmstat" ] ||
                skip "fake-vmstat is not at $tools (set CORVANE_PRESSURE_TOOLS)"
            ;;
    esac
done

# The flags that give the monitor every counter it reads; a test may set exporter_flags to
# others (none: the stock exporter).
exporter_flags=(--collector.disable-defaults --collector.vmstat --collector.pressure
    '--collector.vmstat.fields=^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|zswpout|zswpin).*')

# A port nothing listens on now, picked by the kernel.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

listening() {
    python3 -c '
import socket, sys
s = socket.socket()
s.settimeout(0.2)
sys.exit(s.connect_ex(("127.0.0.1", int(sys.argv[1]))))' "$1"
}

# Starts COMMAND... (which listens on PORT) with its output in LOG and waits at most 20 s until
# it listens; sets server_pid. False once it has ended (the port taken meanwhile, a bad flag).
start_server() {
    local log=$1 port=$2
    shift 2
    "$@" >"$log" 2>&1 &
    server_pid=$!
    pids+=("$server_pid")
    for _ in $(seq 200); do
        listening "$port" && return 0
        kill -0 "$server_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Starts the exporter with exporter_flags and FLAG... on PORT, or on a free port when PORT is 0
# (tried again on another if it was taken meanwhile); sets exporter_port and exporter_pid.
start_exporter() {
    local wanted=$1 port attempt
    shift
    for attempt in 1 2 3; do
        port=$wanted
        [ "$port" -eq 0 ] && port=$(free_port)
        if start_server "$work/exporter-$port.log" "$port" prometheus-node-exporter \
            "--web.listen-address=127.0.0.1:$port" "${exporter_flags[@]}" "$@"; then
            exporter_port=$port
            exporter_pid=$server_pid
            return 0
        fi
        [ "$wanted" -eq 0 ] || break
    done
    cat "$work"/exporter-*.log >&2
    fail "node_exporter did not start"
}

# A folder the exporter reads as its /proc: fake-vmstat keeps its vmstat for SECONDS, with each
# COUNTER:RATE:ON:OFF, and the pressure files, which the exporter reads all three of, stand
# still. Sets procfs.
fake_procfs() {
    procfs="$work/proc"
    mkdir -p "$procfs/pressure"
    local resource
    for resource in cpu io memory; do
        printf '%s avg10=0.00 avg60=0.00 avg300=0.00 total=1000\n' some full \
            >"$procfs/pressure/$resource"
    done
    "$tools/fake-vmstat" "$procfs/vmstat" "$@" >"$work/fake-vmstat.log" 2>&1 &
    pids+=($!)
    wait_for test -s "$procfs/vmstat" || fail "fake-vmstat wrote no file"
}

# Prometheus scraping 127.0.0.1:TARGET every second, its configuration and storage in the test's
# folder; sets prometheus_port.
start_prometheus() {
    local target=$1 port attempt
    cat >"$work/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ['127.0.0.1:$target']
EOF
    for attempt in 1 2 3; do
        port=$(free_port)
        if start_server "$work/prometheus-$port.log" "$port" prometheus \
            "--config.file=$work/prometheus.yml" "--storage.tsdb.path=$work/prometheus" \
            "--web.listen-address=127.0.0.1:$port" --log.level=warn; then
            prometheus_port=$port
            return 0
        fi
    done
    cat "$work"/prometheus-*.log >&2
    fail "Prometheus did not start"
}

# Prometheus's configuration for COUNT nodes served by fleet_nodes.py on 127.0.0.1:PORT, scraped
# every second in the job "node": node N at its path /node/N, its instance label nodeNNNN:9100.
fleet_prometheus_config() {
    python3 - "$1" "$2" <<'PY'
import sys
port, count = int(sys.argv[1]), int(sys.argv[2])
print("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n  - job_name: node\n"
      "    static_configs:")
for n in range(count):
    print(f"      - targets: ['127.0.0.1:{port}']\n"
          f"        labels: {{path: '/node/{n}', node: 'node{n:04d}:9100'}}")
print("    relabel_configs:\n      - source_labels: [path]\n        target_label: __metrics_path__\n"
      "      - source_labels: [node]\n        target_label: instance\n"
      "      - regex: 'path|node'\n        action: labeldrop")
PY
}

# Reads the node's counters on 127.0.0.1:PORT (at PATH, /metrics unless given) ten times a second
# into FILE, one line a read: UTC seconds, swapping, discarding; in the background, until the
# test ends.
read_node_counters() {
    python3 - "$1" "$2" "${3:-/metrics}" <<'PY' &
import sys, time, urllib.request
port, path, at = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, "w", buffering=1) as out:
    while True:
        before = time.time()
        body = urllib.request.urlopen("http://127.0.0.1:%s%s" % (port, at), timeout=2).read()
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
}

# The samples the Prometheus server at URL holds of instance NODE over the last minute.
held() {
    python3 - "$1" "$2" <<'PY'
import json, sys, urllib.parse, urllib.request
query = urllib.parse.urlencode({"query": 'node_vmstat_pswpout{instance="%s"}[60s]' % sys.argv[2]})
try:
    answer = json.load(urllib.request.urlopen(sys.argv[1] + "/api/v1/query?" + query, timeout=2))
    print(sum(len(r["values"]) for r in answer["data"]["result"]))
except Exception:
    print(0)
PY
}

# Starts a monitor of NODE (host:port), given ARG... after --node, once it has written the
# node's own record as put_record writes one: NODE SECONDS MAXIMUM CX CY X Y [ARG...].
start_node_monitor() {
    local node=$1
    put_record "$XDG_CONFIG_HOME/Corvane/Options@$node" "$2" "$3" "$4" "$5" "$6" "$7"
    shift 7
    title="$node - Swapping/Discarding Monitor"
    monitor_args=(--node "http://$node" "$@")
    start_monitor
}
