#!/usr/bin/env bash
# scripts/check-layers.sh on a small tree made to break the order (layers/),
# on the same tree with its folders added in another order, and on ours.
#   tests/scripts/CheckLayersTest.sh REPOSITORY
set -uo pipefail
repo=$1
here=$(cd "$(dirname "$0")" && pwd)
failed=0

# expect NAME TREE STATUS LINES: the check's exit status and whole output.
expect() {
    local out status
    out=$("$repo/scripts/check-layers.sh" "$2")
    status=$?
    if ((status != $3)); then
        printf '%s: exit status %d, not %d\n' "$1" "$status" "$3"
        failed=1
    fi
    if [[ $out != "$4" ]]; then
        printf '%s: printed\n%s\ninstead of\n%s\n' "$1" "$out" "$4"
        failed=1
    fi
}

expect fixture "$here/layers" 1 \
    'app/state/Editor.cpp: #include "Canvas.h" (from app/canvas, above)
app/toolbar/Toolbar.cpp: #include "Canvas.h" (from app/canvas, beside it)'

# The order is app/CMakeLists.txt's: with the canvas first, the state is above it.
reordered=$(mktemp -d)
trap 'rm -rf "$reordered"' EXIT
cp -r "$here/layers/." "$reordered"
printf 'add_subdirectory(canvas)\nadd_subdirectory(state)\nadd_subdirectory(toolbar)\n' \
    >"$reordered/app/CMakeLists.txt"
expect reordered "$reordered" 1 \
    'app/canvas/Canvas.h: #include "Editor.h" (from app/state, above)
app/toolbar/Toolbar.cpp: #include "Canvas.h" (from app/canvas, beside it)'

expect repository "$repo" 0 ''
exit "$failed"
