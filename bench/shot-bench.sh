#!/usr/bin/env bash
# Wall time of `stillmark capture --full --output FILE` on one 5120x2880
# monitor (a private X display with a patterned root window), against scrot
# where it is installed; runs interleaved.
#   bench/shot-bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
runs=${2:-10}
binary=$build/app/stillmark
[[ -x $binary ]] || { echo "shot-bench: no $binary; build first" >&2; exit 1; }

if [[ ${STILLMARK_SHOT_BENCH_INNER:-} != 1 ]]; then
    STILLMARK_SHOT_BENCH_INNER=1 STILLMARK_DISPLAY_SIZE=5120x2880x24 STILLMARK_MONITORS='' \
        exec "$root/scripts/test-display.sh" "$0" "$build" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Something other than one flat colour for the encoder: a fine pattern.
xsetroot -mod 3 5 -fg '#3c6e91' -bg '#e0d090'

ms() { echo $(((${2/./} - ${1/./}) / 1000)); }
ours=() peers=()
for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$binary" capture --full --output "$work/ours.png"
    ours+=("$(ms "$start" "$EPOCHREALTIME")")
    if command -v scrot >/dev/null; then
        start=$EPOCHREALTIME
        scrot --overwrite "$work/scrot.png"
        peers+=("$(ms "$start" "$EPOCHREALTIME")")
    fi
done
summary() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "median %d ms, min %d, max %d (%d runs)", a[int((NR+1)/2)], a[1], a[NR], NR}'; }
echo "stillmark capture --full, 5120x2880 to PNG: $(summary "${ours[@]}") ($(stat -c %s "$work/ours.png") bytes)"
echo "where one run's time goes (after the process is up):"
STILLMARK_SHOT_TIMES=1 "$binary" capture --full --output "$work/ours.png" 2>&1 | sed 's/^/  /'
if ((${#peers[@]})); then
    echo "scrot, the same screen:                 $(summary "${peers[@]}")"
fi
