#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a storm of resizes, many to the screen's size and some far beyond it, then back to
# the default size. The window never grows past the screen, so the memory never grows with the
# sizes asked for; after the storm the monitor gives the memory back, close to a fresh start.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"

resizes=200
# A fresh start takes about 35 MB; one 8000 x 8000 client once took more than 500 MB.
peak_limit_kb=$((150 * 1024))

status_kb() { awk -v field="$1:" '$1 == field {print $2}' "/proc/$monitor/status"; }

start_monitor
fresh=$(status_kb VmRSS)

RANDOM=10
for _ in $(seq "$resizes"); do
    case $((RANDOM % 5)) in
        0) xdotool windowsize "$window" "$screen_width" "$screen_height" ;;
        1) xdotool windowsize "$window" 8000 8000 ;;
        *) xdotool windowsize "$window" $((RANDOM % screen_width + 1)) $((RANDOM % screen_height + 1)) ;;
    esac
    sleep 0.02
done
xdotool windowsize "$window" 350 200
sleep 2
after=$(status_kb VmRSS)
peak=$(status_kb VmHWM)
echo "resize storm: fresh start $fresh kB, peak $peak kB, after the storm at 350 x 200 $after kB"
[ "$peak" -le "$peak_limit_kb" ] || fail "the storm took $peak kB at its peak"
[ $((after * 2)) -le $((fresh * 3)) ] || fail "$after kB after the storm, more than 1.5 x a fresh start"
geometry
[ "$WIDTH" -eq 350 ] && [ "$HEIGHT" -eq 200 ] || fail "the last resize left ${WIDTH}x$HEIGHT"

key F3
wait_exit
echo "end-to-end: the resize storm stayed within the screen and gave its memory back"
