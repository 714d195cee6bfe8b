# SPDX-License-Identifier: MIT
# What the end-to-end tests share: a display of their own under Xvfb with openbox, a fresh
# settings folder, the monitor started and driven with xdotool, its stored record and the
# window's real place read back. Sourced by the test scripts with their arguments: the program
# and the folder for the screenshots.

PROGRAM=$1
pictures=$2
mkdir -p "$pictures"

. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

screen_width=${screen_width:-1024}
screen_height=${screen_height:-768}

# A display of our own under openbox, which owns the screen once it has set its
# supporting-check window.
start_display() {
    start_xvfb "${screen_width}x${screen_height}x24" "$work/xvfb.log" ||
        fail "no free display from :${CORVANE_E2E_DISPLAY:-90} on"
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
        sleep 0.05
    done
    fail "openbox did not start on $DISPLAY"
}

start_display
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
record="$XDG_CONFIG_HOME/Corvane/Options"
# The window start_monitor waits for, and what the program is given after its name.
title="Swapping/Discarding Monitor"
monitor_args=()

# Polls a condition (a command) for five seconds at most.
wait_for() {
    for _ in $(seq 50); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# Starts the monitor, through the command given if any (the program is then its last argument).
start_monitor() {
    "$@" "$PROGRAM" "${monitor_args[@]}" >"$work/corvane.log" 2>&1 &
    monitor=$!
    pids+=($monitor)
    window=$(timeout 20 xdotool search --sync --name "^$title\$" | head -n 1) ||
        fail "no window titled '$title'"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 1
}

key() {
    xdotool key --window "$window" --clearmodifiers "$@"
}

wait_exit() {
    for _ in $(seq 100); do kill -0 "$monitor" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$monitor" 2>/dev/null && { cat "$work/corvane.log" >&2; fail "the monitor did not exit"; }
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

# The decorations around the window as LEFT, RIGHT, TOP, BOTTOM.
extents() {
    read -r LEFT RIGHT TOP BOTTOM < <(xprop -id "$window" _NET_FRAME_EXTENTS |
        sed -n 's/.*= //p' | tr -d ',')
    LEFT=${LEFT:-0} RIGHT=${RIGHT:-0} TOP=${TOP:-0} BOTTOM=${BOTTOM:-0}
}

# The window's outer rectangle, decorations included, as OUTER_X, OUTER_TOP, OUTER_W, OUTER_H
# and, with the record's origin at the screen's lower-left corner, OUTER_BOTTOM.
outer_geometry() {
    geometry
    extents
    OUTER_X=$((X - LEFT))
    OUTER_TOP=$((Y - TOP))
    OUTER_W=$((WIDTH + LEFT + RIGHT))
    OUTER_H=$((HEIGHT + TOP + BOTTOM))
    OUTER_BOTTOM=$((screen_height - OUTER_TOP - OUTER_H))
}

# WINDOW's outer rectangle as LEFT TOP RIGHT BOTTOM, the last two one beyond its pixels.
outer_of() {
    local saved=$window
    window=$1
    outer_geometry
    window=$saved
    echo "$OUTER_X $OUTER_TOP $((OUTER_X + OUTER_W)) $((OUTER_TOP + OUTER_H))"
}

# The window manager's state of the window.
maximized() { xprop -id "$window" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_HORZ'; }
undecorated() { xprop -id "$window" _NET_FRAME_EXTENTS | grep -q '= 0, 0, 0, 0'; }

# The stored position record as FS, CY, CX, RY, RX (bottom-left origin), and the display flags.
read_record() {
    [ -f "$record" ] || fail "no settings record at $record"
    read -r FS CY CX RY RX < <(od -An -td2 -N10 "$record")
    FS=$((FS & 0xFFFF))
    FLAGS=$(od -An -tu2 -j22 -N2 "$record" | tr -d ' ')
}

# Writes a record at FILE: SECONDS per point, Y maximum MAXIMUM, the outer frame CX x CY at X, Y
# (bottom-left origin), display FLAGS (0 unless given); a black background, the graphs yellow,
# red and green, the titles blue.
put_record() {
    mkdir -p "$(dirname "$1")"
    python3 -c '
import struct, sys
seconds, maximum, cx, cy, x, y, flags = (int(a) for a in sys.argv[2:9])
record = struct.pack("<HhhhhIIHHHB5BBB", 15, cy, cx, y, x, 0, 0, seconds, maximum, flags, 4, 0, 2,
                     1, 0, 0, 3, 0)
open(sys.argv[1], "wb").write(record)
' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "${8:-0}"
}

# The accessibility bus of the test's own session bus (the script runs under dbus-run-session),
# with the monitors' trees offered on it, as a desktop with a screen reader has it.
start_accessibility_bus() {
    "${AT_SPI_BUS_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}" --launch-immediately \
        >"$work/at-spi.log" 2>&1 &
    pids+=($!)
    # Qt offers its tree once it sees the accessibility bus; a desktop turns that on in its settings.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# The texts of the message boxes the monitors have open, one a line, read through AT-SPI.
box_texts() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/accessible_tree.py" boxes
}

# Waits for the boxes and checks there is one, saying WORDS, for WHAT.
one_box_saying() {
    wait_for sh -c 'xdotool search --name "^List Message Box\$" >/dev/null 2>&1' ||
        fail "no box for $2"
    sleep 1
    local boxes
    boxes=$(box_texts)
    echo "$2: $boxes"
    [ "$(wc -l <<<"$boxes")" -eq 1 ] && [[ $boxes == *"$1"* ]] || fail "not one box saying '$1' for $2: $boxes"
}

# Closes every message box the monitors have open, as a user presses Return in each.
close_boxes() {
    local box
    for box in $(xdotool search --name '^List Message Box$' 2>/dev/null); do
        xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
        xdotool key Return
    done
    wait_for sh -c '! xdotool search --name "^List Message Box\$" >/dev/null 2>&1' ||
        fail "a message box did not close"
}

# Saves with F4 (which always writes the whole record) and waits for the new record.
save() {
    rm -f "$record"
    key F4
    wait_for test -s "$record" || fail "F4 stored no record"
}

# The plot's box in a picture of the window (the title colour's long lines, blue by default,
# or the curves' yellow and red where they run along its edges): boxLeft boxRight boxTop
# boxBottom, in the window's pixels from its top left.
read_plot_box() {
    read -r boxLeft boxRight boxTop boxBottom < <(convert "$1" ppm:- | python3 -c '
import re, sys
data = sys.stdin.buffer.read()
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
w, h = int(header.group(1)), int(header.group(2))
px = data[header.end():]
lines = (b"\x00\x00\xff", b"\xff\xff\x00", b"\xff\x00\x00")
at = lambda x, y: px[3 * (y * w + x):3 * (y * w + x) + 3]
rows = [y for y in range(h) if sum(at(x, y) in lines for x in range(w)) > w // 2]
cols = [x for x in range(w) if sum(at(x, y) in lines for y in range(h)) > h // 2]
print(cols[0], cols[-1], rows[0], rows[-1])')
}

# The readout's window, once the pointer has shown it; its name is its text.
readout=""
shown=""
readout_text() { xdotool getwindowname "$readout" 2>/dev/null || true; }
# Hovers point k of the plot read_plot_box found and sets shown to its readout, the lines
# joined by "|", or to nothing where the history has no point.
hover_point() {
    local x=$((boxLeft + (boxRight - boxLeft) * $1 / 100)) y=$(((boxTop + boxBottom) / 2))
    local previous=$shown text
    shown=""
    xdotool mousemove --window "$window" "$x" "$y"
    for _ in $(seq 50); do
        if [ -z "$readout" ]; then
            readout=$(xdotool search --onlyvisible --name 'Swapping: ' 2>/dev/null | head -n 1)
        fi
        text=$([ -n "$readout" ] && readout_text | tr '\n' '|')
        if [ -n "$text" ] && [ "$text" != "$previous" ]; then
            shown=$text
            return
        fi
        sleep 0.02
    done
}

# Reads every point of the plot read_plot_box found through the readout, oldest first, into
# FILE, one a line as hover_point gives it; a plot that scrolls meanwhile may give a point twice.
read_points() {
    : >"$1"
    local k
    for k in $(seq 0 100); do
        hover_point "$k"
        [ -n "$shown" ] || break
        echo "$shown" >>"$1"
    done
}
