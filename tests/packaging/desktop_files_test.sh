#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop entry, the AppStream metainfo and the manual page, checked by the tools a
# distribution checks them with: each must pass without a warning, and the metainfo's
# screenshots are pictures the project has.
set -euo pipefail
desktop=$1 metainfo=$2 manual=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
out=$(desktop-file-validate "$desktop" 2>&1)
[ -z "$out" ] || fail "desktop-file-validate says: $out"

appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
# Each screenshot is one of the pictures in docs/, at the home page's address.
docs="$(dirname "$desktop")/../docs"
screenshots=$(sed -n 's|.*<image>.*/docs/\([^<]*\)</image>.*|\1|p' "$metainfo")
[ -n "$screenshots" ] || fail "the metainfo shows no screenshot"
for picture in $screenshots; do
    [ -f "$docs/$picture" ] || fail "the metainfo shows docs/$picture, which is not there"
done

# man prints its formatter's warnings on standard error and still succeeds.
warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
page=$(MANWIDTH=80 man -l "$manual" 2>/dev/null)
for section in NAME SYNOPSIS OPTIONS KEYS "THE GRAPHS" FILES "EXIT STATUS"; do
    grep -q "^$section" <<<"$page" || fail "the manual page has no $section section"
done
for option in --node --prometheus --help --version; do
    grep -q -- "$option" <<<"$page" || fail "the manual page does not name $option"
done
echo "desktop entry, metainfo and manual page: valid"
