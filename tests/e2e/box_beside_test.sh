#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: every kind of box opens beside the monitor, never over its plot, with a panel on
# each edge of the screen in turn: the modal message of a node that refuses the connection, the
# non-modal report of a moving average above its limit (counters from a node served by this
# script, so no root is needed), and the About box, modal, opened while the report stands. Each
# box's outer rectangle, where it was first mapped and where it settles, has no pixel in common
# with the monitor's, lies in the work area the panel leaves, and the boxes do not overlap; with
# the report and the About box standing, the monitor is moved and both follow it.
set -euo pipefail
panel_program=$3
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"
panel_size=44

# The frames the window manager maps, as it maps and moves them: where a box first appeared.
stdbuf -oL xev -root -event substructure >"$work/xev.log" 2>&1 &
pids+=($!)

# A node that swaps at 20,000 pages a second from its start, as node_exporter serves it.
mkdir -p "$work/node"
python3 "$(dirname "$0")/counting_node.py" "$work/node" 20000 20000 20000 >"$work/node-port" \
    2>"$work/node.log" &
pids+=($!)
wait_for test -s "$work/node-port" || fail "the node did not start: $(cat "$work/node.log")"
served="127.0.0.1:$(cat "$work/node-port")"
# A port nothing listens on, picked by the kernel.
refused="127.0.0.1:$(python3 -c '
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')"

# The work area as LEFT TOP RIGHT BOTTOM, the last two one beyond its pixels.
area=""
panel=""
# Puts the panel on EDGE, instead of the one before; a panel mapped while openbox is still
# starting may go unmanaged, its strut unread, and is then started again.
panel_on() {
    local edge=$1 expected
    case $edge in
        bottom) area="0 0 $screen_width $((screen_height - panel_size))" ;;
        top) area="0 $panel_size $screen_width $screen_height" ;;
        left) area="$panel_size 0 $screen_width $screen_height" ;;
        right) area="0 0 $((screen_width - panel_size)) $screen_height" ;;
    esac
    read -r al at ar ab <<<"$area"
    expected="= $al, $at, $((ar - al)), $((ab - at))"
    if [ -n "$panel" ]; then
        kill "$panel"
        wait "$panel" 2>/dev/null || true
    fi
    for _ in 1 2 3; do
        "$panel_program" "$panel_size" "$edge" &
        panel=$!
        pids+=("$panel")
        wait_for sh -c "xprop -root _NET_WORKAREA | grep -q -- '$expected'" && return
        kill "$panel"
        wait "$panel" 2>/dev/null || true
    done
    fail "openbox took no work area from the $edge panel: $(xprop -root _NET_WORKAREA)"
}

# The frame the window manager put around a window: its ancestor that is a child of the root.
frame_of() {
    local id=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    while parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ {print $4}') &&
        [ -n "$parent" ] && [ "$((parent))" -ne "$((root))" ]; do
        id=$parent
    done
    printf '0x%x\n' "$((id))"
}

# Where the frame FRAME stood when it was mapped, from the window manager's events, as LEFT TOP
# RIGHT BOTTOM; nothing before it is mapped.
first_mapped() {
    python3 - "$work/xev.log" "$1" <<'PY'
import re, sys
frame = int(sys.argv[2], 16)
text = open(sys.argv[1]).read()
place = None
mapped = None
for event in re.split(r"\n(?=\S)", text):
    kind = event.split(" ", 1)[0]
    shape = re.search(r"window (0x[0-9a-f]+), \((-?\d+),(-?\d+)\), width (\d+), height (\d+)",
                      event)
    window = re.search(r"event 0x[0-9a-f]+,\s+window (0x[0-9a-f]+)", event)
    if kind == "CreateNotify" and shape and int(shape[1], 16) == frame:
        place, mapped = shape, None
    elif kind == "ConfigureNotify" and shape and int(shape[1], 16) == frame and mapped is None:
        place = shape
    elif kind == "MapNotify" and window and int(window[1], 16) == frame and place and not mapped:
        mapped = place
if mapped:
    x, y, w, h = (int(mapped[i]) for i in range(2, 6))
    print(x, y, x + w, y + h)
PY
}

# Whether rectangles A and B (LEFT TOP RIGHT BOTTOM each) have no pixel in common.
apart() {
    local al at ar ab bl bt br bb
    read -r al at ar ab <<<"$1"
    read -r bl bt br bb <<<"$2"
    [ "$br" -le "$al" ] || [ "$bl" -ge "$ar" ] || [ "$bb" -le "$at" ] || [ "$bt" -ge "$ab" ]
}

# Whether rectangle R lies in the work area the panel leaves.
in_area() {
    local l t r b al at ar ab
    read -r l t r b <<<"$1"
    read -r al at ar ab <<<"$area"
    [ "$l" -ge "$al" ] && [ "$t" -ge "$at" ] && [ "$r" -le "$ar" ] && [ "$b" -le "$ab" ]
}

# Whether each box in BOX... stands beside the monitor: apart from it and from each other, in
# the work area.
beside() {
    local monitor_rect box rect other others=()
    monitor_rect=$(outer_of "$window")
    for box in "$@"; do
        rect=$(outer_of "$box")
        apart "$monitor_rect" "$rect" && in_area "$rect" || return 1
        for other in "${others[@]}"; do
            apart "$other" "$rect" || return 1
        done
        others+=("$rect")
    done
}

report() {
    local box
    echo "$1: monitor $(outer_of "$window"), work area $area (left top right bottom)" >&2
    for box in "${@:2}"; do
        echo "  box $box at $(outer_of "$box")," \
            "first mapped at $(first_mapped "$(frame_of "$box")")" >&2
    done
}

# Whether the box stands against the monitor's bottom edge.
below_monitor() {
    local monitor_rect box_rect
    read -r _ _ _ monitor_rect < <(outer_of "$window")
    read -r _ box_rect _ _ < <(outer_of "$1")
    [ "$box_rect" -eq "$monitor_rect" ]
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# The box of NAME that is not yet in BOX...: waits up to 20 s and sets found.
new_box() {
    local name=$1 id known
    shift
    found=""
    for _ in $(seq 200); do
        for id in $(xdotool search --name "^$name\$" 2>/dev/null); do
            [ "$id" = "$window" ] && continue
            known=0
            for box in "$@"; do [ "$box" = "$id" ] && known=1; done
            [ "$known" -eq 0 ] && viewable "$id" && found=$id && return 0
        done
        sleep 0.1
    done
    return 1
}

# The box BOX was first mapped beside the monitor (never over it, not even for a moment), and
# stands beside it with the others, BOX..., now. STEP names what is checked.
check_boxes() {
    local step=$1 box rect
    shift
    wait_for beside "$@" ||
        { report "$step" "$@"; fail "$step: the boxes are not beside the monitor"; }
    for box in "$@"; do
        rect=$(first_mapped "$(frame_of "$box")")
        [ -n "$rect" ] || { report "$step" "$@"; fail "$step: no map of box $box was seen"; }
        apart "$(outer_of "$window")" "$rect" && in_area "$rect" ||
            { report "$step" "$@"; fail "$step: box $box was first mapped at $rect"; }
    done
    printf '%s: monitor %s, boxes' "$step" "$(outer_of "$window")"
    for box in "$@"; do printf ' [%s]' "$(outer_of "$box")"; done
    echo
}

# Presses Return in the box, as a user closes it, and waits until it is gone.
close_box() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    xdotool key Return
    wait_for sh -c "! xwininfo -id $1 2>/dev/null | grep -q IsViewable" ||
        fail "box $1 did not close"
}

# Starts a monitor of NODE whose outer frame is WIDTH x HEIGHT at LEFT, TOP (the screen's
# top-left origin), with the record's display FLAGS.
start_at() {
    local node=$1 width=$2 height=$3 left=$4 top=$5 flags=$6
    put_record "$XDG_CONFIG_HOME/Corvane/Options@$node" 1 100 "$width" "$height" "$left" \
        $((screen_height - top - height)) "$flags"
    title="$node - Swapping/Discarding Monitor"
    # Not start_monitor: a modal box that comes at once keeps the monitor from being activated.
    "$PROGRAM" --node "http://$node" >"$work/corvane.log" 2>&1 &
    monitor=$!
    pids+=("$monitor")
    window=$(timeout 20 xdotool search --sync --name "^$title\$" | head -n 1) ||
        fail "no window titled '$title'"
    placed_at() { [ "$(outer_of "$window")" = "$left $top $((left + width)) $((top + height))" ]; }
    wait_for placed_at ||
        fail "the monitor stands at $(outer_of "$window"), not where its record puts it"
}

# Each edge with a place for the monitor, EDGE WIDTH HEIGHT LEFT TOP, that leaves room on one side
# of it; with the bottom, left and right panels, room the screen has and the work area has not on
# the side towards the panel.
#   bottom: wide, its bottom 84 rows above the panel, fewer than a box needs: the boxes go above.
#   top: wide, along the screen's bottom: above it, clear of the panel.
#   left: 456 columns between it and the panel, fewer than a box needs: below it.
#   right: 450 columns between it and the panel: below it, the row of two kept off the panel.
places=(
    "bottom 900 175 60 465"
    "top 900 175 60 593"
    "left 348 175 500 100"
    "right 348 175 182 100"
)
for place in "${places[@]}"; do
    read -r edge width height left top <<<"$place"
    panel_on "$edge"

    # The modal message of a node that is not there.
    start_at "$refused" "$width" "$height" "$left" "$top" 0
    new_box "List Message Box" || fail "$edge: no box for the refused node"
    message=$found
    check_boxes "$edge panel, the refused node's message" "$message"
    import -window root "$pictures/box-beside-$edge-message.png"
    close_box "$message"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    key F3
    wait_exit

    # The report of the moving average (smoothing over 15 s), then About while it stands.
    start_at "$served" "$width" "$height" "$left" "$top" 32
    new_box "List Message Box" || fail "$edge: no report of the moving average"
    average=$found
    check_boxes "$edge panel, the report" "$average"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers alt+a
    new_box "$title" || fail "$edge: Alt+A opened no About box"
    about=$found
    check_boxes "$edge panel, About beside the report" "$average" "$about"
    import -window root "$pictures/box-beside-$edge-report-about.png"

    # Moved up, the monitor has room below it: both boxes follow it there.
    if [ "$edge" = bottom ]; then
        xdotool windowmove "$window" "$left" 100
        wait_for below_monitor "$average" && wait_for below_monitor "$about" ||
            { report "moved" "$average" "$about"; fail "the boxes did not follow the monitor"; }
        check_boxes "$edge panel, both after the monitor moved" "$average" "$about"
        import -window root "$pictures/box-beside-$edge-moved.png"
    fi
    close_box "$about"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    key F3
    wait_exit
done
echo "end-to-end: every kind of box opened and stood beside the monitor, with a panel on each edge"
