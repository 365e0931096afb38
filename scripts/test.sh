#!/usr/bin/env bash
# Checks that no folder includes a header from one above it
# (scripts/check-layers.sh), builds Stillmark and runs every test, the
# window and clipboard ones on a private X display
# (scripts/test-display.sh), then the ones labelled wayland
# in a private headless sway session (scripts/test-wayland.sh; skipped, with
# a line saying why, where its packages are missing).
#   scripts/test.sh [--sanitize]
# With a release build it ends with the Debian package, installed with apt,
# used and removed (scripts/test-package.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Before the build, which it needs nothing of: a misplaced include fails at once.
"$root/scripts/check-layers.sh"

# How long each phase took goes to standard error, for CI's breakdown.
started=$SECONDS
took() {
    echo "test.sh: $1 took $((SECONDS - started)) s" >&2
    started=$SECONDS
}

"$root/scripts/install-deps.sh"
build=$("$root/scripts/build.sh" "$@" | tail -n 1)
took build

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
"$root/scripts/test-display.sh" ctest --test-dir "$build" --output-on-failure --timeout 300 \
    --label-exclude wayland
took "X tests"
# Run as root, the session's user writes ctest's log under Testing.
status=0
wl_input=$build/tests/support/wayland/wl_input
[[ -x $wl_input ]] || wl_input=''
STILLMARK_WAYLAND_WRITABLE="$build/Testing" STILLMARK_WL_INPUT=$wl_input \
    "$root/scripts/test-wayland.sh" \
    ctest --test-dir "$build" --output-on-failure --timeout 300 --label-regex wayland ||
    status=$?
took "Wayland tests"
if ((status == 77)); then
    echo "test.sh: the Wayland tests were skipped (see the line above)" >&2
elif ((status != 0)); then
    exit "$status"
fi

# The Debian package, installed, used and removed (the release build only).
if [[ ${1:-} != --sanitize ]]; then
    status=0
    "$root/scripts/test-package.sh" "$build" || status=$?
    took "package"
    if ((status == 77)); then
        echo "test.sh: the package test was skipped (see the line above)" >&2
    elif ((status != 0)); then
        exit "$status"
    fi
fi
