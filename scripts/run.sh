#!/usr/bin/env bash
# Builds Stillmark and runs it: on a desktop (DISPLAY set) one capture of
# the screens, which ends after Enter or Esc; without a display, the sample
# capture shipped in samples/ rendered to out/sample-capture.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
build=$("$root/scripts/build.sh" | tail -n 1)

if [[ -n ${DISPLAY:-} ]]; then
    echo "Capturando as telas de $DISPLAY: arraste uma área, marque e tecle Enter (Esc cancela)."
    exec "$build/app/stillmark" capture
fi

echo "Sem tela gráfica (DISPLAY vazio): gerando a captura de exemplo." >&2
mkdir -p "$root/out"
output="$root/out/sample-capture.png"
"$build/app/stillmark" render "$root/samples/screen.png" \
    --annotations "$root/samples/marks.json" --scale 2 \
    --selection 40,60,560,330 --output "$output"
echo "Captura de exemplo gravada em $output"
