#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Where one interval's cost goes in the real program, at one point a second unless
# SECONDS_PER_POINT says otherwise: the monitor runs in an X server with a window manager (a
# 350 x 200 window, the record side_by_side.sh gives it), first on its own for the CPU each
# thread takes per interval (its schedstat) and the X server's, then under callgrind for the
# instructions of the window's thread per interval, split by stage: the wake's delivery and the
# event loop, the accounting, the drawing, the readout, the accessibility update and the flush
# of the changed pixels to the X server. Instructions do not depend on the machine's load; the
# CPU figures do, and the difference between the two is the kernel's share (the wake, the system
# calls) and the cold caches'. The curves are this machine's paging: compare two builds run at
# the same time.
#
#   interval_cost.sh BUILD [INTERVALS] [FLAGS]
#
# INTERVALS (default 60) intervals are measured in each run, after 5 s of settling (20 s under
# callgrind, whose start is slow). FLAGS is the record's display flags (default 0; 0x10 starts
# the window minimized). The X server takes a display number from CORVANE_E2E_DISPLAY (default 90)
# on.
set -euo pipefail
build=$(readlink -f "$1")
intervals=${2:-60}
flags=${3:-0}
perPoint=${SECONDS_PER_POINT:-1}
seconds=$((intervals * perPoint))
here=$(dirname "$(readlink -f "$0")")

fail() { echo "interval_cost: $*" >&2; exit 1; }
[ -x "$build/corvane" ] || fail "build corvane in $build first"
command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null ||
    fail "valgrind is missing"

. "$here/../tests/e2e/xvfb.sh"
start_xvfb 1920x1080x24 "$work/xvfb.log" || fail "Xvfb did not start"
xserver=$xvfb_pid
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME/Corvane" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The settings record of side_by_side.sh: 350 x 200 at (100, 100), Y maximum 100.
python3 - "$XDG_CONFIG_HOME/Corvane/Options" "$flags" "$perPoint" <<'PY'
import struct, sys
path, flags, seconds = sys.argv[1], int(sys.argv[2], 0), int(sys.argv[3])
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 200, 350, 100, 100, 0, 0, seconds, 100, flags,
                     4, 0, 0, 0, 0, 0, 3, 0)
open(path, 'wb').write(record)
PY

task_ns() { awk '{print $1}' "/proc/$1/task/$2/schedstat"; }
process_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {printf "%.0f", s}'; }

# The CPU of each thread, without valgrind. The window's thread is the process's first; the
# sampler's is the one named as the program.
"$build/corvane" >"$work/corvane.log" 2>&1 &
pid=$!
pids+=("$pid")
sleep 5
window=$pid
sampler=$(for t in /proc/"$pid"/task/*; do
    [ "${t##*/}" != "$pid" ] && [ "$(cat "$t/comm")" = "corvane" ] && echo "${t##*/}"
done | head -1)
[ -n "$sampler" ] || fail "no sampler thread"
w0=$(task_ns "$pid" "$window") s0=$(task_ns "$pid" "$sampler") p0=$(process_ns "$pid")
x0=$(process_ns "$xserver")
sleep "$seconds"
w1=$(task_ns "$pid" "$window") s1=$(task_ns "$pid" "$sampler") p1=$(process_ns "$pid")
x1=$(process_ns "$xserver")
kill "$pid"
wait "$pid" 2>/dev/null || true

echo "| CPU per interval, $perPoint s per point, $intervals intervals | us |"
echo "|---|---|"
awk -v w="$((w1 - w0))" -v s="$((s1 - s0))" -v p="$((p1 - p0))" -v x="$((x1 - x0))" \
    -v n="$intervals" 'BEGIN {
    printf "| the window'"'"'s thread | %.1f |\n", w / n / 1000
    printf "| the sampler'"'"'s thread | %.1f |\n", s / n / 1000
    printf "| the whole process | %.1f |\n", p / n / 1000
    printf "| the X server | %.1f |\n", x / n / 1000 }'
echo

# The instructions, under callgrind: counted from a zero after the settling to a dump
# INTERVALS intervals later, each thread on its own.
valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/callgrind.out" \
    "$build/corvane" >"$work/valgrind.log" 2>&1 &
pid=$!
pids+=("$pid")
sleep 20
callgrind_control -z "$pid" >/dev/null 2>&1
sleep "$seconds"
callgrind_control -d "$pid" >/dev/null 2>&1
kill "$pid"
wait "$pid" 2>/dev/null || true
dump=$(ls "$work"/callgrind.out.1-01 2>/dev/null) || fail "callgrind wrote no dump"
callgrind_annotate --inclusive=yes --threshold=100 "$dump" >"$work/annotated" 2>/dev/null
python3 - "$work/annotated" "$intervals" <<'PY'
import re, sys
inclusive = {}
total = 0
for line in open(sys.argv[1]):
    m = re.match(r'\s*([\d,]+)\s+\([^)]*\)\s+(.*)$', line)
    if not m:
        continue
    count, name = int(m.group(1).replace(',', '')), m.group(2)
    if name.startswith('PROGRAM TOTALS'):
        total = count
        continue
    m = re.search(r':(?:\(anonymous namespace\)::)?([A-Za-z_][\w:]*)\(', name)
    if m:
        inclusive[m.group(1)] = max(inclusive.get(m.group(1), 0), count)
n = int(sys.argv[2])
get = lambda name: inclusive.get(name, 0)
drawing = get('EraseGraphs') + get('DrawGraphs') + get('LayOutMonitorPlot') + get('PaintClient')
accessibility = get('WinAccessibleChanged')
readout = get('FollowReadout')
accounting = get('TimerTick') - get('EraseGraphs') - get('DrawGraphs') - accessibility - \
    get('LayOutMonitorPlot')
flush = get('QtReleaseBlits')
delivery = total - get('TimerTick') - readout - flush - get('PaintClient')
print(f"| instructions per interval of the window's thread, {n} intervals | instructions |")
print("|---|---|")
for what, count in (("the wake's delivery and the event loop", delivery),
                    ("the accounting (publications gathered, intervals closed, told)", accounting),
                    ("the drawing (erase, advance, draw)", drawing),
                    ("the readout", readout),
                    ("the accessibility update", accessibility),
                    ("the flush of the changed pixels to the X server", flush),
                    ("in all", total)):
    print(f"| {what} | {count / n:,.0f} |")
PY
