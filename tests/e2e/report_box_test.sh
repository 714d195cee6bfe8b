#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: the report of a moving average above its limit opens beside the monitor, not over
# its plot, and follows the monitor when it moves. The monitor reads a copy of /proc/vmstat whose
# clean reclaim runs at 100,000 pages a second, bound over the real file in a mount namespace of
# its own. Exits 77 (skipped, with the reason) where that cannot be done here.
set -euo pipefail
tools=$3

skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "binding a copy over /proc/vmstat needs root"
[ -x "$tools/fake-vmstat" ] || skip "fake-vmstat is not at $tools (set CORVANE_PRESSURE_TOOLS)"
command -v python3 >/dev/null || skip "python3 (fake-vmstat and this test's record) is missing"
command -v unshare >/dev/null || skip "unshare is missing"
unshare -m true 2>/dev/null || skip "no private mount namespace can be made here"

source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"

# The monitor of the report: 900 x 450 outer at +21+144, which leaves no room on its right or
# left; 1 s per point, Y maximum 100, a moving average of 15 s.
mkdir -p "$(dirname "$record")"
python3 - "$record" $((screen_height - 144 - 450)) <<'PY'
import struct, sys
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 450, 900, int(sys.argv[2]), 21, 0, 0, 1, 100, 32, 4, 0,
                     0, 0, 0, 0, 3, 0)
open(sys.argv[1], 'wb').write(record)
PY

vmstat="$work/vmstat"
"$tools/fake-vmstat" "$vmstat" 90 pgsteal_file:100000:3:80 >"$work/fake-vmstat.log" 2>&1 &
pids+=($!)
wait_for test -s "$vmstat" || fail "fake-vmstat wrote no file"
# shellcheck disable=SC2016
start_monitor unshare -m sh -c 'mount --bind "$1" /proc/vmstat && exec "$2"' sh "$vmstat"

box=$(timeout 20 xdotool search --sync --name '^List Message Box$' | head -n 1) ||
    fail "no report box within 20 s"

# The box beside the monitor: no pixel in common, on the screen, on the side asked for.
beside() {
    local side=$1 ml mt mr mb bl bt br bb
    read -r ml mt mr mb < <(outer_of "$window")
    read -r bl bt br bb < <(outer_of "$box")
    [ "$bl" -ge 0 ] && [ "$bt" -ge 0 ] && [ "$br" -le "$screen_width" ] &&
        [ "$bb" -le "$screen_height" ] || return 1
    [ "$br" -le "$ml" ] || [ "$bl" -ge "$mr" ] || [ "$bb" -le "$mt" ] || [ "$bt" -ge "$mb" ] ||
        return 1
    case $side in
        right) [ "$bl" -eq "$mr" ] ;;
        left) [ "$br" -eq "$ml" ] ;;
        below) [ "$bt" -eq "$mb" ] ;;
        above) [ "$bb" -eq "$mt" ] ;;
    esac
}

report() {
    echo "$1: monitor $(outer_of "$window"), box $(outer_of "$box") (left top right bottom)"
}

# Where it first shows is where it stays: never centred over the plot, not even for a moment.
viewable() { xwininfo -id "$box" | grep -q 'Map State: IsViewable'; }
wait_for viewable || fail "the report box was never shown"
beside below || { report "shown"; fail "the box was not shown below the monitor"; }
report "opened below"
import -window root "$pictures/report-box-below.png"

# Moved to where there is room on its left only, then on its right.
xdotool windowmove "$window" 400 200
wait_for beside left || { report "moved"; fail "the box did not follow to the monitor's left"; }
report "moved, on the left"
import -window root "$pictures/report-box-left.png"

xdotool windowsize "$window" 500 300
xdotool windowmove "$window" 60 60
wait_for beside right || { report "moved"; fail "the box did not follow to the monitor's right"; }
report "resized and moved, on the right"
import -window root "$pictures/report-box-right.png"

# Without the frame controls the monitor's outer rectangle is its client's: the box stays beside.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
key alt+f
wait_for undecorated || fail "Alt+F left the decorations"
wait_for beside right || { report "undecorated"; fail "the box did not stay beside the monitor"; }
report "without frame controls, on the right"
import -window root "$pictures/report-box-undecorated.png"

# Closing it tells the monitor, which goes on: F3 ends it.
# Keys sent to the box itself do not reach it; typed into the active window they do.
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
xdotool key Return
wait_for sh -c '! xdotool search --name "^List Message Box\$" >/dev/null 2>&1' ||
    fail "the box did not close"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
key F3
wait_exit
echo "the report stood beside the monitor and followed it"
