#!/usr/bin/env bash
# Starts a private Wayland session for tests and for a person who wants to
# watch: headless sway with two outputs, a D-Bus session bus, PipeWire and
# the desktop portal (wlr and gtk back ends, so that Screenshot is offered).
#
#   scripts/test-wayland.sh                 print WAYLAND_DISPLAY=,
#                                           XDG_RUNTIME_DIR=, SWAYSOCK=, ...
#                                           lines, then wait for Ctrl+C or
#                                           SIGTERM
#   scripts/test-wayland.sh COMMAND ARGS... run COMMAND in the session, with
#                                           those variables and
#                                           QT_QPA_PLATFORM=wayland set, and
#                                           exit with its status
#
# Exits with 77 (skip) after one line on stderr when the packages are not
# there; scripts/install-deps.sh installs them.
#
# Layout, in logical points: HEADLESS-1 is 1920x1080 pixels at scale 2
# (960x540 at 0,0), HEADLESS-2 is 1920x1080 at scale 1 (1920x1080 at 960,0),
# so the layout is 2880x1080 and the two outputs differ in size and ratio.
# The seat holds a virtual keyboard (wtype) and, with STILLMARK_WL_INPUT, a
# virtual pointer; input comes from wtype and tests/support/wayland/wl_input.
#
# sway refuses to run as root. Run as root (CI), the script creates the user
# stillmark-test once and runs the session and COMMAND as that user, in a
# mount and PID namespace of its own:
# - /tmp is a private tmpfs there, because the portal's wlr back end writes
#   every screenshot to one fixed file in /tmp and two sessions would share
#   it. The session folder, the checkout holding this script, the working
#   folder and every argument that names an existing path under /tmp are
#   bound back in, so a build tree under /tmp stays reachable.
# - when the namespace's first process ends, the kernel ends every process
#   left in it: nothing outlives the script, whatever the reason.
# - STILLMARK_WAYLAND_WRITABLE (space-separated folders, created if missing)
#   are given to that user, for what COMMAND writes there (ctest writes
#   BUILD/Testing). Everything else it reads must be world-readable.
# Run as another user, the session runs as that user with the system's /tmp,
# and leftovers are found by the sessions of the processes started here.
#
# Environment (optional): STILLMARK_WAYLAND_USER (stillmark-test),
# STILLMARK_WAYLAND_WRITABLE (see above), STILLMARK_WL_INPUT (the build's
# tests/support/wayland/wl_input: the session then holds a pointer as well
# as a keyboard, so that every run of it moves one pointer that clients
# have already bound).

# Cleanup and signal functions run from traps, out of shellcheck's sight.
# shellcheck disable=SC2317
set -uo pipefail

readonly skip_status=77
readonly start_timeout_ticks=200 # 10 s in steps of 0.05 s
readonly stop_timeout_ticks=50   # 5 s in steps of 0.1 s
# Builtins only up to the check for the packages.
script_dir=$(cd "${BASH_SOURCE[0]%/*}" && pwd -P)
readonly self=$script_dir/${BASH_SOURCE[0]##*/}
readonly checkout=${script_dir%/scripts}
readonly stage=${STILLMARK_WAYLAND_STAGE:-outer}
unset STILLMARK_WAYLAND_STAGE

say() { printf 'test-wayland: %s\n' "$*" >&2; }

die() {
    say "$*"
    exit 1
}

show_log() {
    if [[ -s $1 ]]; then
        say "last lines of $(basename "$1"):"
        tail -n 15 "$1" | sed 's/^/    /' >&2
    fi
}

# Alive and still our child: a pid is only ever signalled after this check,
# so a recycled pid of someone else's process is left alone.
is_our_child() {
    local stat rest ppid state
    [[ -n $1 && -r /proc/$1/stat ]] || return 1
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    rest=${stat##*) } # the command name may hold spaces and parentheses
    read -r state ppid _ <<<"$rest"
    [[ $ppid == "$$" && $state != Z ]]
}

# Sends SIGNAL, waits up to 5 s, then SIGKILL; reaps the child either way.
stop_child() {
    local pid=$1 sig=${2:-TERM} i
    [[ -n $pid ]] || return 0
    if is_our_child "$pid"; then
        kill -s "$sig" "$pid" 2>/dev/null
        for ((i = 0; i < stop_timeout_ticks; i++)); do
            is_our_child "$pid" || break
            sleep 0.1
        done
        if is_our_child "$pid"; then
            kill -s KILL "$pid" 2>/dev/null
        fi
    fi
    wait "$pid" 2>/dev/null
    return 0
}

# Runs "$@" in the background with the default handling of INT and TERM (an
# asynchronous command would ignore SIGINT), its pid in $child.
spawn() {
    (
        trap - INT QUIT TERM HUP
        exec "$@"
    ) <&0 &
    child=$!
}

# Waits for $child, passing INT to it and ending it on TERM or HUP; a trap
# cuts wait short with 128+signal: then wait again for the real status.
child=''
trapped=''
wait_child() {
    local status='' rc
    while :; do
        trapped=''
        wait "$child" 2>/dev/null
        rc=$?
        [[ -n $status && $rc -eq 127 ]] && break
        status=$rc
        [[ -n $trapped ]] || break
    done
    child=''
    return "$status"
}

on_signal() {
    local name=$1 number=$2
    trapped=1
    if [[ -n $child ]] && is_our_child "$child"; then
        if [[ $name == INT ]]; then
            kill -s INT "$child" 2>/dev/null # Ctrl+C belongs to the command
            return
        fi
        stop_child "$child" "$name"
    fi
    exit $((128 + number))
}

trap 'on_signal INT 2' INT
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP

case $stage in
outer | namespace) source "$checkout/scripts/wayland/outer.sh" ;;
session) source "$checkout/scripts/wayland/session.sh" ;;
*) die "unknown stage $stage" ;;
esac
