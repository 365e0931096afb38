#!/usr/bin/env bash
# Configures and builds into a build folder of the checkout.
#   scripts/build.sh [--sanitize] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

sanitize=OFF
type=RelWithDebInfo
# The benchmarks are timed in the release build only; the sanitizers would
# measure themselves.
bench=ON
if [[ "${1:-}" == "--sanitize" ]]; then
    sanitize=ON
    type=Debug
    bench=OFF
    shift
fi
build=${1:-"$root/build"}
[[ $sanitize == ON && $# -eq 0 ]] && build="$root/build-asan"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DSTILLMARK_SANITIZE="$sanitize" \
    -DSTILLMARK_BUILD_BENCH="$bench" >&2
cmake --build "$build" --parallel "$(nproc)" >&2
echo "$build"
