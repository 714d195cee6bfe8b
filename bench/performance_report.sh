#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints, as Markdown for docs/performance.md, what the monitor costs on this machine: the
# machine, one sampler cycle, the drawing, what a bare once-a-second wake costs here, a sweep of
# who is swapping, and the side-by-side run beside xload and the Qt floor (bench/side_by_side.sh,
# SECONDS_PER_RUN and ROUNDS as there). Takes about twenty minutes at the defaults.
# Usage: performance_report.sh BUILD QT_FLOOR_SOURCE
set -euo pipefail
build=$(readlink -f "$1")
floorSource=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
qt=$(pkg-config --modversion Qt6Core 2>/dev/null || echo "6")
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on ${cpu:-an unknown CPU} ($(nproc) CPUs), Linux" \
    "$(uname -r), Debian $(cat /etc/debian_version 2>/dev/null || echo '?'), Qt $qt."
echo

"$build/bench/corvane_sampler_bench" --benchmark_format=json --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true >"$work/sampler.json" 2>/dev/null
"$build/bench/corvane_bench" --benchmark_format=json --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true >"$work/drawing.json" 2>/dev/null
python3 - "$work/sampler.json" "$work/drawing.json" <<'PY'
import json, sys

def medians(path):
    found = {}
    for run in json.load(open(path))["benchmarks"]:
        if run.get("aggregate_name") == "median":
            found[run["run_name"]] = run
    return found

sampler = medians(sys.argv[1])["SamplerCycleOnThisMachine"]
drawing = medians(sys.argv[2])
print("| sampler cycle, its second of sleep left out | measured |")
print("|---|---|")
print(f"| passes over /proc/vmstat per cycle | {sampler['file_reads']:.0f} |")
print(f"| system calls to read it per cycle (its chunks up to the last counter wanted) | {sampler['syscalls']:.0f} |")
print(f"| microseconds per cycle | {sampler['real_time']:.1f} |")
print()
print("| drawing (offscreen, both grids, histories full) | measured | goal |")
print("|---|---|---|")
def time(name):
    run = drawing[name]
    return run["real_time"], run
for size, goal in (("350/200", ""), ("3840/2160", "at most 5 ms")):
    t, _ = time(f"PaintClientAt/{size}")
    print(f"| full repaint {size.replace('/', ' x ')} | {t / 1000:.2f} ms | {goal} |")
for size in ("350/200", "3840/2160"):
    t, _ = time(f"OneInterval/{size}")
    print(f"| one interval, erase, advance and draw, {size.replace('/', ' x ')} | {t:.1f} us | |")
for w, h in ((350, 200), (3840, 2160)):
    for filling, what in ((0, "scrolling"), (1, "filling")):
        t, run = time(f"OneIntervalShown/w:{w}/h:{h}/filling:{filling}")
        allocations = run.get("allocs")
        extra = f", {allocations:.0f} allocations, all inside Qt" if allocations is not None else ""
        print(f"| one interval shown, {what}, {w} x {h} | {t:.1f} us, blits "
              f"{100 * run['blit_share']:.1f}% of the client{extra} | no more than the curves touched |")
PY
echo
read -r wakeMicros readMicros < <("$build/bench/corvane_wake_floor" 30)
echo "| this machine's floor, no toolkit, no drawing (bench/wake_floor.cpp) | CPU |"
echo "|---|---|"
echo "| a thread that wakes once a second | $wakeMicros us a second |"
echo "| a thread that wakes once a second and reads /proc/vmstat | $readMicros us a second |"
awk -v w="$wakeMicros" -v r="$readMicros" 'BEGIN { printf "| the monitor'"'"'s shape at 5 s per point: a read each second, a window wake in five | %.1f ms per minute |\n", (r + w / 5) * 60 / 1000 }'
echo
read -r swept first median slowest < <("$build/bench/corvane_swap_users_bench" 1000 20 |
    awk '/^processes read/ {p = $5} /^taking them up/ {f = $(NF - 2)}
         /^later sweeps/ {m = $7; s = $(NF - 2)} END {print p, f, m, s}')
echo "| who is swapping: a sweep of $swept processes, 1,000 of them children that pause (bench/swap_users_bench.cpp) | CPU |"
echo "|---|---|"
echo "| the first ones, taking the processes up, 128 at most a sweep (slowest) | $first us |"
echo "| the later ones, the files kept open (median, slowest of 20) | $median us, $slowest us |"
echo
"$here/side_by_side.sh" "$build" "$floorSource" | tee "$work/side_by_side.txt" >&2
sed -n '/^$/,$p' "$work/side_by_side.txt"
