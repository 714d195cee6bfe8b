#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end: the real program's command line, without a display. --help and --version print
# to standard output and exit 0; an unknown option, a missing value, --prometheus without
# --node, and a node's or a server's address the monitor cannot use are refused with one line on
# standard error, which never shows the address's password, and exit code 2.
set -euo pipefail
program=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the program with the arguments; sets CODE, OUT and ERR.
run() {
    CODE=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$program" "$@" \
        >"$work/out" 2>"$work/err" || CODE=$?
    OUT=$(cat "$work/out")
    ERR=$(cat "$work/err")
}

run --help
[ "$CODE" -eq 0 ] && [ -z "$ERR" ] || fail "--help: exit $CODE, stderr '$ERR'"
for option in "--node URL" "--prometheus URL" "--help" "--version" "-platform NAME"; do
    grep -qF -- "$option" <<<"$OUT" || fail "--help does not list $option"
done

run --version
[ "$CODE" -eq 0 ] && [ "$OUT" = "corvane $version" ] && [ -z "$ERR" ] ||
    fail "--version: exit $CODE, '$OUT', stderr '$ERR'"

# Each refusal: arguments, then the start of its one line.
refused=(
    "--bogus|corvane: unknown option '--bogus'"
    "--node|corvane: a value is missing after '--node'"
    "--prometheus http://127.0.0.1:9090|corvane: --prometheus needs --node"
    "stray|corvane: unexpected argument 'stray'"
    "--node ftp://n:9100|corvane: --node: The node's address must begin with http:// or https://."
    "--node http://alice:secret@n:99999|corvane: --node: The node's address is not a URL"
    "--node http://n:9100/metrics?x=1|corvane: --node: The node's address may not end in a query"
    "--node http://n:9100 --prometheus gopher://alice:secret@p|corvane: --prometheus: The Prometheus server's address must begin with http:// or https://."
)
for entry in "${refused[@]}"; do
    args=${entry%%|*} line=${entry#*|}
    # shellcheck disable=SC2086
    run $args
    [ "$CODE" -eq 2 ] || fail "$args: exit code $CODE (expected 2)"
    [ -z "$OUT" ] || fail "$args: printed '$OUT' on standard output"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$args: not one line: '$ERR'"
    [[ $ERR == "$line"* ]] || fail "$args: '$ERR'"
    [[ $ERR == *secret* || $ERR == *alice* ]] && fail "$args: the line shows the URL's user or password"
    echo "$args: $ERR"
done
echo "command line: help, version and refusals as documented"
