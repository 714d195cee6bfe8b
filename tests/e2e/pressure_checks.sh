# SPDX-License-Identifier: MIT
# What the tests under real memory pressure need before they start a display: root, the shared
# pressure tools, python3 and a memory cgroup controller to confine the pressure to. Sourced with
# the tools' folder; skip exits 77 (skipped, with the reason), run_pressure runs one tool,
# kernel_average reads its summary, read_curve reads a curve's level from a screenshot of the
# monitor's window, and expect_swap_level holds the swapping curve to the kernel's average.

tools=$1
shift

skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "making real swap and reclaim needs root"
for tool in "$@"; do
    [ -x "$tools/$tool" ] || skip "the pressure tools are not at $tools (set CORVANE_PRESSURE_TOOLS)"
done
command -v python3 >/dev/null || skip "python3 (the tools' memory hog and this test's reader) is missing"
if ! { [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw memory /sys/fs/cgroup/cgroup.controllers; } &&
    ! [ -f /sys/fs/cgroup/memory/memory.limit_in_bytes ]; then
    skip "no memory cgroup controller to confine the pressure to"
fi

# Runs TOOL for SECONDS with its output in LOG; a machine where it can make no swap skips the
# test, any other failure fails it.
run_pressure() {
    "$tools/$1" "$2" >"$3" 2>&1 && return
    cat "$3"
    grep -qE 'no memory cgroup|not writable|swapon|cannot' "$3" &&
        skip "$1 could not make pressure here: $(tail -n 1 "$3")"
    fail "$1 failed"
}

# The kernel's average of COUNTER per second over a tool's run, from the summary in its LOG.
kernel_average() {
    awk -v counter="$1" '$1 == counter && /\/s$/ {sub("/s", "", $3); print $3}' "$2"
}

# After a pressure-swap run logged in LOG, at a Y maximum of 65000: the swapping curve's level in
# a screenshot of the window, taken to PICTURE, stands within 30 % of the kernel's average. WHAT
# names the burst in what is said.
expect_swap_level() {
    local picture=$1 log=$2 what=$3 kernel level
    kernel=$(kernel_average pswpout "$log")
    [ -n "$kernel" ] && [ "$kernel" -gt 1000 ] ||
        skip "the swap burst was too small to measure ($kernel pages/s): $(tail -n 3 "$log")"
    level=$(read_curve "$picture" ffff00 level)
    echo "$what: kernel average $kernel pages/s, curve level $level pages/s"
    python3 -c "import sys; k, l = $kernel, $level; sys.exit(0 if abs(l - k) <= 0.3 * k else 1)" ||
        fail "$what: the swapping curve stands at $level pages/s, the kernel averaged $kernel (over 30% apart)"
}

# Reads a screenshot of the window: the plot box (the title colour's long lines), then for one
# colour each column's curve height in pages per second on a scale up to MAXIMUM (65000 unless
# given), or the rightmost column it reaches, or how many columns it has on the top edge; several
# colours, comma-separated, count together.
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
blue, want = b"\x00\x00\xff", [bytes.fromhex(c) for c in sys.argv[1].split(",")]
# A curve above the scale runs along the top edge, over the box line.
line = lambda x, y: at(x, y) == blue or at(x, y) in want
rows = [y for y in range(h) if sum(line(x, y) for x in range(w)) > w // 2]
cols = [x for x in range(w) if sum(line(x, y) for y in range(h)) > h // 2]
if len(rows) < 2 or len(cols) < 2:
    sys.exit("no plot box in the picture")
top, bottom, left, right = rows[0], rows[-1], cols[0], cols[-1]
heights, reach, at_top = [], left, 0
for x in range(left + 1, right):
    ys = [y for y in range(top, bottom + 1) if at(x, y) in want]
    if ys:
        reach = x
        at_top += top in ys
        heights.append((bottom - sum(ys) / len(ys)) * float(sys.argv[3]) / (bottom - top))
if sys.argv[2] == "level":
    high = sorted(v for v in heights if v > 0.25 * max(heights + [1]))
    print(int(high[len(high) // 2]) if high else 0)
elif sys.argv[2] == "reach":
    print(reach)
else:
    print(at_top)
' "$2" "$3" "${4:-65000}"
}
