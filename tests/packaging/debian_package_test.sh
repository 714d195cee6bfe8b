#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package: made by cpack from the build tree, unpacked into a scratch root, the
# program started there as the desktop entry starts it, and lintian finds no error in it.
set -euo pipefail
build=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Its own package folder, so nothing else in the build tree is touched.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/corvane_"$version"_*.deb) || fail "no corvane_${version} package"
dpkg-deb -x "$deb" "$work/root"

for file in usr/bin/corvane usr/share/applications/corvane.desktop \
    usr/share/metainfo/io.github.corvane.Corvane.metainfo.xml usr/share/man/man1/corvane.1.gz \
    usr/share/icons/hicolor/scalable/apps/corvane.svg usr/share/icons/hicolor/64x64/apps/corvane.png \
    usr/share/doc/corvane/copyright usr/share/doc/corvane/changelog.gz; do
    [ -f "$work/root/$file" ] || fail "the package lacks /$file"
done

# The desktop menu runs the entry's Exec line with the installed program on its path.
exec_line=$(sed -n 's/^Exec=//p' "$work/root/usr/share/applications/corvane.desktop")
out=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/root/usr/bin:$PATH" $exec_line --version) ||
    fail "the installed program's --version failed"
[ "$out" = "corvane $version" ] || fail "--version printed '$out'"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<<"$depends" || fail "the package does not depend on Qt: $depends"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"
grep -v 'running with root privileges' "$work/lintian.log" || true
echo "package $(basename "$deb"): installs, runs --version, depends on $depends; lintian: no error"
