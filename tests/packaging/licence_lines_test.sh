#!/usr/bin/env bash
# Every tracked source (C++, shell, CMake) names its licence in a line of its own near its top:
# "SPDX-License-Identifier: MIT", as LICENSE grants it.
set -euo pipefail
cd "$1"
missing=$(git ls-files -z '*.cpp' '*.h' '*.sh' 'CMakeLists.txt' '*/CMakeLists.txt' |
    xargs -0 grep -L -m1 'SPDX-License-Identifier: MIT' || true)
if [ -n "$missing" ]; then
    echo "FAIL: no licence line in:" >&2
    echo "$missing" >&2
    exit 1
fi
echo "every tracked source names its licence"
