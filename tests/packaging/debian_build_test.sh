#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package as Debian builds it, `dpkg-buildpackage -us -uc -b` with debian/, from a copy of the
# tree (the build writes into its source folder, where other tests run meanwhile): unpacked and
# run as cpack's is, and lintian warns of nothing in it nor in the .changes. Skipped where
# dpkg-buildpackage or debhelper is missing.
set -euo pipefail
source_dir=$1 version=$2 homepage=$3 jobs=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/package_checks.sh"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v dpkg-buildpackage >/dev/null ||
    skip "dpkg-buildpackage is missing (tools/setup test installs dpkg-dev)"
command -v dh >/dev/null || skip "dh is missing (tools/setup test installs debhelper)"

# The files a checkout has, with those not yet committed; no build folder.
tree="$work/corvane-$version"
mkdir "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && while IFS= read -r -d '' file; do
            if [ -e "$file" ]; then printf '%s\0' "$file"; fi
        done) | tar -C "$source_dir" --null -T - -cf - | tar -C "$tree" -xf -
else
    tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$tree" -xf -
fi

# debhelper builds verbosely: of a failure, the compiler's and the tools' own words, not the
# commands.
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b \
    >"$work/build.log" 2>&1) ||
    fail "dpkg-buildpackage: $(grep -v -e '^cd ' -e '^/usr/bin/' "$work/build.log" |
        grep -i -A4 -m 20 'error' | head -n 80)"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$work/corvane_${version}_$arch.deb"
changes="$work/corvane_${version}_$arch.changes"
if [ ! -f "$deb" ] || [ ! -f "$changes" ]; then
    fail "dpkg-buildpackage made no corvane_${version}_$arch"
fi
check_package "$deb"
check_lintian 1 "$changes"
echo "package $(basename "$deb") by dpkg-buildpackage: installs, runs --version, depends on" \
    "$(dpkg-deb -f "$deb" Depends); lintian: no warning"
