#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the program's sources, app/ and core/,
# with the compile commands of a build folder; any finding fails.
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}

if ! command -v run-clang-tidy >/dev/null; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Instalando clang-tidy" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends clang-tidy
fi
[[ -f $build/compile_commands.json ]] || "$root/scripts/build.sh" "$build" >/dev/null

# Qt's generated sources live in the build folder and are left out by the path.
run-clang-tidy -p "$build" -quiet -j "$(nproc)" "$root/(app|core)/" >"$build/tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E -A3 '(error|warning): ' >&2
    echo "clang-tidy: há apontamentos (lista completa em $build/tidy.log)" >&2
    exit 1
}
echo "clang-tidy: nenhum apontamento"
