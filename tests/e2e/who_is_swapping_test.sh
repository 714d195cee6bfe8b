#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: who is swapping. The monitor runs under Xvfb + openbox at 5 s per point while
# pressure-swap's hog (a python3 process in a memory cgroup) is swapped out. The test reads the
# hog's VmSwap from /proc itself all along; over the point in which it changed the most, the
# readout's first line of who is swapping must name the hog, with the change it gives (to swap
# less back) within 20 % of the change of the hog's VmSwap over the point. The screen with that
# readout is left in the pictures as who-is-swapping.png. Exits 77 (skipped, with the reason)
# where no pressure can be made here.
set -euo pipefail

source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"

# Every tenth of a second, each hog's VmSwap: epoch seconds, the local time of day, pid, KiB.
log_hog_swap() {
    local folder pid kib
    while :; do
        for folder in /sys/fs/cgroup/pressure-swap.* /sys/fs/cgroup/memory/pressure-swap.*; do
            [ -f "$folder/cgroup.procs" ] || continue
            for pid in $(cat "$folder/cgroup.procs" 2>/dev/null); do
                [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = python3 ] || continue
                kib=$(awk '$1 == "VmSwap:" {print $2}' "/proc/$pid/status" 2>/dev/null)
                [ -n "$kib" ] && echo "$(date +%s.%N) $(date +%T) $pid $kib"
            done
        done
        sleep 0.1
    done
}

put_record "$record" 5 65000 640 400 100 100
start_monitor
sleep 2
log_hog_swap >"$work/hog.log" &
logger=$!
pids+=($logger)
run_pressure pressure-swap 12 "$work/swap.log"
# The point the run ends in closes.
sleep 7
kill "$logger"
[ -s "$work/hog.log" ] || skip "no python3 hog was found in pressure-swap's cgroup"

import -window "$window" "$work/plot.png"
read_plot_box "$work/plot.png"
read_points "$work/points"

# The point over which the hog's VmSwap grew the most (its end, when the process goes, takes
# its swap with it and moves nothing): its index among the points read, the
# hog's pid, the change in MiB, and the readout's first line after the memory stall's.
read -r point hog change first < <(python3 - "$work/hog.log" "$work/points" <<'PY'
import re, sys
samples = {}
hogs = set()
for line in open(sys.argv[1]):
    _, clock, pid, kib = line.split()
    samples.setdefault(clock, []).append(int(kib))
    hogs.add(pid)
def seconds(clock):
    h, m, s = (int(x) for x in clock.split(":"))
    return h * 3600 + m * 60 + s
by_second = {seconds(c): sum(v) / len(v) for c, v in samples.items()}
first, last = min(by_second), max(by_second)
def swap_at(second):
    # Before the hog started it held no swap.
    if second < first:
        return 0.0
    near = min(by_second, key=lambda s: abs(s - second))
    return by_second[near]
best = None
for k, line in enumerate(open(sys.argv[2])):
    fields = line.rstrip("\n").split("|")
    span = re.match(r"(\d+:\d+:\d+)-(\d+:\d+:\d+)", fields[0])
    if not span:
        continue
    start, end = seconds(span.group(1)), seconds(span.group(2))
    change = (swap_at(end) - swap_at(start)) / 1024
    stall = [i for i, f in enumerate(fields) if f.startswith("Memory stall")]
    who = fields[stall[0] + 1] if stall and stall[0] + 1 < len(fields) else "-"
    print(k, fields[0], round(change, 1), who, file=sys.stderr)
    if best is None or change > best[2]:
        best = (k, "/".join(sorted(hogs)), change, who.replace(" ", "_") or "-")
print(*best)
PY
)
echo "the hog ($hog) grew its swap by $change MiB over point $point; the readout's first line of who: ${first//_/ }"
python3 -c "import sys; sys.exit(0 if $change > 20 else 1)" ||
    skip "the hog's swap grew too little to measure ($change MiB): $(tail -n 3 "$work/swap.log")"
[[ $first =~ ^python3_\(([0-9]+)\):_ ]] || fail "the first line of who does not name a python3 process: ${first//_/ }"
[[ /$hog/ == */${BASH_REMATCH[1]}/* ]] || fail "the first line names pid ${BASH_REMATCH[1]}, not the hog ($hog)"
# "620 MiB to swap, 12 MiB back": what it gives in MiB.
readout_change=$(python3 - "${first//_/ }" <<'PY'
import re, sys
units = {"KiB": 1 / 1024, "MiB": 1, "GiB": 1024}
def amount(pattern):
    found = re.search(r"([\d,]+) (KiB|MiB|GiB) " + pattern, sys.argv[1])
    return int(found.group(1).replace(",", "")) * units[found.group(2)] if found else 0
print(amount("to swap") - amount("back"))
PY
)
echo "the readout gives $readout_change MiB"
python3 -c "import sys; sys.exit(0 if abs($readout_change - $change) <= 0.2 * abs($change) else 1)" ||
    fail "the readout gives $readout_change MiB, the hog's VmSwap changed by $change MiB (over 20 % apart)"

# The screen as the user sees it, the readout beside the pointer.
hover_point "$point"
sleep 0.5
import -window root "$pictures/who-is-swapping.png"
key F3
wait_exit
echo "who is swapping: the readout names the hog and its swap as /proc gives it"
