#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a read of a node costs the monitor, measured on monitors that run at the same time, so
# that the machine's other load weighs on them alike: this machine's monitor and a node's, both
# at 1 s per point (and a node's of another build, given as BEFORE), watching the real
# node_exporter on a free loopback port started with the README's flags, in one X server with a
# window manager. For each program over SECONDS (default 120) after 5 s of settling, ROUNDS
# times (default 2): its CPU a minute, all threads and each one, and what a node's read costs
# over this machine's monitor, whole and in the sampler's thread alone.
#
#   node_together.sh BUILD [BEFORE]
#
# The X server takes a display number from CORVANE_E2E_DISPLAY (default 90) on.
set -euo pipefail
build=$(readlink -f "$1")
before=${2:+$(readlink -f "$2")}
seconds=${SECONDS_PER_RUN:-120}
rounds=${ROUNDS:-2}
here=$(dirname "$(readlink -f "$0")")

fail() { echo "node_together: $*" >&2; exit 1; }
[ -x "$build/corvane" ] || fail "build corvane in $build first"
command -v prometheus-node-exporter >/dev/null || fail "prometheus-node-exporter is missing"

. "$here/../tests/e2e/xvfb.sh"
start_xvfb 1920x1080x24 "$work/xvfb.log" || fail "Xvfb did not start"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
prometheus-node-exporter "--web.listen-address=127.0.0.1:$port" --collector.disable-defaults \
    --collector.vmstat --collector.pressure \
    '--collector.vmstat.fields=^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|zswpout|zswpin).*' \
    >"$work/exporter.log" 2>&1 &
pids+=($!)
node=127.0.0.1:$port
sleep 1

# The settings record at FILE: 350 x 200, 1 s per point, Y maximum 100, default colours.
record() {
    mkdir -p "$(dirname "$1")"
    python3 - "$1" <<'PY'
import struct, sys
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 200, 350, 100, 100, 0, 0, 1, 100, 0,
                     4, 0, 0, 0, 0, 0, 3, 0)
open(sys.argv[1], 'wb').write(record)
PY
}

# "name nanoseconds" for each thread of a process: the main thread is the window's, the other
# one named after the program the sampler's, the rest go by their names made one word.
threads_ns() {
    local task name
    for task in /proc/"$1"/task/*; do
        name=$(tr ' ' _ <"$task/comm")
        if [ "${task##*/}" = "$1" ]; then
            name=window
        elif [ "$name" = corvane ]; then
            name=sampler
        fi
        printf '%s %s\n' "$name" "$(awk '{print $1}' "$task/schedstat")"
    done 2>/dev/null
}

paging() {
    awk '$1 == "pswpout" || $1 == "pgsteal_file" {s += $2} END {printf "%.0f", s}' /proc/vmstat
}

names=(local-1s node-1s)
commands=("$build/corvane" "$build/corvane --node http://$node")
if [ -n "$before" ]; then
    names+=(before-node-1s)
    commands+=("$before --node http://$node")
fi

results="$work/results"
for round in $(seq "$rounds"); do
    started=()
    for i in "${!names[@]}"; do
        export XDG_CONFIG_HOME="$work/config-$round-${names[$i]}"
        case ${names[$i]} in
        local-*) record "$XDG_CONFIG_HOME/Corvane/Options" ;;
        *) record "$XDG_CONFIG_HOME/Corvane/Options@$node" ;;
        esac
        # shellcheck disable=SC2086
        ${commands[$i]} >"$work/${names[$i]}.log" 2>&1 &
        started+=($!)
        pids+=($!)
    done
    sleep 5
    for i in "${!names[@]}"; do threads_ns "${started[$i]}" >"$work/start-$i"; done
    p0=$(paging)
    sleep "$seconds"
    p1=$(paging)
    for i in "${!names[@]}"; do
        threads_ns "${started[$i]}" >"$work/end-$i"
        awk -v n="${names[$i]}" -v r="$round" -v s="$seconds" -v pg="$(((p1 - p0) / seconds))" '
            FNR == NR { t0[$1] += $2; next }
            { t1[$1] += $2 }
            END {
                for (t in t1) { d = (t1[t] - t0[t]) / 1e6 * 60 / s; all += d; line = line sprintf(" %s=%.1f", t, d) }
                printf "%s %s %.1f %s%s\n", n, r, all, pg, line
            }' "$work/start-$i" "$work/end-$i" | tee -a "$results"
        kill "${started[$i]}" 2>/dev/null || true
    done
    wait "${started[@]}" 2>/dev/null || true
done

# Medians over the rounds of the whole process and of the sampler's thread.
echo
awk '
function median(list,   n, i, j, t, a) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
    all[$1] = all[$1] " " $3
    for (f = 5; f <= NF; f++) {
        split($f, kv, "=")
        if (kv[1] == "sampler") sampler[$1] = sampler[$1] " " kv[2]
    }
    seen[$1] = 1
}
END {
    printf "| program | CPU ms per minute (rounds) | median | its sampler thread, median |\n|---|---|---|---|\n"
    for (p in seen) {
        a[p] = median(all[p]); s[p] = median(sampler[p])
        list = all[p]; gsub(/^ /, "", list); gsub(/ /, " / ", list)
        printf "| %s | %s | %.1f | %.1f |\n", p, list, a[p], s[p]
    }
    printf "\n| a read of a node over this machine'"'"'s monitor, 1 s per point | whole process | sampler thread |\n|---|---|---|\n"
    for (p in seen) if (p != "local-1s")
        printf "| %s | %.3f ms | %.3f ms |\n", p, (a[p] - a["local-1s"]) / 60, (s[p] - s["local-1s"]) / 60
}' "$results"
