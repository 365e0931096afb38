#!/usr/bin/env bash
# Starts a private X display for tests and for a person who wants to watch:
# Xvfb with two monitors side by side, openbox as window manager and trayer
# as tray host.
#
#   scripts/test-display.sh                 print DISPLAY=, XAUTHORITY=,
#                                           XDG_RUNTIME_DIR= and
#                                           STILLMARK_TEST_WM_PID= (openbox)
#                                           lines, then wait for Ctrl+C or
#                                           SIGTERM
#   scripts/test-display.sh COMMAND ARGS... run COMMAND on the display, with
#                                           those variables set, and exit
#                                           with its status
#
# Environment (all optional):
#   STILLMARK_DISPLAY_SIZE     screen size, WxH or WxHxDEPTH (3840x1200x24)
#   STILLMARK_MONITORS         space-separated NAME=W/MMxH/MM+X+Y, the first
#                              one takes the output; empty for a single screen
#                              (LEFT=1920/508x1200/317+0+0
#                               RIGHT=1920/508x1200/317+1920+0)
#   STILLMARK_DISPLAY_FROM     first display number tried (90)
#   STILLMARK_OPENBOX_CONFIG   openbox rc.xml to use instead of the built-in one
#
# Everything started here is stopped, and its temporary files removed, when
# the script exits, whatever the reason.

# Cleanup and signal functions run from traps, out of shellcheck's sight.
# shellcheck disable=SC2317
set -uo pipefail

readonly default_monitors='LEFT=1920/508x1200/317+0+0 RIGHT=1920/508x1200/317+1920+0'
readonly start_timeout_ticks=200 # 10 s in steps of 0.05 s
readonly stop_timeout_ticks=50   # 5 s in steps of 0.1 s

work_dir=''
xvfb_pid=''
openbox_pid=''
trayer_pid=''
cmd_pid=''
trapped=''

say() { printf 'test-display: %s\n' "$*" >&2; }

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

cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    # A trap may fire while a child is being stopped: ignore further signals.
    trap '' INT TERM HUP
    stop_child "$cmd_pid"
    stop_child "$trayer_pid"
    stop_child "$openbox_pid"
    stop_child "$xvfb_pid"
    if [[ -n $work_dir && -d $work_dir ]]; then
        rm -rf -- "$work_dir"
    fi
    exit "$status"
}

on_signal() {
    local name=$1 number=$2
    trapped=1
    if [[ -n $cmd_pid ]] && is_our_child "$cmd_pid"; then
        if [[ $name == INT ]]; then
            # Ctrl+C belongs to the command: it decides whether to end.
            kill -s INT "$cmd_pid" 2>/dev/null
            return
        fi
        stop_child "$cmd_pid" "$name"
    fi
    exit $((128 + number))
}

trap cleanup EXIT
trap 'on_signal INT 2' INT
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP

for tool in Xvfb xauth xrandr xprop openbox trayer setsid od; do
    command -v "$tool" >/dev/null 2>&1 || die "missing tool: $tool"
done

size=${STILLMARK_DISPLAY_SIZE:-3840x1200x24}
[[ $size =~ ^[0-9]+x[0-9]+(x[0-9]+)?$ ]] || die "STILLMARK_DISPLAY_SIZE must be WxH or WxHxDEPTH, not '$size'"
[[ $size =~ x[0-9]+x ]] || size+=x24

monitors=${STILLMARK_MONITORS-$default_monitors}
for monitor in $monitors; do
    [[ $monitor =~ ^[A-Za-z0-9_-]+=[0-9]+/[0-9]+x[0-9]+/[0-9]+\+[0-9]+\+[0-9]+$ ]] ||
        die "STILLMARK_MONITORS entry must be NAME=W/MMxH/MM+X+Y, not '$monitor'"
done

first_display=${STILLMARK_DISPLAY_FROM:-90}
[[ $first_display =~ ^[0-9]+$ ]] || die "STILLMARK_DISPLAY_FROM must be a number"

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/stillmark-display.XXXXXX") || die "cannot create a temporary folder"
chmod 700 "$work_dir"
mkdir -m 700 "$work_dir/runtime" "$work_dir/openbox" "$work_dir/cache" || die "cannot populate $work_dir"

# The children see this display only, not the desktop the script came from.
export XAUTHORITY=$work_dir/Xauthority
export XDG_RUNTIME_DIR=$work_dir/runtime
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY XDG_SESSION_TYPE STILLMARK_SESSION DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER DISPLAY

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
[[ ${#cookie} -eq 32 ]] || die "cannot read a random cookie"
: >"$XAUTHORITY"
chmod 600 "$XAUTHORITY"

# Xvfb writes the display number to -displayfd once it accepts clients. A
# number taken by a server we could not see (another copy of this script
# starting at the same time) makes Xvfb exit at once: then try the next one.
start_xvfb() {
    local n=$first_display last=$((first_display + 100)) ticks=0
    local ready=$work_dir/displayfd log=$work_dir/xvfb.log
    while ((n < last)); do
        if [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; then
            n=$((n + 1))
            continue
        fi
        : >"$ready"
        xauth -q -f "$XAUTHORITY" add ":$n" MIT-MAGIC-COOKIE-1 "$cookie" ||
            die "xauth could not write $XAUTHORITY"
        setsid Xvfb ":$n" -screen 0 "$size" -noreset -nolisten tcp \
            -auth "$XAUTHORITY" -displayfd 3 3>"$ready" >"$log" 2>&1 </dev/null &
        xvfb_pid=$!
        while :; do
            if [[ -s $ready ]]; then
                export DISPLAY=:$n
                return 0
            fi
            if ! is_our_child "$xvfb_pid"; then
                wait "$xvfb_pid" 2>/dev/null
                xvfb_pid=''
                if grep -qiE 'already (running|active)|Cannot establish any listening sockets' "$log"; then
                    xauth -q -f "$XAUTHORITY" remove ":$n" 2>/dev/null
                    n=$((n + 1))
                    continue 2
                fi
                show_log "$log"
                die "Xvfb exited before it was ready"
            fi
            ticks=$((ticks + 1))
            if ((ticks >= start_timeout_ticks)); then
                show_log "$log"
                die "Xvfb did not come up within 10 s"
            fi
            sleep 0.05
        done
    done
    die "no free display number from :$first_display to :$((last - 1))"
}

setup_monitors() {
    local output=screen monitor count=0
    for monitor in $monitors; do
        # Only the first monitor may own the output, or Qt sees one screen more.
        xrandr --setmonitor "${monitor%%=*}" "${monitor#*=}" "$output" >/dev/null ||
            die "xrandr could not add monitor $monitor"
        output=none
        count=$((count + 1))
    done
    if ((count > 0)); then
        xrandr --listmonitors | head -n 1 | grep -qx "Monitors: $count" ||
            die "expected $count monitors, xrandr lists: $(xrandr --listmonitors | tr '\n' ' ')"
    fi
}

write_openbox_config() {
    # No key bindings, so the window manager grabs no key a test sends; the
    # mouse does what a person expects (click focuses, title bar moves).
    cat >"$work_dir/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center><monitor>Primary</monitor><primaryMonitor>1</primaryMonitor></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><keepBorder>yes</keepBorder><animateIconify>no</animateIconify></theme>
  <desktops><number>1</number><popupTime>0</popupTime></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>4</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Top Bottom Left Right TLCorner TRCorner BLCorner BRCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Resize"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
}

# Ready once its check window carries its name: set after it owns the screen.
wm_is_up() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    [[ $check =~ (0x[0-9a-fA-F]+) ]] || return 1
    xprop -id "${BASH_REMATCH[1]}" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}

start_openbox() {
    local config=${STILLMARK_OPENBOX_CONFIG:-$work_dir/openbox/rc.xml} ticks
    [[ -n ${STILLMARK_OPENBOX_CONFIG:-} ]] || write_openbox_config
    [[ -r $config ]] || die "cannot read openbox config $config"
    XDG_CONFIG_HOME=$work_dir/openbox XDG_CACHE_HOME=$work_dir/cache \
        setsid openbox --sm-disable --config-file "$config" \
        >"$work_dir/openbox.log" 2>&1 </dev/null &
    openbox_pid=$!
    for ((ticks = 0; ticks < start_timeout_ticks; ticks++)); do
        wm_is_up && return 0
        is_our_child "$openbox_pid" || break
        sleep 0.05
    done
    show_log "$work_dir/openbox.log"
    die "openbox did not come up"
}

# Qt asks for the owner of _NET_SYSTEM_TRAY_S0; trayer maps its window a few
# milliseconds before it takes that selection, so ask for the owner itself.
tray_is_up() {
    if command -v python3 >/dev/null 2>&1; then
        python3 -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
' 2>/dev/null
    else
        command -v xwininfo >/dev/null 2>&1 || die "need python3 or xwininfo to see the tray"
        xwininfo -root -tree 2>/dev/null | grep -q '("trayer" "Trayer")' && sleep 0.5
    fi
}

start_trayer() {
    local ticks
    setsid trayer --edge top --align right --widthtype request --height 24 \
        --SetDockType true --transparent false \
        >"$work_dir/trayer.log" 2>&1 </dev/null &
    trayer_pid=$!
    for ((ticks = 0; ticks < start_timeout_ticks; ticks++)); do
        tray_is_up && return 0
        is_our_child "$trayer_pid" || break
        sleep 0.05
    done
    show_log "$work_dir/trayer.log"
    die "trayer did not come up"
}

start_xvfb
setup_monitors
start_openbox
start_trayer
# Tests pause the window manager to stand for a slow one.
export STILLMARK_TEST_WM_PID=$openbox_pid

if (($# == 0)); then
    printf 'DISPLAY=%s\nXAUTHORITY=%s\nXDG_RUNTIME_DIR=%s\nSTILLMARK_TEST_WM_PID=%s\n' \
        "$DISPLAY" "$XAUTHORITY" "$XDG_RUNTIME_DIR" "$openbox_pid"
    say "display $DISPLAY is up; Ctrl+C or SIGTERM stops it"
    # wait returns early when a trapped signal arrives; the trap then exits.
    while is_our_child "$xvfb_pid"; do
        wait "$xvfb_pid"
    done
    show_log "$work_dir/xvfb.log"
    die "Xvfb on $DISPLAY ended by itself"
fi

# An asynchronous command would ignore SIGINT and read /dev/null: undo both,
# so it behaves as if run in the foreground while the traps stay live.
(
    trap - INT QUIT TERM HUP
    exec "$@"
) <&0 &
cmd_pid=$!
# A trap cuts wait short with 128+signal: then wait again for the real
# status. 127 on that second wait means the first one already had it.
status=''
while :; do
    trapped=''
    wait "$cmd_pid" 2>/dev/null
    rc=$?
    [[ -n $status && $rc -eq 127 ]] && break
    status=$rc
    [[ -n $trapped ]] || break
done
cmd_pid=''
exit "$status"
