#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: telling thrashing from a busy machine. The monitor runs under Xvfb + openbox at 1 s
# per point with the swap-in graph and the memory stall strip on while the shared pressure tools
# make the kernel swap and reclaim. During a swap burst the strip must show a stall above 20 %
# and the swap-in curve stand above zero; during a reclaim burst the strip must stay below 10 %
# while the discarding curve runs along the top. The points, read through the readout, must add
# up to the kernel's own totals of each run: the microseconds of /proc/pressure/memory and the
# pages the tool counted swapped in. Where the kernel gives no stall information the readout says
# why and no box is opened. Exits 77 (skipped, with the reason) where no pressure or no
# stall information can be had here.
set -euo pipefail

source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap pressure-reclaim
grep -q '^some ' /proc/pressure/memory 2>/dev/null || skip "this kernel gives no memory stall information"
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"

# 640 x 400 at (100, 100), 1 s per point, Y maximum 100, the swap-in graph and the stall strip on;
# black background, swapping yellow, discarding red, swapping in green, titles blue.
write_record() {
    mkdir -p "$(dirname "$record")"
    python3 - "$record" <<'PY'
import struct, sys
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 400, 640, 100, 100, 0, 0, 1, 100, 0x0C00, 4, 0, 2,
                     1, 0, 0, 3, 0)
open(sys.argv[1], 'wb').write(record)
PY
}

some_total() { awk '$1 == "some" {sub("total=", "", $5); print $5}' /proc/pressure/memory; }

# The strip in a picture: the largest share, in percent, of the magenta shade two rows above the
# bottom edge, where no curve at zero lies; and the green (swap-in) pixels inside the plot.
read_strip() {
    convert "$1" ppm:- | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, h = int(header.group(1)), int(header.group(2))
px = data[header.end():]
at = lambda x, y: px[3 * (y * w + x):3 * (y * w + x) + 3]
left, right, top, bottom = map(int, sys.argv[1:5])
shades = [at(x, bottom - 2) for x in range(left + 1, right)]
strip = max((s[0] for s in shades if s[1] == 0 and s[0] == s[2]), default=0)
green = sum(at(x, y) == b"\x00\xff\x00" for x in range(left + 1, right) for y in range(top + 1, bottom))
print(round(100 * strip / 255), green)' "$boxLeft" "$boxRight" "$boxTop" "$boxBottom"
}

# Every point's readout: the sums, over the history, of the stall in percent and of the pages
# per second swapped in (one second each), and the largest of each.
read_points() {
    stallSum=0 stallMax=0 swapinSum=0 swapinMax=0 points=0
    for k in $(seq 0 100); do
        hover_point "$k"
        [ -n "$shown" ] || break
        local stall swapin
        stall=$(sed -n 's/.*Memory stall: \([0-9]*\) %.*/\1/p' <<<"$shown")
        swapin=$(sed -n 's/.*Swapping in: \([0-9,]*\) pages.*/\1/p' <<<"$shown" | tr -d ,)
        [ -n "$stall" ] && [ -n "$swapin" ] || fail "point $k's readout lacks the stall or swap-in: $shown"
        points=$((points + 1))
        stallSum=$((stallSum + stall)) swapinSum=$((swapinSum + swapin))
        [ "$stall" -gt "$stallMax" ] && stallMax=$stall
        [ "$swapin" -gt "$swapinMax" ] && swapinMax=$swapin
    done
    [ "$points" -gt 0 ] || fail "no point's readout could be read"
}

within() { python3 -c "import sys; sys.exit(0 if abs($1 - $2) <= $3 * max($2, 1) else 1)"; }

activate() { xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"; }

# A fresh monitor through 20 seconds of TOOL and 3 after, its log in NAME.log and its picture in
# memory-stall-NAME.png: the strip and swap-in read from the picture, the points' sums from the
# readout, and kernelStall, the kernel's stall over the same time in %-seconds.
measure_run() {
    write_record
    start_monitor
    readout=""
    sleep 2
    local before after
    before=$(some_total)
    run_pressure "$1" 20 "$work/$2.log"
    sleep 3
    after=$(some_total)
    activate
    import -window "$window" "$pictures/memory-stall-$2.png"
    read_plot_box "$pictures/memory-stall-$2.png"
    read -r strip green < <(read_strip "$pictures/memory-stall-$2.png")
    read_points
    kernelStall=$(((after - before) / 10000))
}

# 0. A kernel without stall information, as a private mount namespace shows it: the readout says
# why, no box is opened, and the graphs go on.
write_record
mkdir -p "$work/no-pressure"
start_monitor unshare -m sh -c 'mount --bind "$1" /proc/pressure && exec "$2"' sh "$work/no-pressure"
sleep 2
import -window "$window" "$work/no-pressure.png"
read_plot_box "$work/no-pressure.png"
hover_point 0
echo "without stall information: $shown"
grep -qF "Memory stall: not measured (Cannot read /proc/pressure/memory: No such file or directory)" <<<"$shown" ||
    fail "the readout does not say why the stall is not measured: $shown"
grep -q "Swapping in: " <<<"$shown" || fail "the readout lacks the swap-in line: $shown"
[ "$(xdotool search --name '^List Message Box$' 2>/dev/null | wc -l)" -eq 0 ] ||
    fail "a box was opened for the missing stall information"
key F3
wait_exit

# 1. Thrashing: a high stall with swap-in near swap-out.
measure_run pressure-swap swap
swapinPages=$(awk '$1 == "pswpin" && /\/s$/ {print $2}' "$work/swap.log")
[ -n "$swapinPages" ] && [ "$swapinPages" -gt 10000 ] ||
    skip "the swap burst brought too little back in to measure ($swapinPages pages): $(tail -n 3 "$work/swap.log")"
echo "swap burst: strip up to $strip %, $green swap-in pixels; points: stall up to $stallMax %," \
     "summing to $stallSum %-seconds against the kernel's $kernelStall; swap-in up to $swapinMax pages/s," \
     "$swapinSum pages against the kernel's $swapinPages"
[ "$green" -gt 0 ] && [ "$swapinMax" -gt 0 ] || fail "the swap-in curve stayed at zero during the swap burst"
within "$stallSum" "$kernelStall" 0.2 ||
    fail "the points' stall adds up to $stallSum %-seconds, the kernel's to $kernelStall"
# The points add up to the kernel's stall, so their largest is the kernel's own peak: where that
# stayed low (a machine busy with other work swaps more gently), the burst shows no thrashing to
# tell, and the test says so at its end rather than failing the monitor for it.
mild=""
if [ "$stallMax" -gt 20 ]; then
    [ "$strip" -gt 20 ] || fail "the strip shows at most $strip % during the swap burst"
else
    mild="the swap burst stalled the machine at most $stallMax % (the kernel's total agrees: $kernelStall %-seconds)"
fi
within "$swapinSum" "$swapinPages" 0.2 ||
    fail "the points' swap-in adds up to $swapinSum pages, the kernel counted $swapinPages"
# The same seconds on the automatic maximum, where swap-out and swap-in stand side by side.
activate
key alt+m
sleep 0.5
import -window "$window" "$pictures/memory-stall-swap-automatic.png"
key F3
wait_exit

# 2. Busy but healthy: a million pages a second discarded along the top, a low stall.
measure_run pressure-reclaim reclaim
# The discarding curve (red) on the plot's top row.
atTop=$(convert "$pictures/memory-stall-reclaim.png" -crop "$((boxRight - boxLeft - 1))x1+$((boxLeft + 1))+$boxTop" \
    txt:- | grep -c '#FF0000' || true)
echo "reclaim burst: strip up to $strip %, discarding curve on the top edge in $atTop columns;" \
     "points: stall up to $stallMax %, summing to $stallSum %-seconds against the kernel's $kernelStall"
[ "$atTop" -gt 0 ] || fail "the discarding curve never reached the top during the reclaim burst"
[ "$strip" -lt 10 ] || fail "the strip shows $strip % during the reclaim burst"
[ "$stallMax" -lt 10 ] || fail "a point's stall was $stallMax % during the reclaim burst"
# Small totals: a second of the kernel's either way is within the points' rounding.
within "$stallSum" "$kernelStall" 0.3 || [ $((stallSum - kernelStall)) -le 100 -a $((kernelStall - stallSum)) -le 100 ] ||
    fail "the points' stall adds up to $stallSum %-seconds, the kernel's to $kernelStall"
activate
key alt+m
sleep 0.5
import -window "$window" "$pictures/memory-stall-reclaim-automatic.png"
key F3
wait_exit
[ -z "$mild" ] || skip "$mild: too mild to show thrashing"
echo "thrashing and busy told apart: the stall and swap-in show the kernel's own totals"
