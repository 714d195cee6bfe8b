#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: a maximized window stays maximized through a change of its frame controls (Alt+F,
# a double click), gives its earlier place back on restore, and comes back maximized after an
# exit. At each step the stored record must say what the window manager shows.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"

# The record's rectangle is the window's outer one, decorations included, with the origin at
# the screen's lower-left corner, and its flags say maximized exactly when the window is.
expect_record_matches_window() {
    local step=$1
    outer_geometry
    read_record
    echo "$step: window ${OUTER_W}x${OUTER_H} at $OUTER_X,$OUTER_BOTTOM; record fs $FS" \
        "${CX}x${CY} at $RX,$RY, flags $FLAGS"
    [ "$RX,$RY,$CX,$CY" = "$OUTER_X,$OUTER_BOTTOM,$OUTER_W,$OUTER_H" ] ||
        fail "$step: the record's place is not the window's"
    if maximized; then
        [ "$FS" -eq $((0x80F)) ] || fail "$step: maximized on screen, record fs $FS"
    else
        [ "$FS" -eq 15 ] || fail "$step: not maximized on screen, record fs $FS"
    fi
}

double_click() {
    geometry
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
}

start_monitor
save
expect_record_matches_window "start"
read -r start_x start_y start_w start_h <<<"$RX $RY $CX $CY"

key alt+x
wait_for maximized || fail "Alt+X did not maximize"
sleep 0.5
save
expect_record_matches_window "maximized"

key alt+f
wait_for undecorated || fail "Alt+F did not take the decorations off"
sleep 0.5
maximized || fail "hiding the frame controls ended the maximized state"
save
expect_record_matches_window "maximized, controls hidden"
import -window root "$pictures/e2e-maximized-bare.png"
(( FLAGS & 0x1 )) || fail "the hidden controls are not stored"

double_click
wait_for bash -c '! xprop -id "$0" _NET_FRAME_EXTENTS | grep -q "= 0, 0, 0, 0"' "$window" ||
    fail "the double click did not bring the decorations back"
sleep 0.5
maximized || fail "showing the frame controls ended the maximized state"
save
expect_record_matches_window "maximized, controls shown again"

key alt+r
wait_for bash -c '! xprop -id "$0" _NET_WM_STATE | grep -q MAXIMIZED_HORZ' "$window" ||
    fail "Alt+R did not restore"
sleep 0.5
save
expect_record_matches_window "restored"
[ "$RX $RY $CX $CY" = "$start_x $start_y $start_w $start_h" ] ||
    fail "the restore did not give the earlier place back"

key alt+x
wait_for maximized || fail "Alt+X did not maximize again"
sleep 0.5
key F3
wait_exit
read_record
[ "$FS" -eq $((0x80F)) ] || fail "exit while maximized stored fs $FS"

start_monitor
wait_for maximized || fail "the start from a maximized record is not maximized"
sleep 1
save
expect_record_matches_window "started maximized"

key alt+r
wait_for bash -c '! xprop -id "$0" _NET_WM_STATE | grep -q MAXIMIZED_HORZ' "$window" ||
    fail "the first Alt+R after the start did not restore"
sleep 0.5
save
expect_record_matches_window "restored after the start"
key F3
wait_exit
echo "end-to-end: the maximized state and the stored record agreed at every step"
