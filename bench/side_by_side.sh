#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real monitor beside xload and the smallest Qt program of its kind, in one X server with a
# window manager, one program at a time, in rounds (A B C ... A B C ...): for each run the time
# to its first mapped window, the CPU it used over SECONDS_PER_RUN after a settling time of 5 s (all its
# threads, as the scheduler counts them), VmRSS and VmHWM, its threads, the X server's CPU and
# the machine's paging meanwhile; then the medians over the rounds and the ratios the monitor is
# held to. A run that saw paging (more than QUIET_PAGING pages a second, default 1000) drew
# busier curves than an idle machine gives: it is marked with a star and left out of the medians
# of a program that has quiet runs.
#
#   side_by_side.sh BUILD QT_FLOOR_SOURCE          the comparison (SECONDS_PER_RUN=60, ROUNDS=2)
#   side_by_side.sh BUILD QT_FLOOR_SOURCE --long M the monitor alone at 1 s per point for M
#                                                  minutes, VmRSS, paging and windows shown
#                                                  once a minute
#
# BUILD holds corvane and bench/corvane_first_map; the Qt floor is built into BUILD/bench/qt-floor.
# Where BUILD also holds bench/corvane_qt_wake, an empty Qt window woken every fifth second by a
# thread that reads /proc/vmstat each second (qt-wake) runs too: what the monitor's shape costs on
# Qt at 5 s per point before anything is measured or drawn.
# CORVANE_BEFORE names another build of the monitor to run beside it (before-5s, before-1s).
# corvane-node-1s (and before-node-1s) watch, at 1 s per point, the real node_exporter started
# on a free loopback port with the README's flags; asked for in PROGRAMS, they give what a read
# of a node costs over the local monitor's 1 s per point.
# Before the runs, the monitor and the Qt floor are started STARTS times each (default 9) for the
# time to their first window.
# The X server takes a display number from CORVANE_E2E_DISPLAY (default 90) on, which the
# server itself claims. Compare ratios within one run: absolute figures vary between machines
# and with the load of whatever else runs.
set -euo pipefail
build=$(readlink -f "$1")
floorSource=$(readlink -f "$2")
long=${4:-}
[ "${3:-}" = "--long" ] || long=""
seconds=${SECONDS_PER_RUN:-60}
rounds=${ROUNDS:-2}
here=$(dirname "$(readlink -f "$0")")

fail() { echo "side_by_side: $*" >&2; exit 1; }
[ -x "$build/corvane" ] && [ -x "$build/bench/corvane_first_map" ] ||
    fail "build corvane and corvane_first_map in $build first"
if ! command -v xload >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get install -y -qq --no-install-recommends x11-apps >/dev/null ||
        fail "xload (package x11-apps) is missing and cannot be installed"
fi
floor="$build/bench/qt-floor/qtbase"
if [ ! -x "$floor" ]; then
    cmake -S "$floorSource" -B "$build/bench/qt-floor" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build/bench/qt-floor" >/dev/null
fi

. "$here/../tests/e2e/xvfb.sh"
start_xvfb 1920x1080x24 "$work/xvfb.log" || fail "Xvfb did not start"
xserver=$xvfb_pid
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

node=""
case " ${PROGRAMS:-} " in
*-node-*)
    command -v prometheus-node-exporter >/dev/null || fail "prometheus-node-exporter is missing"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    prometheus-node-exporter "--web.listen-address=127.0.0.1:$port" --collector.disable-defaults \
        --collector.vmstat --collector.pressure \
        '--collector.vmstat.fields=^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|zswpout|zswpin).*' \
        >"$work/exporter.log" 2>&1 &
    pids+=($!)
    node=127.0.0.1:$port
    sleep 1
    ;;
esac

# The settings record: 350 x 200 at (100, 100), SECONDS_PER_POINT, Y maximum 100, FLAGS,
# default colours.
record() {
    python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
path, seconds, flags = sys.argv[1], int(sys.argv[2]), int(sys.argv[3], 0)
record = struct.pack('<HhhhhIIHHHB5BBB', 15, 200, 350, 100, 100, 0, 0, seconds, 100, flags,
                     4, 0, 0, 0, 0, 0, 3, 0)
open(path, 'wb').write(record)
PY
}

# Nanoseconds on a CPU, all threads of a process.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'
}

# Pages swapped out and clean pages reclaimed so far, machine-wide: what the monitor plots.
# Other work that makes the kernel page during a run makes the monitor draw more than an idle
# machine does, so each run says how much paging it saw.
paging() {
    awk '$1 == "pswpout" || $1 == "pgsteal_file" {s += $2} END {printf "%.0f", s}' /proc/vmstat
}

status_kb() { awk -v key="$2:" '$1 == key {print $2}' /proc/"$1"/status; }

# Starts one program with its own settings folder; sets pid and map_ms.
launch() {
    local name=$1
    shift
    export XDG_CONFIG_HOME="$work/config-$name"
    rm -rf "$XDG_CONFIG_HOME"
    case $name in
    *-5s) mkdir -p "$XDG_CONFIG_HOME/Corvane" && record "$XDG_CONFIG_HOME/Corvane/Options" 5 0 ;;
    *-node-1s) mkdir -p "$XDG_CONFIG_HOME/Corvane" && record "$XDG_CONFIG_HOME/Corvane/Options@$node" 1 0 ;;
    *-1s) mkdir -p "$XDG_CONFIG_HOME/Corvane" && record "$XDG_CONFIG_HOME/Corvane/Options" 1 0 ;;
    *-5s-min) mkdir -p "$XDG_CONFIG_HOME/Corvane" && record "$XDG_CONFIG_HOME/Corvane/Options" 5 0x10 ;;
    *-1s-min) mkdir -p "$XDG_CONFIG_HOME/Corvane" && record "$XDG_CONFIG_HOME/Corvane/Options" 1 0x10 ;;
    esac
    read -r pid map_ms < <("$build/bench/corvane_first_map" "$@" 2>/dev/null || true)
    [ -n "${pid:-}" ] || fail "$name did not start"
    pids+=("$pid")
}

# Whether the window manager keeps the program's windows iconic (minimized) or shown; "-" for a
# program that does not say which windows are its own.
window_state() {
    local window state="-"
    for window in $(xdotool search --pid "$1" 2>/dev/null); do
        case $(xprop -id "$window" WM_STATE 2>/dev/null) in
        *"window state: Normal"*) state="shown" ;;
        *"window state: Iconic"*) [ "$state" = "shown" ] || state="iconic" ;;
        esac
    done
    echo "$state"
}

stop() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
}

command_of() {
    case $1 in
    *-node-*) echo "$(command_of "${1%%-*}") --node http://$node" ;;
    corvane*) echo "$build/corvane" ;;
    before*) echo "$CORVANE_BEFORE" ;;
    xload) echo "xload -update 1" ;;
    qt-floor) echo "$floor" ;;
    qt-wake) echo "$build/bench/corvane_qt_wake" ;;
    esac
}

if [ -n "$long" ]; then
    launch corvane-1s "$build/corvane"
    # A second of 65,000 pages or more brings a report box, which stands until it is closed: a
    # window more, and its memory.
    echo "minute rss_MB paging/s windows"
    first="" last="" low="" high="" pages=$(paging)
    for minute in $(seq 0 "$long"); do
        rss=$(status_kb "$pid" VmRSS)
        now=$(paging)
        windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
        awk -v m="$minute" -v r="$rss" -v p="$((now - pages))" -v w="$windows" 'BEGIN {
            printf "%6s %7.1f %9.0f %7s\n", m, r / 1024, p / 60, w }'
        pages=$now
        first=${first:-$rss}
        last=$rss
        low=$(( ${low:-$rss} < rss ? ${low:-$rss} : rss ))
        high=$(( ${high:-$rss} > rss ? ${high:-$rss} : rss ))
        [ "$minute" -lt "$long" ] && sleep 60
    done
    awk -v f="$first" -v l="$last" -v lo="$low" -v hi="$high" -v m="$long" 'BEGIN {
        printf "long run: %d min at 1 s per point, VmRSS %.1f MB at the start, %.1f MB at the end, %.1f to %.1f MB\n",
            m, f / 1024, l / 1024, lo / 1024, hi / 1024 }'
    stop "$pid"
    exit 0
fi

# A first Qt program in a fresh home folder writes caches that no later one writes again.
launch warm-up "$floor"
sleep 3
stop "$pid"

# Time to the first window, alternating the monitor and the Qt floor STARTS times each: a
# start takes some tens of milliseconds, so one start per run says little.
starts="$work/starts"
for _ in $(seq "${STARTS:-9}"); do
    for name in corvane-5s qt-floor; do
        # shellcheck disable=SC2046
        launch "$name" $(command_of "$name")
        echo "$name $map_ms" >>"$starts"
        stop "$pid"
    done
done

default="corvane-5s corvane-1s corvane-5s-min corvane-1s-min xload qt-floor"
[ ! -x "$build/bench/corvane_qt_wake" ] || default="$default qt-wake"
[ -z "${CORVANE_BEFORE:-}" ] || default="$default before-5s before-1s"
read -r -a names <<<"${PROGRAMS:-$default}"
results="$work/results"
printf '%-15s %5s %8s %12s %7s %7s %4s %9s %7s %9s\n' program round map_ms cpu_ms_min rss_MB \
    hwm_MB thr x_ms_min window paging/s
for round in $(seq "$rounds"); do
    for name in "${names[@]}"; do
        # shellcheck disable=SC2046
        launch "$name" $(command_of "$name")
        sleep 5
        c0=$(cpu_ns "$pid")
        x0=$(cpu_ns "$xserver")
        p0=$(paging)
        sleep "$seconds"
        c1=$(cpu_ns "$pid")
        x1=$(cpu_ns "$xserver")
        p1=$(paging)
        window=$(window_state "$pid")
        rss=$(status_kb "$pid" VmRSS)
        hwm=$(status_kb "$pid" VmHWM)
        threads=$(status_kb "$pid" Threads)
        stop "$pid"
        awk -v n="$name" -v r="$round" -v m="$map_ms" -v c="$((c1 - c0))" -v s="$seconds" \
            -v rss="$rss" -v hwm="$hwm" -v t="$threads" -v x="$((x1 - x0))" -v w="$window" \
            -v pg="$((p1 - p0))" 'BEGIN {
            printf "%-15s %5s %8s %12.1f %7.1f %7.1f %4s %9.1f %7s %9.0f\n", n, r, m,
                c / 1e6 * 60 / s, rss / 1024, hwm / 1024, t, x / 1e6 * 60 / s, w, pg / s }' |
            tee -a "$results"
    done
done

# Medians over the rounds, then the ratios.
echo
awk -v quiet="${QUIET_PAGING:-1000}" '
# A ratio of the figures of two programs, left out where either did not run.
function row(what, top, bottom, goal) {
    if (top > 0 && bottom > 0) printf "| %s | %.2f | %s |\n", what, top / bottom, goal
}
function median(list, n,   i, j, t, a) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
FILENAME == ARGV[1] { start[$1] = start[$1] " " $2; starts = ++count[$1]; next }
{
    busy = $10 > quiet
    runs[$1] = runs[$1] " " $4 (busy ? "*" : "")
    group = busy ? "busy" : "quiet"
    cpu[$1, group] = cpu[$1, group] " " $4; rss[$1, group] = rss[$1, group] " " $5
    seen[$1] = 1
}
END {
    s["corvane-5s"] = median(start["corvane-5s"]); s["qt-floor"] = median(start["qt-floor"])
    programs = split("corvane-5s corvane-1s corvane-5s-min corvane-1s-min xload qt-floor qt-wake before-5s before-1s corvane-node-1s before-node-1s", order, " ")
    printf "| program | CPU ms per minute (runs) | median | RSS MB |\n"
    printf "|---|---|---|---|\n"
    for (k = 1; k <= programs; k++) {
        p = order[k]
        if (!(p in seen)) continue
        group = ((p, "quiet") in cpu) ? "quiet" : "busy"
        c[p] = median(cpu[p, group]); r[p] = median(rss[p, group])
        gsub(/^ /, "", runs[p]); gsub(/ /, " / ", runs[p])
        printf "| %s | %s | %.1f | %.1f |\n", p, runs[p], c[p], r[p]
    }
    printf "\n| ratio | measured | goal |\n|---|---|---|\n"
    row("CPU, 5 s per point / xload", c["corvane-5s"], c["xload"], "at most 1.3")
    row("CPU, 1 s per point / xload", c["corvane-1s"], c["xload"], "at most 2.0")
    row("CPU minimized / visible, 5 s per point", c["corvane-5s-min"], c["corvane-5s"], "at most 0.5")
    row("CPU minimized / visible, 1 s per point", c["corvane-1s-min"], c["corvane-1s"], "at most 0.5")
    row("RSS, 1 s per point / Qt floor", r["corvane-1s"], r["qt-floor"], "at most 1.0")
    row("CPU, an empty Qt window woken every fifth second by a thread reading /proc/vmstat each second / xload", c["qt-wake"], c["xload"], "")
    row("CPU, 5 s per point / that empty Qt window", c["corvane-5s"], c["qt-wake"], "")
    row("CPU before this change / xload, 5 s per point", c["before-5s"], c["xload"], "")
    row("CPU before this change / xload, 1 s per point", c["before-1s"], c["xload"], "")
    if (c["corvane-node-1s"] > 0 && c["corvane-1s"] > 0)
        printf "| CPU per read of a node over the local monitor'"'"'s, 1 s per point | %.3f ms |  |\n", (c["corvane-node-1s"] - c["corvane-1s"]) / 60
    if (c["before-node-1s"] > 0 && c["before-1s"] > 0)
        printf "| that before this change | %.3f ms |  |\n", (c["before-node-1s"] - c["before-1s"]) / 60
    printf "| first window / Qt floor, medians of %d starts each | %.2f (%.0f / %.0f ms) | at most 1.0 |\n",
        starts, s["corvane-5s"] / s["qt-floor"], s["corvane-5s"], s["qt-floor"]
}' "$starts" "$results"
