# Sourced by scripts/test-wayland.sh: the checks, and as root the user and
# the namespace the session runs in. See that script's header.
# shellcheck shell=bash disable=SC2317

missing=()
for tool in sway swaymsg dbus-daemon pipewire gdbus setsid wtype; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
for tool in xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk; do
    [[ -x /usr/libexec/$tool ]] || missing+=("$tool")
done
if ((EUID == 0)); then
    for tool in unshare setpriv useradd; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
fi
if ((${#missing[@]} > 0)); then
    say "Wayland tests skipped: missing ${missing[*]} (scripts/install-deps.sh installs them)"
    exit "$skip_status"
fi

if ((EUID != 0)); then
    source "$checkout/scripts/wayland/session.sh"
    exit 1 # not reached: the session exits
fi

user=${STILLMARK_WAYLAND_USER:-stillmark-test}
as_user() { setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=-all "$@"; }

# The namespace's first process, as root: a private /tmp with the folders
# COMMAND needs bound back, then the session as the user. Bound from the
# old /tmp through a descriptor: a path would name the new, empty one.
if [[ $stage == namespace ]]; then
    work_dir=$STILLMARK_WAYLAND_DIR
    mount --make-rprivate / || die "cannot make the mounts private"
    keep=("$work_dir" "$checkout" "$PWD")
    for arg in "$@"; do
        [[ $arg == /tmp/* && -e $arg ]] && keep+=("$arg")
    done
    exec 9</tmp
    mount -t tmpfs -o mode=1777,nosuid,nodev stillmark-tmp /tmp || die "cannot mount a private /tmp"
    for path in "${keep[@]}"; do
        [[ $path == /tmp/* ]] || continue
        top=${path#/tmp/}
        top=${top%%/*}
        [[ -d /tmp/$top ]] && continue
        mkdir "/tmp/$top" && mount --no-canonicalize --bind "/proc/self/fd/9/$top" "/tmp/$top" ||
            die "cannot keep /tmp/$top in the private /tmp"
    done
    exec 9<&-
    cd "$PWD" || die "cannot enter $PWD"
    spawn env STILLMARK_WAYLAND_STAGE=session STILLMARK_WAYLAND_DIR="$work_dir" \
        HOME="$work_dir/home" USER="$user" LOGNAME="$user" \
        setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=-all "$self" "$@"
    wait_child
    exit $?
fi

# Two copies may create the user at once: the loser finds it made.
if ! getent passwd "$user" >/dev/null; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$user" 2>/dev/null ||
        getent passwd "$user" >/dev/null || die "cannot create the user $user"
fi

work_dir=''
ns_pid=''
cleanup() {
    local status=$?
    trap - EXIT INT TERM HUP
    trap '' INT TERM HUP
    # unshare blocks INT and TERM: the namespace's first process gets them.
    if [[ -n $ns_pid && -n $child ]] && is_our_child "$child"; then
        kill -s TERM "$ns_pid" 2>/dev/null
    fi
    stop_child "$child"
    [[ -n $work_dir && -d $work_dir ]] && rm -rf -- "$work_dir"
    exit "$status"
}
trap cleanup EXIT
on_signal() {
    local name=$1 number=$2
    trapped=1
    [[ -n $ns_pid ]] && kill -s "$name" "$ns_pid" 2>/dev/null
    [[ $name == INT ]] && return
    exit $((128 + number))
}

work_dir=$(mktemp -d "/tmp/stillmark-wayland.XXXXXX") || die "cannot create a temporary folder"
chown "$user:" "$work_dir" && chmod 700 "$work_dir" || die "cannot give $work_dir to $user"
for folder in ${STILLMARK_WAYLAND_WRITABLE:-}; do
    mkdir -p -- "$folder" && chown -R "$user:" "$folder" || die "cannot give $folder to $user"
done
as_user test -r "$self" -a -x "$PWD" ||
    die "user $user cannot read $checkout or enter $PWD: make them world-readable"

spawn unshare --mount --pid --fork --kill-child --mount-proc \
    env STILLMARK_WAYLAND_STAGE=namespace STILLMARK_WAYLAND_DIR="$work_dir" "$self" "$@"
# The namespace's first process is unshare's only child.
i=0
while [[ -z $ns_pid ]] && ((i++ < start_timeout_ticks)); do
    for stat in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$stat" || continue
        rest=${stat##*) }
        read -r _ ppid _ <<<"$rest"
        [[ $ppid == "$child" ]] && ns_pid=${stat%% *} && break
    done
    if [[ -z $ns_pid ]]; then
        is_our_child "$child" || break
        sleep 0.05
    fi
done
wait_child
exit $?
