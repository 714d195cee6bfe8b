# What the tests under real memory pressure need before they start a display: root, the shared
# pressure tools, python3 and a memory cgroup controller to confine the pressure to. Sourced with
# the tools' folder; skip exits 77 (skipped, with the reason), and run_pressure runs one tool.

tools=$1
shift

skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "making real swap and reclaim needs root"
for tool in "$@"; do
    [ -x "$tools/$tool" ] || skip "the pressure tools are not at $tools (set CORVANE_PRESSURE_TOOLS)"
done
command -v python3 >/dev/null || skip "python3 (the tools' memory hog and this test's reader) is missing"
if ! { [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw memory /sys/fs/cgroup/cgroup.controllers; } &&
    ! [ -f /sys/fs/cgroup/memory/memory.limit_in_bytes ]; then
    skip "no memory cgroup controller to confine the pressure to"
fi

# Runs TOOL for SECONDS with its output in LOG; a machine where it can make no swap skips the
# test, any other failure fails it.
run_pressure() {
    "$tools/$1" "$2" >"$3" 2>&1 && return
    cat "$3"
    grep -qE 'no memory cgroup|not writable|swapon|cannot' "$3" &&
        skip "$1 could not make pressure here: $(tail -n 1 "$3")"
    fail "$1 failed"
}
