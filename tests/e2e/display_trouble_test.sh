#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: the monitor started where it cannot open a display says what is wrong in one line
# and exits with code 1, without an abort and its core dump: Qt's X11 platform chosen without
# DISPLAY, a platform Qt does not have, and (when Xvfb is there) a screen the X server lacks.
set -euo pipefail
program=$1

source "$(dirname "$0")/xvfb.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

# Runs the monitor in the environment given and checks for one line and exit code 1, which
# also tells that no signal (Qt's abort) ended it.
expect_one_line() {
    local name=$1
    shift
    local code=0
    (cd "$work" && env "$@" timeout 20 "$program" >"$work/out" 2>&1) || code=$?
    [ "$code" -eq 1 ] || fail "$name: exit code $code (expected 1)"
    local lines
    lines=$(wc -l <"$work/out")
    [ "$lines" -eq 1 ] || fail "$name: $lines lines of output (expected 1): $(cat "$work/out")"
    grep -q '^corvane: cannot open the display: ' "$work/out" || fail "$name: $(cat "$work/out")"
    echo "$name: $(cat "$work/out")"
}

expect_one_line "X11 platform without DISPLAY" -u DISPLAY QT_QPA_PLATFORM=xcb
expect_one_line "a platform Qt lacks" -u DISPLAY QT_QPA_PLATFORM=bogus

if ! command -v Xvfb >/dev/null || ! command -v xdpyinfo >/dev/null; then
    echo "Xvfb or xdpyinfo missing: the missing screen is not tried"
    exit 0
fi
# A number is claimed by starting the server on it, not taken for free because it looks free:
# another test may be starting one on it at the same moment.
start_xvfb 640x480x24 "$work/xvfb.log" || fail "Xvfb did not start"
display=${DISPLAY#:}
expect_one_line "a screen the X server lacks" -u QT_QPA_PLATFORM DISPLAY=":$display.7"
expect_one_line "the X11 platform on that screen" QT_QPA_PLATFORM=xcb DISPLAY=":$display.7"
