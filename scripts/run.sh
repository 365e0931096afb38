#!/usr/bin/env bash
# Builds Stillmark and renders the sample capture shipped in samples/:
# the frozen screen of a double-density display with a few marks, cut to a
# selection, as finishing the capture would deliver it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
build=$("$root/scripts/build.sh" | tail -n 1)

mkdir -p "$root/out"
output="$root/out/sample-capture.png"
"$build/app/stillmark" render "$root/samples/screen.png" \
    --annotations "$root/samples/marks.json" --scale 2 \
    --selection 40,60,560,330 --output "$output"
echo "Captura de exemplo gravada em $output"
