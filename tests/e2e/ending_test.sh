#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: ending never waits. With settings that cannot be saved and a change to save,
# SIGTERM, SIGHUP and F3 each end the monitor within a second with exit code 0, and the failed
# save is told on standard error, not in a box. SIGTERM ends it within a second too while the
# interval dialog, a message box or the About box is open.
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"

# Ends the monitor with the signal or key given and expects it gone within a second, code 0.
expect_quick_end() {
    local step=$1 how=$2 start elapsed
    start=$(date +%s%N)
    case $how in
        SIG*) kill -s "$how" "$monitor" ;;
        *) key "$how" ;;
    esac
    for _ in $(seq 100); do kill -0 "$monitor" 2>/dev/null || break; sleep 0.02; done
    elapsed=$((($(date +%s%N) - start) / 1000000))
    kill -0 "$monitor" 2>/dev/null && fail "$step: the monitor still runs after $elapsed ms"
    local code=0
    wait "$monitor" || code=$?
    [ "$code" -eq 0 ] || fail "$step: exit code $code"
    [ "$elapsed" -le 1000 ] || fail "$step: the end took $elapsed ms"
    echo "$step: ended in $elapsed ms"
}

# A settings folder that no one, root included, can create.
export XDG_CONFIG_HOME=/proc/self/corvane-cannot-save-here
for how in SIGTERM SIGHUP F3; do
    start_monitor
    key alt+h
    sleep 0.3
    expect_quick_end "unsaved change, $how" "$how"
    grep -q '^corvane: Settings not saved: ' "$work/corvane.log" ||
        fail "$how: the failed save was not told: $(cat "$work/corvane.log")"
    [ -z "$(xdotool search --name '^List Message Box$' 2>/dev/null)" ] || fail "$how: a box stands"
done
export XDG_CONFIG_HOME="$work/config"

for open in alt+i F1 alt+a; do
    start_monitor
    key "$open"
    sleep 0.5
    import -window root "$pictures/e2e-ending-with-$open-open.png"
    expect_quick_end "SIGTERM with $open open" SIGTERM
done
echo "end-to-end: every way out ended within a second"
