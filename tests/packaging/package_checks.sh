# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What every Debian package of corvane must hold, however it was made (cpack or
# dpkg-buildpackage): sourced by the package tests, which set $work, $version and $homepage.

fail() { echo "FAIL: $*" >&2; exit 1; }

# The package unpacked into a scratch root: its files are there, the program starts as the
# desktop entry starts it, and its fields name what it needs and where it comes from.
check_package() {
    local deb=$1 root
    root=$(mktemp -d "$work/root.XXXXXX")
    dpkg-deb -x "$deb" "$root"
    for file in usr/bin/corvane usr/share/applications/corvane.desktop \
        usr/share/metainfo/io.github.corvane.Corvane.metainfo.xml usr/share/man/man1/corvane.1.gz \
        usr/share/icons/hicolor/scalable/apps/corvane.svg usr/share/icons/hicolor/64x64/apps/corvane.png \
        usr/share/doc/corvane/copyright usr/share/doc/corvane/changelog.gz; do
        [ -f "$root/$file" ] || fail "$(basename "$deb") lacks /$file"
    done

    # The desktop menu runs the entry's Exec line with the installed program on its path.
    local exec_line out
    exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/corvane.desktop")
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$root/usr/bin:$PATH" $exec_line --version) ||
        fail "the installed program's --version failed"
    [ "$out" = "corvane $version" ] || fail "--version printed '$out'"

    local field
    field=$(dpkg-deb -f "$deb" Version)
    [ "$field" = "$version" ] || fail "the package's version is '$field', not $version"
    field=$(dpkg-deb -f "$deb" Depends)
    grep -q libqt6widgets6 <<<"$field" || fail "the package does not depend on Qt: $field"
    grep -q 'libcurl4 (>= 7.62)' <<<"$field" || fail "the package does not depend on libcurl: $field"
    field=$(dpkg-deb -f "$deb" Recommends)
    [ "$field" = qt6-wayland ] || fail "the package recommends '$field', not qt6-wayland"
    field=$(dpkg-deb -f "$deb" Homepage)
    [ "$field" = "$homepage" ] || fail "the package's home page is '$field', not $homepage"
}

# lintian finds nothing to warn of; where the build was hardened, not even the information that
# a binary lacks immediate binding or fortified functions.
check_lintian() {
    local hardened=$1
    shift
    lintian --fail-on error,warning --display-info --tag-display-limit 0 "$@" \
        >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
    if [ "$hardened" = 1 ] && grep 'hardening-' "$work/lintian.log"; then
        fail "lintian: the program lacks hardening"
    fi
    grep -v 'running with root privileges' "$work/lintian.log" || true
}
