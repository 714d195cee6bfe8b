#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end under real swapping: the monitor, at 1 s per point, is stopped with SIGSTOP for ten
# seconds (as a suspended laptop or a process starved under pressure is) while the shared
# pressure tool makes the kernel swap. Read back point by point through the readout, as a person
# reads it with the pointer, the points over the stopped span must add up to what the kernel
# swapped out meanwhile, spread evenly over the span, and no point may stand above one and a half
# times the kernel's busiest second of the run.
# Exits 77 (skipped, with the reason) where no pressure can be made here.
set -euo pipefail

source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
export TZ=UTC

# 1000 x 500 at (10, 150), 1 s per point, Y maximum 65000, no grids, default colours.
mkdir -p "$(dirname "$record")"
python3 - "$record" <<'PY'
import struct, sys
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 500, 1000, 150, 10, 0, 0, 1, 65000, 0, 4, 0, 0, 0, 0, 0, 3, 0)
open(sys.argv[1], 'wb').write(record)
PY

pswpout() { awk '$1 == "pswpout" {print $2}' /proc/vmstat; }

start_monitor

# The sampler is the program's thread besides the main one that carries its name.
sampler=""
for task in /proc/"$monitor"/task/*; do
    tid=${task##*/}
    [ "$tid" != "$monitor" ] && [ "$(cat "$task/comm")" = corvane ] && sampler=$tid
done
[ -n "$sampler" ] || fail "no sampler thread in the monitor"
sampler_reads() { awk '$1 == "rchar:" {print $2}' /proc/"$monitor"/task/"$sampler"/io; }
# Returns just after the sampler's next read of its counters since it had read as much as
# given, so a read of ours now sees what it saw.
after_sampler_read() {
    local before=${1:-$(sampler_reads)}
    for _ in $(seq 400); do
        [ "$(sampler_reads)" != "$before" ] && return 0
        sleep 0.005
    done
    fail "the sampler read nothing for two seconds"
}

"$tools/pressure-swap" 40 >"$work/swap.log" 2>&1 &
swapper=$!
pids+=($swapper)
swapping=0
for _ in $(seq 20); do
    before=$(pswpout)
    sleep 1
    if [ $(($(pswpout) - before)) -gt 2000 ]; then
        swapping=$((swapping + 1))
        [ "$swapping" -ge 3 ] && break
    fi
    kill -0 "$swapper" 2>/dev/null || break
done
if [ "$swapping" -lt 3 ]; then
    wait "$swapper" || true
    cat "$work/swap.log"
    skip "pressure-swap made no steady swapping here: $(tail -n 1 "$work/swap.log")"
fi

after_sampler_read
stoppedAt=$(date +%s)
kernelBefore=$(pswpout)
kill -STOP "$monitor"
sleep 10
# Woken, the sampler reads at once: its sleep ended long ago.
readsBefore=$(sampler_reads)
kill -CONT "$monitor"
after_sampler_read "$readsBefore"
kernelAfter=$(pswpout)
continuedAt=$(date +%s)
sleep 6
wait "$swapper" || { cat "$work/swap.log"; fail "pressure-swap failed"; }
import -window "$window" "$pictures/stopped-under-pressure.png"

read_plot_box "$pictures/stopped-under-pressure.png"
read_points "$work/points.txt"
cp "$work/points.txt" "$pictures/stopped-under-pressure-points.txt"
[ -s "$work/points.txt" ] || fail "no point could be read through the readout"

busiest=$(awk '$1 ~ /^[0-9]/ && $2 ~ /^[0-9]+$/ {if ($2 > m) m = $2} END {print m + 0}' "$work/swap.log")
python3 - "$work/points.txt" "$stoppedAt" "$continuedAt" "$kernelBefore" "$kernelAfter" "$busiest" <<'PY'
import re, sys
path, stopped, continued, before, after, busiest = sys.argv[1], *map(int, sys.argv[2:])
def seconds(clock):
    h, m, s = map(int, clock.split(':'))
    return h * 3600 + m * 60 + s
day = lambda t: t % 86400
points = []
for line in open(path):
    span, swap = re.match(r'(\S+)\|Swapping: ([\d,]+) pages/s', line).groups()
    start, end = map(seconds, span.split('-'))
    points.append((start, end, int(swap.replace(',', ''))))
# The stopped span is one publication spread over its seconds: the longest run of points of one
# value, which must stand where the stop was. The spread's pages are whole, so its points differ by
# a page at most; a real second next to it under steady swapping can come within a fraction of a
# percent of it, and must not be taken for one of its points.
runs, run = [], [points[0]]
for p in points[1:]:
    if abs(p[2] - run[-1][2]) <= 1:
        run.append(p)
    else:
        runs.append(run)
        run = [p]
runs.append(run)
spread = max(runs, key=len)
inside = [v for _, _, v in spread]
kernel = after - before
drawn = sum(inside)
highest = max(v for _, _, v in points)
print(f"stopped {continued - stopped} s: kernel swapped out {kernel} pages; {len(inside)} points "
      f"from {spread[0][0]} to {spread[-1][1]} (stop {day(stopped)} to {day(continued)}) add up "
      f"to {drawn} ({', '.join(map(str, inside))}); highest point {highest}, kernel's busiest "
      f"second {busiest}")
faults = []
if not 9 <= len(inside) <= 11:
    faults.append(f"{len(inside)} points stand for a stop of {continued - stopped} s")
if abs(spread[0][0] - day(stopped)) > 2 or abs(spread[-1][1] - day(continued)) > 2:
    faults.append("the spread points do not stand where the stop was")
if abs(drawn - kernel) > 0.05 * kernel:
    faults.append(f"the points over the stop add up to {drawn}, the kernel swapped {kernel}")
if highest > 1.5 * busiest:
    faults.append(f"a point of {highest} stands above 1.5 times the busiest second, {busiest}")
for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
key F3
wait_exit
echo "stopped under pressure: the stopped span's pages are spread over its seconds, none lost"
