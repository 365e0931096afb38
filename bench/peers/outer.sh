# shellcheck shell=bash
# shellcheck disable=SC2154 # root, build, runs, peers, say and die come from peers.sh
# Sourced by bench/peers.sh: installs the missing peers, runs
# bench/peers/inner.sh on a fresh display per size and prints the table.

for tool in Xvfb xdotool xclip xsetroot dbus-run-session dbus-send pgrep od timeout; do
    command -v "$tool" >/dev/null 2>&1 || die "missing tool: $tool (scripts/install-deps.sh)"
done

notes=()
note() {
    notes+=("$*")
    say "$*"
}

# Each one on its own, so one that Debian cannot give leaves the others.
install_peers() {
    local missing=() tool sudo=()
    for tool in "${peers[@]}"; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    ((${#missing[@]})) || return 0
    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo -n)
        else
            note "cannot install ${missing[*]}: not root, and sudo asks for a password"
            return 0
        fi
    fi
    say "installing ${missing[*]} from Debian"
    timeout 600 "${sudo[@]}" apt-get update -qq >/dev/null 2>&1 || say "apt-get update failed; trying the lists at hand"
    for tool in "${missing[@]}"; do
        DEBIAN_FRONTEND=noninteractive timeout 600 "${sudo[@]}" apt-get install -y -qq \
            --no-install-recommends "$tool" >/dev/null 2>&1 || note "could not install $tool"
    done
}

install_peers
available=()
for tool in "${peers[@]}"; do
    if command -v "$tool" >/dev/null 2>&1; then
        available+=("$tool")
    else
        note "$tool is not installed: – in its column"
    fi
done

results=$(mktemp "${TMPDIR:-/tmp}/stillmark-peers-results.XXXXXX") || die "cannot create a temporary file"
trap 'rm -f "$results"' EXIT
began=$EPOCHREALTIME
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
for size in 1920x1080 5120x2880; do
    say "$size: $runs runs of each tool"
    # dbus-daemon cannot raise its file limit in a container: not a fault.
    STILLMARK_PEERS_SIZE=$size STILLMARK_PEERS_TOOLS="${available[*]}" \
        STILLMARK_DISPLAY_SIZE=${size}x24 STILLMARK_MONITORS='' \
        "$root/scripts/test-display.sh" dbus-run-session -- "$0" "$build" "$runs" \
        >>"$results" 2> >(grep -v 'Failed to set fd limit' >&2) ||
        { say "$size: the measurements stopped early"; status=1; }
done
elapsed=$(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d min %02d s", (b - a) / 60, (b - a) % 60 }')

echo
awk -F'|' -v tools="stillmark ${peers[*]}" -v available="stillmark ${available[*]}" \
    -f "$root/bench/peers/table.awk" "$results"
echo
echo "runs: $runs per tool and size, interleaved, after one uncounted run each; took $elapsed"
echo "load average (1, 5, 15 min): $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after, on $(nproc) cores"
for line in "${notes[@]}"; do
    echo "note: $line"
done
if grep -q '^!' "$results"; then
    echo "$(grep -c '^!' "$results") measurement(s) could not be made: the reasons are above, marked 'peers:'"
    status=1
fi
exit "$status"
