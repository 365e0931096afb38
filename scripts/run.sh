#!/usr/bin/env bash
# Builds Stillmark, installs it into out/install in this checkout and starts
# the tray application on the current display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
build=$("$root/scripts/build.sh" | tail -n 1)
prefix="$root/out/install"
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "Instalado em $prefix"

if [[ -z ${DISPLAY:-} ]]; then
    echo "Sem tela gráfica: DISPLAY está vazio, então o Stillmark não tem onde rodar." >&2
    echo "Numa sessão X11, rode de novo este comando ou $prefix/bin/stillmark." >&2
    echo "Sem tela, 'stillmark render' gera o PNG de uma captura (veja o README)." >&2
    exit 1
fi

echo "Stillmark na área de notificação de $DISPLAY: Ctrl+Shift+1 captura, Ctrl+C aqui encerra."
exec "$prefix/bin/stillmark"
