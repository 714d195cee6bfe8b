#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: the desktop notification of a thrashing episode. The monitor runs under Xvfb +
# openbox on a session bus of the test's own (dbus-daemon with its own configuration, nothing
# activated on it) while the shared pressure tools make the kernel swap. With a notification
# service of the test's own on that bus, the service is sent exactly one notification, naming
# this machine and the stall in per cent, and nothing goes to standard error; with a bus on
# which nobody owns the service's name, and with no bus at all, the same sentence goes to
# standard error exactly once, and the window goes on painting meanwhile. Exits 77 (skipped, with
# the reason) where no pressure can be made here or the swapping stalls the machine too little.
set -euo pipefail

source "$(dirname "$0")/pressure_checks.sh" "$3" pressure-swap
grep -q '^some ' /proc/pressure/memory 2>/dev/null || skip "this kernel gives no memory stall information"
command -v dbus-daemon >/dev/null || skip "dbus-daemon (package dbus) is missing"
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null ||
    skip "the test's notification service needs python3-gi"
source "$(dirname "$0")/e2e_lib.sh" "$1" "$2"

# A single memory hog confined to its cgroup stalls the whole machine a few per cent of each
# second, far below what the defaults wait for on a desktop that thrashes: the test holds the
# rule to what the hog makes, five seconds of at least 2 %, and an episode that only ends after
# two quiet minutes, so one run is one episode.
THRESHOLDS="thrashing.clear_percent=1
thrashing.clear_seconds=120
thrashing.stall_percent=2
thrashing.stall_seconds=5"
SWAP_SECONDS=12

# 640 x 400 at (100, 100), 1 s per point, the stall strip on; and the thresholds beside it.
write_settings() {
    put_record "$record" 1 100 640 400 100 100 2048
    printf '%s\n' "$THRESHOLDS" >"$XDG_CONFIG_HOME/Corvane/Settings"
}

# A bus of the test's own: its own socket, no service activation, every name open to own.
start_bus() {
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" \
        2>"$work/bus.log" &
    pids+=($!)
    wait_for test -s "$work/bus.address" || fail "the test's session bus did not start: $(cat "$work/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
}

start_service() {
    rm -f "$work/notified" "$work/service.ready"
    /usr/bin/python3 "$(dirname "$0")/notification_service.py" "$work/notified" "$work/service.ready" \
        >"$work/service.log" 2>&1 &
    service=$!
    pids+=($service)
    wait_for test -e "$work/service.ready" || fail "the notification service did not start: $(cat "$work/service.log")"
}

some_total() { awk '$1 == "some" {sub("total=", "", $5); print $5}' /proc/pressure/memory; }
told_lines() { grep -c 'Memory thrashing: ' "$work/corvane.log" || true; }
notified() { [ -s "$work/notified" ] && wc -l <"$work/notified" || echo 0; }

# A fresh monitor through a swap burst and a few seconds after: kernelStall, the kernel's share
# of the burst's seconds in which some task waited, in per cent.
swap_under_monitor() {
    write_settings
    start_monitor
    local before after
    before=$(some_total)
    run_pressure pressure-swap "$SWAP_SECONDS" "$work/$1.log"
    after=$(some_total)
    kernelStall=$(((after - before) / (SWAP_SECONDS * 10000)))
    sleep 3
}

# Where nothing was told, the burst stalled the machine too little to be an episode.
too_mild() {
    [ "$kernelStall" -ge 4 ] || skip "the swap burst stalled the machine $kernelStall % on average: too mild to thrash"
}

# The window is painted anew while the line goes out: two pictures a few points apart differ.
expect_painting() {
    import -window "$window" "$work/$1-a.png"
    sleep 3
    import -window "$window" "$work/$1-b.png"
    local differ
    differ=$(compare -metric AE "$work/$1-a.png" "$work/$1-b.png" null: 2>&1 || true)
    echo "$1: $differ pixels changed over 3 s"
    [ "${differ%% *}" != 0 ] || fail "$1: the window was not painted anew while the notification went out"
}

stop_monitor() {
    key F3
    wait_exit
}

host=$(hostname)

# 1. A service on the bus: one notification, naming the machine, the stall and the burst's hog,
# the tool's python3 process.
start_bus
start_service
swap_under_monitor service
wait_for test -s "$work/notified" || { too_mild; cat "$work/corvane.log"; fail "no notification came during the swap burst"; }
sleep 1
echo "with the service: $(notified) notification(s): $(cat "$work/notified")"
[ "$(notified)" -eq 1 ] || fail "the service was sent $(notified) notifications for one episode"
/usr/bin/python3 - "$work/notified" "$host" <<'PY' || fail "the notification does not name the machine, the stall and the hog: $(cat "$work/notified")"
import json, re, sys
sent = json.loads(open(sys.argv[1]).readline())
sys.exit(0 if sent["app"] == "corvane" and sent["summary"] == sys.argv[2]
         and re.fullmatch(r"Memory thrashing: [0-9]+ % stalled over 5 s; python3 \([0-9]+\) swapped [0-9,.]+ [KMGT]?i?B",
                         sent["body"]) else 1)
PY
[ "$(told_lines)" -eq 0 ] || fail "standard error was told too: $(cat "$work/corvane.log")"
stop_monitor

# 2. The bus without the service's name: the sentence on standard error, once, and no wait.
kill "$service"
wait "$service" 2>/dev/null || true
rm -f "$work/notified"
swap_under_monitor unowned
wait_for sh -c "grep -q 'Memory thrashing: ' '$work/corvane.log'" || { too_mild; fail "nothing was told on standard error without a service"; }
expect_painting unowned
echo "without the service: $(grep 'Memory thrashing: ' "$work/corvane.log")"
[ "$(told_lines)" -eq 1 ] || fail "standard error was told $(told_lines) times for one episode"
grep -qE "^corvane: $host: Memory thrashing: [0-9]+ % stalled over 5 s(; .+)?$" "$work/corvane.log" ||
    fail "the line does not name the machine and the stall: $(cat "$work/corvane.log")"
[ ! -e "$work/notified" ] || fail "a notification reached a service that had gone"
stop_monitor

# 3. No bus at all.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
swap_under_monitor no-bus
wait_for sh -c "grep -q 'Memory thrashing: ' '$work/corvane.log'" || { too_mild; fail "nothing was told on standard error without a bus"; }
expect_painting no-bus
echo "without a bus: $(grep 'Memory thrashing: ' "$work/corvane.log")"
[ "$(told_lines)" -eq 1 ] || fail "standard error was told $(told_lines) times for one episode"
stop_monitor
echo "a thrashing episode is told once: to the notification service, or on standard error without one"
