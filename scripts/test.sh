#!/usr/bin/env bash
# Builds Stillmark and runs every test, the window and clipboard ones on a
# private X display (scripts/test-display.sh).
#   scripts/test.sh [--sanitize]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
build=$("$root/scripts/build.sh" "$@" | tail -n 1)

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
"$root/scripts/test-display.sh" ctest --test-dir "$build" --output-on-failure --timeout 300
