#!/usr/bin/env bash
# Takes the README's pictures on a private test display: the home window,
# the tray menu, a capture being marked up and the toast after Enter.
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/screenshots}
mkdir -p "$out"
for tool in "$build/app/stillmark" "$build/tests/shoot_screen"; do
    [[ -x $tool ]] || { echo "falta $tool: compile antes (scripts/build.sh)" >&2; exit 1; }
done

export STILLMARK_DISPLAY_SIZE=1280x800 STILLMARK_MONITORS=""
"$root/scripts/test-display.sh" bash -s "$build" "$out" <<'SCRIPT'
set -euo pipefail
build=$1 out=$2
shoot() { "$build/tests/shoot_screen" "$@"; }
export XDG_CONFIG_HOME=$(mktemp -d)
xsetroot -solid '#3c5a78'
"$build/app/stillmark" &
app=$!
stop() {
    kill "$app" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then grep -E "State|SigBlk|SigIgn" "/proc/$app/status" >&2; kill -9 "$app"; fi
    wait "$app" 2>/dev/null || true
    rm -rf "$XDG_CONFIG_HOME"
}
trap stop EXIT
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Stillmark$' >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 0.5
geometry=$(xdotool search --onlyvisible --name "^Stillmark$" getwindowgeometry --shell | head -n 5)
eval "$geometry"
shoot "$out/home.png" $((X - 4)) $((Y - 24)) $((WIDTH + 8)) $((HEIGHT + 28))

xdotool mousemove 1262 12 click 1
sleep 0.7
shoot "$out/tray.png" 880 0 400 220
xdotool key Escape
sleep 0.3

xdotool mousemove 640 400 key ctrl+shift+1
sleep 1.5
xdotool mousemove 180 170 mousedown 1 mousemove 600 400 mousemove 1100 640 mouseup 1
sleep 0.3
xdotool key r mousemove 260 300 mousedown 1 mousemove 400 400 mousemove 560 480 mouseup 1
xdotool key a mousemove 900 260 mousedown 1 mousemove 800 320 mousemove 620 380 mouseup 1
xdotool key n mousemove 620 300 click 1 mousemove 960 520 click 1
sleep 0.5
shoot "$out/capture.png"

xdotool key Return
sleep 0.4
shoot "$out/toast.png" 340 600 600 200
SCRIPT
echo "Imagens em $out"
