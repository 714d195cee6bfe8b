#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian/ repeats what Debian's tools read before any build: its changelog and copyright are the
# ones CMake writes from the project's version, release date and LICENSE, its home page is the
# project's, and it names every package tools/setup installs to build and run the monitor.
set -euo pipefail
source_dir=$1 build=$2 homepage=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

for file in changelog copyright; do
    diff -u "$build/packaging/$file" "$source_dir/debian/$file" >&2 ||
        fail "debian/$file is not $build/packaging/$file: copy it there"
done

control="$source_dir/debian/control"
field=$(sed -n 's/^Homepage: //p' "$control")
[ "$field" = "$homepage" ] || fail "debian/control's home page is '$field', not $homepage"

# build-essential brings the compiler and make; every other package is named in a relation.
relations=$(sed -n '/^\(Build-Depends\|Depends\|Recommends\):/,/^[^ ]/p' "$control")
packages=$(sed -n '/^run_packages=(/,/^)/p' "$source_dir/tools/setup" | sed '1d;$d')
[ -n "$packages" ] || fail "no run_packages in tools/setup"
for package in $packages; do
    case $package in g++ | make) continue ;; esac
    grep -Eq "(^|[ ,])$package( |,|$)" <<<"$relations" ||
        fail "debian/control names no $package, which tools/setup installs to build and run"
done
echo "debian/: changelog, copyright, home page and packages agree with the project"
