#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the program's sources, app/ and core/,
# with the compile commands of a build folder; any finding fails.
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}

if ! command -v run-clang-tidy >/dev/null; then
    # shellcheck source=scripts/apt.sh
    . "$root/scripts/apt.sh"
    echo "Instalando clang-tidy" >&2
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends clang-tidy
fi
[[ -f $build/compile_commands.json ]] || "$root/scripts/build.sh" "$build" >/dev/null

# The build's precompiled headers are GCC's, which clang cannot read, and
# every file includes what it uses: the commands go without them.
mkdir -p "$build/tidy"
python3 - "$build/compile_commands.json" "$build/tidy/compile_commands.json" <<'EOF'
import json, re, sys
commands = json.load(open(sys.argv[1]))
for entry in commands:
    entry["command"] = re.sub(r" -include \S+/cmake_pch\.hxx| -Winvalid-pch", "", entry["command"])
json.dump(commands, open(sys.argv[2], "w"), indent=1)
EOF

# Qt's generated sources live in the build folder and are left out by the path.
run-clang-tidy -p "$build/tidy" -quiet -j "$(nproc)" "$root/(app|core)/" >"$build/tidy.log" 2>&1 || {
    sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E -A3 '(error|warning): ' >&2
    echo "clang-tidy: há apontamentos (lista completa em $build/tidy.log)" >&2
    exit 1
}
echo "clang-tidy: nenhum apontamento"
