#!/bin/bash
# SPDX-License-Identifier: MIT
# What a read of a node costs, against the real node_exporter on a free loopback port started
# with the README's flags (or, with --stock, with none): the monitor's CPU per read
# (corvane_node_read_bench) and the exporter's own over the same reads.
# Usage: bench/node_read.sh BUILD-DIR [READS] [PAUSE-MS] [--stock]
set -eu

build=$1
reads=${2:-2000}
pause=${3:-0}
stock=${4:-}
bench=$build/bench/corvane_node_read_bench
[ -x "$bench" ] || { echo "$bench is not built" >&2; exit 1; }
command -v prometheus-node-exporter >/dev/null || { echo "prometheus-node-exporter is missing" >&2; exit 1; }

flags=(--collector.disable-defaults --collector.vmstat --collector.pressure
    '--collector.vmstat.fields=^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|zswpout|zswpin).*')
[ "$stock" = --stock ] && flags=()

work=$(mktemp -d)
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
prometheus-node-exporter "--web.listen-address=127.0.0.1:$port" "${flags[@]}" >"$work/log" 2>&1 &
exporter=$!
trap 'kill $exporter 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    curl -sf -o "$work/body" "http://127.0.0.1:$port/metrics" && break
    sleep 0.1
done

# utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

before=$(ticks $exporter)
"$bench" "http://127.0.0.1:$port" "$reads" "$pause" "$work/body"
after=$(ticks $exporter)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v n="$reads" \
    'BEGIN { printf "the exporter'\''s CPU per read: %.0f us\n", t / hz * 1e6 / n }'
