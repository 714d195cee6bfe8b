#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: F1 opens the monitor's help window, found by its title, beside the monitor's window
# and not over it; its text, read through AT-SPI, tells the graphs' counters, the stall, the keys
# and the manual page, while the plot behind it goes on to its next points. F1 again raises the
# same window; Escape closes it, the monitor still runs, and F3 ends it. AT-SPI runs on a session
# bus of the test's own (dbus-run-session); where there is none, the text is not read and the
# rest is checked.
set -euo pipefail
launcher=${AT_SPI_BUS_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}
if [ -z "${CORVANE_OWN_BUS:-}" ] && command -v dbus-run-session >/dev/null && [ -x "$launcher" ]; then
    CORVANE_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/e2e_lib.sh" "$@"
tree="$(dirname "$0")/accessible_tree.py"
[ -n "${CORVANE_OWN_BUS:-}" ] && start_accessibility_bus

help_title="corvane Help"
help_windows() { xdotool search --onlyvisible --name "^$help_title\$" 2>/dev/null || true; }
help_shown() { [ -n "$(help_windows)" ]; }
help_gone() { [ -z "$(help_windows)" ]; }

# One second per point, so the plot has a new point each second; the stall strip and the
# automatic maximum on, as in a first start.
put_record "$record" 1 100 350 200 4 4 $((0x0800 | 0x0200))
start_monitor
key F1
wait_for help_shown || fail "no window titled '$help_title' after F1"
help=$(help_windows | head -n 1)
echo "help window $help after F1"

# Beside the monitor's window, so the plot stays in view.
geometry
monitor_box="$X $Y $WIDTH $HEIGHT"
info=$(xwininfo -id "$help")
hx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
hy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
hw=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
hh=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
echo "monitor at $monitor_box, help ${hw}x$hh at $hx,$hy"
[ $((hx + hw)) -le "$screen_width" ] && [ $((hy + hh)) -le "$screen_height" ] &&
    [ "$hx" -ge 0 ] && [ "$hy" -ge 0 ] || fail "the help window is not on the screen"
[ "$hx" -ge $((X + WIDTH)) ] || [ $((hx + hw)) -le "$X" ] || [ "$hy" -ge $((Y + HEIGHT)) ] ||
    [ $((hy + hh)) -le "$Y" ] || fail "the help window covers the monitor's window"

if [ -n "${CORVANE_OWN_BUS:-}" ]; then
    "$tree" help "$help_title" pswpout pgsteal_file pswpin /proc/pressure/memory thrashing \
        "busy but healthy" F1 F3 F4 "F9, Alt+Q" Alt+W Alt+S Alt+Y Alt+F10 "man corvane" ||
        fail "the help's text through AT-SPI"
else
    echo "no session bus of the test's own: the help's text is not read"
fi
sleep 1
shot="$pictures/e2e-help.png"
import -window root "$shot"
echo "screenshot: $shot"

# F1 again, from the monitor's window, raises the same window and opens no second.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
key F1
sleep 0.5
[ "$(help_windows)" = "$help" ] || fail "F1 again did not keep the one help window: $(help_windows)"

# Escape in the help window closes it; the monitor goes on.
xdotool windowactivate --sync "$help" 2>/dev/null || xdotool windowfocus --sync "$help"
xdotool key Escape
wait_for help_gone || fail "Escape did not close the help window"
kill -0 "$monitor" 2>/dev/null || fail "the monitor ended with the help window"
xdotool search --onlyvisible --name "^$title\$" >/dev/null || fail "the monitor's window is gone"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
key F3
wait_exit
echo "end-to-end: F1 opened one help window beside the monitor, Escape closed it, F3 ended the monitor"
