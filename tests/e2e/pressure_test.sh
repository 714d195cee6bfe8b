#!/usr/bin/env bash
# End-to-end under real memory pressure: the monitor runs under Xvfb + openbox at 5 s per point
# with a Y maximum of 65000 while the shared pressure tools make the kernel swap and reclaim.
# The swapping curve's level on screen must match the kernel's own average swap-out rate, and
# under a reclaim burst of about a million pages a second the discarding curve must reach the
# plot's top edge while the graph goes on drawing, with at most one box to close.
# Exits 77 (skipped, with the reason) where no pressure can be made here.
set -euo pipefail
program=$1
tools=$2
pictures=$3
mkdir -p "$pictures"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "making real swap and reclaim needs root"
[ -x "$tools/pressure-swap" ] && [ -x "$tools/pressure-reclaim" ] ||
    skip "the pressure tools are not at $tools (set CORVANE_PRESSURE_TOOLS)"
command -v python3 >/dev/null || skip "python3 (the tools' memory hog and this test's reader) is missing"
if ! { [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw memory /sys/fs/cgroup/cgroup.controllers; } &&
    ! [ -f /sys/fs/cgroup/memory/memory.limit_in_bytes ]; then
    skip "no memory cgroup controller to confine the pressure to"
fi

. "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 "$work/xvfb.log" || fail "Xvfb did not start"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Corvane" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# 640 x 400 at (100, 100), 5 s per point, Y maximum 65000, no grids; black background, graph 0
# yellow, graph 1 red, titles blue.
python3 - "$XDG_CONFIG_HOME/Corvane/Options" <<'PY'
import struct, sys
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 400, 640, 100, 100, 0, 0, 5, 65000, 0, 4, 0, 2, 0, 0, 0, 3, 0)
open(sys.argv[1], 'wb').write(record)
PY

"$program" >"$work/corvane.log" 2>&1 &
monitor=$!
pids+=($monitor)
window=$(timeout 20 xdotool search --sync --name '^Swapping/Discarding Monitor$' | head -n 1) ||
    fail "no monitor window"
sleep 6

# Reads a screenshot of the window: the plot box (the title colour's long lines), then for one
# colour each column's curve height in pages per second, or the rightmost column it reaches.
read_curve() {
    import -window "$window" "$1"
    convert "$1" ppm:- | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, h = int(header.group(1)), int(header.group(2))
px = data[header.end():]
def at(x, y):
    i = 3 * (y * w + x)
    return px[i:i + 3]
blue, want = b"\x00\x00\xff", bytes.fromhex(sys.argv[1])
rows = [y for y in range(h) if sum(at(x, y) == blue for x in range(w)) > w // 2]
cols = [x for x in range(w) if sum(at(x, y) == blue for y in range(h)) > h // 2]
if len(rows) < 2 or len(cols) < 2:
    sys.exit("no plot box in the picture")
top, bottom, left, right = rows[0], rows[-1], cols[0], cols[-1]
heights, reach, at_top = [], left, 0
for x in range(left + 1, right):
    ys = [y for y in range(top, bottom + 1) if at(x, y) == want]
    if ys:
        reach = x
        at_top += top in ys
        heights.append((bottom - sum(ys) / len(ys)) * 65000 / (bottom - top))
if sys.argv[2] == "level":
    high = sorted(v for v in heights if v > 0.25 * max(heights + [1]))
    print(int(high[len(high) // 2]) if high else 0)
elif sys.argv[2] == "reach":
    print(reach)
else:
    print(at_top)
' "$2" "$3"
}

boxes() { xdotool search --name '^List Message Box$' 2>/dev/null | wc -l; }

# 1. A swap burst: the curve's level against the kernel's average.
"$tools/pressure-swap" 40 >"$work/swap.log" 2>&1 || {
    cat "$work/swap.log"
    grep -qE 'no memory cgroup|not writable|swapon|cannot' "$work/swap.log" &&
        skip "pressure-swap could not make swap here: $(tail -n 1 "$work/swap.log")"
    fail "pressure-swap failed"
}
sleep 6
kernel=$(awk '$1 == "pswpout" && /\/s$/ {sub("/s", "", $3); print $3}' "$work/swap.log")
[ -n "$kernel" ] && [ "$kernel" -gt 1000 ] ||
    skip "the swap burst was too small to measure ($kernel pages/s): $(tail -n 3 "$work/swap.log")"
level=$(read_curve "$pictures/pressure-swap.png" ffff00 level)
echo "swap burst: kernel average $kernel pages/s, curve level $level pages/s"
python3 -c "import sys; k, l = $kernel, $level; sys.exit(0 if abs(l - k) <= 0.3 * k else 1)" ||
    fail "the swapping curve stands at $level pages/s, the kernel averaged $kernel (over 30% apart)"

# 2. A reclaim burst far above 65000 pages/s: cut at the top, the graph goes on, one box at most.
before=$(read_curve "$work/before.png" ffff00 reach)
"$tools/pressure-reclaim" 30 >"$work/reclaim.log" 2>&1 || { cat "$work/reclaim.log"; fail "pressure-reclaim failed"; }
sleep 6
reclaim=$(awk '$1 == "pgsteal_file" && /\/s$/ {sub("/s", "", $3); print $3}' "$work/reclaim.log")
after=$(read_curve "$pictures/pressure-reclaim.png" ffff00 reach)
top=$(read_curve "$work/reclaim-top.png" ff0000 top)
echo "reclaim burst: kernel average $reclaim pages/s; curve end moved from column $before to $after;" \
     "discarding curve on the top edge in $top columns; $(boxes) box(es) open"
[ "$top" -ge 1 ] || fail "the discarding curve never reached the plot's top edge"
# 36 s at 5 s per point: at least six more points, 5.75 pixels apart at this width.
[ "$after" -ge $((before + 30)) ] || fail "the graph stopped drawing during the reclaim burst"
[ "$(boxes)" -le 1 ] || fail "more than one box to close"

# The keys go to the active window, which the report's box may be.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" --clearmodifiers F3
for _ in $(seq 100); do kill -0 "$monitor" 2>/dev/null || break; sleep 0.1; done
kill -0 "$monitor" 2>/dev/null && fail "the monitor did not exit on F3"
wait "$monitor" || fail "exit code $?"
echo "under pressure: the curves show the kernel's rates, cut at the top, and never stop"
