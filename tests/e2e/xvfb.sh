# SPDX-License-Identifier: MIT
# Sourced by the scripts that run programs under an X server of their own. It gives them a
# scratch folder, $work, and a list of processes to end, pids, both cleaned up at exit; and
# start_xvfb SCREEN LOG, which starts the server on a display number of its own, exports
# DISPLAY, sets xvfb_pid and adds it to pids. Other people may start X servers on the same
# machine at the same time, so a number is not taken for free because it looks free: the server
# is started on it, and only a server that could claim its socket answers. The numbers tried
# run from CORVANE_E2E_DISPLAY (default 90) through the hundredth after it.
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
    local screen=$1 log=$2
    local first=${CORVANE_E2E_DISPLAY:-90}
    local last=$((first + 99))
    local ready n waited
    ready=$(mktemp)
    for ((n = first; n <= last; n++)); do
        if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then
            continue
        fi
        : >"$ready"
        # With a display number, -displayfd writes it once this server accepts connections;
        # a server that finds the number taken exits without writing.
        Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" >"$log" 2>&1 &
        xvfb_pid=$!
        waited=0
        while kill -0 "$xvfb_pid" 2>/dev/null && [ ! -s "$ready" ] && [ $waited -lt 200 ]; do
            sleep 0.05
            waited=$((waited + 1))
        done
        if [ -s "$ready" ]; then
            rm -f "$ready"
            export DISPLAY=":$n"
            pids+=("$xvfb_pid")
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    rm -f "$ready"
    return 1
}
