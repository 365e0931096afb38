#!/usr/bin/env bash
# Stillmark side by side with the capture tools of Linux desktops (Flameshot,
# scrot, maim), all measured from outside on the same private X display, one
# monitor of 1920x1080 and then one of 5120x2880, runs interleaved: ours, a
# peer, ours, a peer... Prints one table: median (min-max) per tool, and
# Stillmark's median over the best peer's (below 1: we are ahead).
#
#   bench/peers.sh [BUILD_DIR] [RUNS]
#
# The peers are installed from Debian when missing (as root, or with sudo
# that asks no password); one that cannot be is a "–" column and a note.
# BUILD_DIR needs app/stillmark and bench/peer_probe, the probe that
# watches the server's pixels and the clipboard.
#
# Why the measurements are made the way they are:
# - The desktop is a tile of two colours whose first column is all the
#   desktop colour, so the PNG encoders get something to do while the probe,
#   reading pixels in that column only, knows what the desktop shows there.
# - A frozen screen is "painted" when any watched pixel leaves the desktop
#   colour: Flameshot dims the whole screen at once; Stillmark shows the
#   frozen image undimmed until an area is chosen, with its hint at the
#   bottom, painted in the same frame, which one watched pixel sits in.
# - Flameshot is timed from the start of `flameshot gui` with its resting
#   daemon up, as a desktop's shortcut would run it; Stillmark from
#   `xdotool key ctrl+shift+1` reaching its tray copy.
# - One capture of each tool before the runs is not counted: the figures are
#   those of a tool that has already been used once.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
runs=${2:-5}
binary=$build/app/stillmark
probe=$build/bench/peer_probe
peers=(flameshot scrot maim)

say() { printf 'peers: %s\n' "$*" >&2; }
die() {
    say "$*"
    exit 1
}

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"
[[ -x $binary ]] || die "no $binary: build first (scripts/build.sh)"
[[ -x $probe ]] || die "no $probe: build the peer_probe target first"

if [[ -z ${STILLMARK_PEERS_SIZE:-} ]]; then
    source "$root/bench/peers/outer.sh"
else
    source "$root/bench/peers/inner.sh"
fi
