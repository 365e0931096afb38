# Sourced by scripts/test-wayland.sh, as the user the session runs as: the
# bus, sway, PipeWire and the portal, then COMMAND. See that script's header.
# shellcheck shell=bash disable=SC2317

own_dir=''
work_dir=${STILLMARK_WAYLAND_DIR:-}
unset STILLMARK_WAYLAND_DIR
if [[ -z $work_dir ]]; then
    work_dir=$(mktemp -d "${TMPDIR:-/tmp}/stillmark-wayland.XXXXXX") || die "cannot create a temporary folder"
    own_dir=1
fi
daemons=() # pids, each a session leader (setsid), started in this order

# Every process left in the sessions of our daemons: what the bus started
# for us (portal helpers) stays in the bus's session.
stragglers() {
    local stat rest sid pid daemon
    for stat in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$stat" || continue
        pid=${stat%% *}
        rest=${stat##*) }
        read -r _ _ _ sid _ <<<"$rest"
        for daemon in "${daemons[@]}"; do
            [[ $sid == "$daemon" && $pid != "$daemon" ]] && echo "$pid"
        done
    done
}

cleanup() {
    local status=$? i pid left
    trap - EXIT INT TERM HUP
    trap '' INT TERM HUP
    stop_child "$child"
    left=$(stragglers)
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        stop_child "${daemons[i]}"
    done
    # Checked again by uid and session before each signal: pids recycle.
    for pid in $left $(stragglers); do
        [[ -O /proc/$pid ]] && kill -s KILL "$pid" 2>/dev/null
    done
    [[ -n $own_dir ]] && rm -rf -- "$work_dir"
    exit "$status"
}
trap cleanup EXIT

runtime=$work_dir/runtime
mkdir -p -m 700 "$runtime" "$work_dir/home" "$work_dir/logs" || die "cannot populate $work_dir"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$work_dir/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
# sway:GNOME selects the wlr back end (Screenshot) and the gtk one (Access,
# without which the portal does not offer Screenshot at all).
export XDG_CURRENT_DESKTOP=sway:GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=sway
# No accessibility bus: the gtk back end would start one beside ours.
export GDK_BACKEND=wayland NO_AT_BRIDGE=1 GTK_A11Y=none
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

# Starts a daemon in a session of its own, out of reach of the terminal's
# Ctrl+C, its output in logs/NAME.log.
start_daemon() {
    local name=$1
    shift
    setsid "$@" >"$work_dir/logs/$name.log" 2>&1 </dev/null &
    daemons+=($!)
    pid_of[$name]=$!
}
declare -A pid_of

# With STILLMARK_WAYLAND_VERBOSE=1, says how long each step took to come up.
started=$EPOCHREALTIME
step() {
    [[ ${STILLMARK_WAYLAND_VERBOSE:-} == 1 ]] || return 0
    local now=$EPOCHREALTIME
    say "$1 up after $(((${now/./} - ${started/./}) / 1000)) ms"
}

# Polls CHECK until it succeeds, for up to 10 s while daemon NAME lives.
await() {
    local what=$1 log=$2 ticks
    shift 2
    for ((ticks = 0; ticks < start_timeout_ticks; ticks++)); do
        "$@" && step "$what" && return 0
        is_our_child "${pid_of[$log]}" || break
        sleep 0.05
    done
    show_log "$work_dir/logs/$log.log"
    die "$what did not come up"
}

bus_has() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

start_daemon dbus dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
await "the D-Bus session bus" dbus bus_has org.freedesktop.DBus

cat >"$work_dir/sway.conf" <<'EOF'
xwayland disable
default_border none
default_floating_border none
focus_follows_mouse no
output HEADLESS-1 mode 1920x1080 position 0 0 scale 2 bg #c81e28 solid_color
output HEADLESS-2 mode 1920x1080 position 960 0 scale 1 bg #143cd2 solid_color
EOF
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    start_daemon sway sway -c "$work_dir/sway.conf"
start_daemon pipewire pipewire
sway_socket() {
    local socket
    for socket in "$runtime"/sway-ipc.*.sock; do
        [[ -S $socket ]] && SWAYSOCK=$socket swaymsg -t get_version >/dev/null 2>&1 &&
            export SWAYSOCK=$socket && return 0
    done
    return 1
}
await sway sway sway_socket
for socket in "$runtime"/wayland-*; do
    [[ -S $socket ]] && export WAYLAND_DISPLAY=${socket##*/}
done
[[ -n ${WAYLAND_DISPLAY:-} ]] || die "sway made no Wayland socket in $runtime"
swaymsg create_output >/dev/null || die "sway could not create a second output"
layout_is_up() {
    local outputs
    outputs=$(swaymsg -t get_outputs -p 2>/dev/null | tr -s ' \n' ' ')
    [[ $outputs == *"Output HEADLESS-1 "*" Position: 0,0 Scale factor: 2.0"*"Output HEADLESS-2 "*" Position: 960,0 Scale factor: 1.0"* ]]
}
await "the two-output layout" sway layout_is_up

# A keyboard and a pointer that stay plugged in, as on a desktop. A seat
# without devices has no keyboard or pointer for its clients; each run of
# wtype or wl_input would then plug one in and pull it out, and its first
# keys and moves would reach no client, which has not bound it yet. wtype
# holds a keyboard while it sleeps (each -s is 33 minutes).
seat_has() {
    local capabilities
    capabilities=$(swaymsg -t get_seats -r 2>/dev/null | grep -o '"capabilities": [0-9]*')
    (((${capabilities##* } & $1) == $1))
}
start_daemon keyboard wtype -s 2000000 -s 2000000 -s 2000000 -s 2000000
await "the held keyboard" keyboard seat_has 2
if [[ -n ${STILLMARK_WL_INPUT:-} ]]; then
    [[ -x $STILLMARK_WL_INPUT ]] || die "STILLMARK_WL_INPUT: no program at $STILLMARK_WL_INPUT"
    start_daemon pointer "$STILLMARK_WL_INPUT" hold
    await "the held pointer" pointer seat_has 3
fi

# The portal's wlr back end ends at once without PipeWire.
start_daemon portal-gtk /usr/libexec/xdg-desktop-portal-gtk
await PipeWire pipewire test -S "$runtime/pipewire-0"
start_daemon portal-wlr /usr/libexec/xdg-desktop-portal-wlr
await "the portal's gtk back end" portal-gtk bus_has org.freedesktop.impl.portal.desktop.gtk
await "the portal's wlr back end" portal-wlr bus_has org.freedesktop.impl.portal.desktop.wlr
start_daemon portal /usr/libexec/xdg-desktop-portal
screenshot_is_offered() {
    gdbus introspect --session --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop 2>/dev/null |
        grep -q 'interface org.freedesktop.portal.Screenshot '
}
await "the portal's Screenshot interface" portal screenshot_is_offered

if (($# == 0)); then
    printf '%s\n' "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" \
        "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" "SWAYSOCK=$SWAYSOCK" \
        "XDG_CURRENT_DESKTOP=$XDG_CURRENT_DESKTOP" "XDG_SESSION_TYPE=$XDG_SESSION_TYPE" \
        "QT_QPA_PLATFORM=wayland" "STILLMARK_WAYLAND_USER=$(id -un)"
    say "sway is up (clients run as $(id -un)); Ctrl+C or SIGTERM stops it"
    while is_our_child "${pid_of[sway]}"; do
        wait "${pid_of[sway]}"
    done
    show_log "$work_dir/logs/sway.log"
    die "sway ended by itself"
fi

spawn env QT_QPA_PLATFORM=wayland "$@"
wait_child
exit $?
