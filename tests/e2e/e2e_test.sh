#!/usr/bin/env bash
# End-to-end: start the monitor under Xvfb + openbox with a fresh settings folder, switch both
# grids on by key, save with F4 and leave with F3; check the stored record; start again, check
# a screenshot for grid pixels in the title colour; take the frame controls off and on again
# with Alt+F.
set -euo pipefail
program=$1
pictures=$2
mkdir -p "$pictures"

. "$(dirname "$0")/xvfb.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb 1024x768x24 "$work/xvfb.log" || fail "Xvfb did not start"
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
record="$XDG_CONFIG_HOME/Corvane/Options"
title="Swapping/Discarding Monitor"

start_monitor() {
    "$program" >"$work/corvane.log" 2>&1 &
    monitor=$!
    pids+=($monitor)
    window=$(timeout 20 xdotool search --sync --name "^$title\$" | head -n 1) ||
        fail "no window titled '$title'"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 1
}

wait_exit() {
    for _ in $(seq 100); do kill -0 "$monitor" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$monitor" 2>/dev/null && fail "the monitor did not exit"
    wait "$monitor" || fail "exit code $? (expected 0)"
}

# The window's on-screen rectangle as X, Y, WIDTH, HEIGHT (xdotool counts the frame twice
# under a reparenting window manager; xwininfo does not).
geometry() {
    local info
    info=$(xwininfo -id "$window")
    X=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}

# Count the pixels of one colour inside a rectangle of a screenshot.
count_colour() {
    convert "$1" -crop "$2" +repage -format %c histogram:info: |
        awk -v c="$3" 'index(toupper($0), toupper(c)) {n += $1} END {print n + 0}'
}

# 1. Fresh start, both grids on, save, exit.
start_monitor
[ -e "$record" ] && fail "a record exists before anything was saved"
xdotool key --window "$window" --clearmodifiers alt+h
xdotool key --window "$window" --clearmodifiers alt+v
xdotool key --window "$window" --clearmodifiers F4
sleep 0.5
xdotool key --window "$window" --clearmodifiers F3
wait_exit

[ -f "$record" ] || fail "no settings record at $record"
size=$(stat -c %s "$record")
[ "$size" -eq 32 ] || fail "settings record holds $size bytes, expected 32"
flags=$(od -An -tu2 -j22 -N2 "$record" | tr -d ' ')
(( flags & 0x4 )) || fail "horizontal grid flag not stored (flags $flags)"
(( flags & 0x8 )) || fail "vertical grid flag not stored (flags $flags)"
echo "record: 32 bytes, display flags $flags"

# 2. Start again: the grids are drawn in the title colour (blue by default).
start_monitor
sleep 2
geometry
shot="$pictures/e2e-grids.png"
import -window root "$shot"
plot="$((WIDTH / 2))x$((HEIGHT / 2))+$((X + WIDTH / 4))+$((Y + HEIGHT / 4))"
blue=$(count_colour "$shot" "$plot" "#0000FF")
echo "blue pixels in the middle of the plot: $blue"
[ "$blue" -ge 40 ] || fail "no grid lines in the title colour inside the plot ($blue pixels)"

# 3. Alt+F takes decorations and menu away, Alt+F brings them back. Without decorations the
# window manager draws no frame around the window, and the top rows of the window are the
# plot's black background instead of the menu bar.
undecorated() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0'; }
top_black() {
    geometry
    count_colour "$1" "${WIDTH}x4+${X}+${Y}" "#000000"
}
xdotool key --window "$window" --clearmodifiers alt+f
sleep 1
shot="$pictures/e2e-frameless.png"
import -window root "$shot"
undecorated || fail "the frame still has its decorations after Alt+F"
black=$(top_black "$shot")
[ "$black" -ge $((WIDTH * 4 * 9 / 10)) ] || fail "the menu bar is still shown after Alt+F"
xdotool key --window "$window" --clearmodifiers alt+f
sleep 1
shot="$pictures/e2e-framed.png"
import -window root "$shot"
undecorated && fail "the decorations did not come back after the second Alt+F"
black=$(top_black "$shot")
[ "$black" -lt $((WIDTH * 4 / 2)) ] || fail "the menu bar did not come back after Alt+F"
xdotool key --window "$window" --clearmodifiers F3
wait_exit
echo "end-to-end: keys, stored record, grids on screen and frame controls all as expected"
