#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package made by cpack from the build tree: unpacked into a scratch root, the
# program started there as the desktop entry starts it, and lintian warns of nothing in it.
set -euo pipefail
build=$1 version=$2 homepage=$3 hardened=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/package_checks.sh"

# Its own package folder, so nothing else in the build tree is touched.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/corvane_"$version"_*.deb) || fail "no corvane_${version} package"
check_package "$deb"
check_lintian "$hardened" "$deb"
echo "package $(basename "$deb") by cpack: installs, runs --version, depends on" \
    "$(dpkg-deb -f "$deb" Depends); lintian: no warning"
