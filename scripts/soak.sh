#!/usr/bin/env bash
# Runs the tray application through N captures on a private test display, as
# a hurried hand would: the hot key, an area dragged on a random monitor
# (LEFT at double density), marks with every tool, undo and redo, then Enter
# or Escape. Enter must leave a valid PNG of exactly the dragged area, in
# device pixels, on the clipboard; Escape must leave the clipboard alone.
# Prints the resident memory every 50 captures and its trend at the end.
#
#   scripts/soak.sh [--seed S] [--bin PATH] [--display N] [CYCLES]   (100)
#
# The binary is --bin, else STILLMARK_BIN, else out/install/bin/stillmark,
# else stillmark on PATH. --display is the first display number tried
# (STILLMARK_DISPLAY_FROM, 90). Exits 1 if any capture failed.

# Cleanup runs from traps, out of shellcheck's sight.
# shellcheck disable=SC2317
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cycles=100 seed='' bin=${STILLMARK_BIN:-} display_from=${STILLMARK_DISPLAY_FROM:-90}

die() {
    printf 'soak: %s\n' "$*" >&2
    exit 2
}

while (($#)); do
    case $1 in
    --seed) seed=${2:-}; shift 2 || die "--seed needs a value" ;;
    --bin) bin=${2:-}; shift 2 || die "--bin needs a value" ;;
    --display) display_from=${2:-}; shift 2 || die "--display needs a value" ;;
    -h | --help) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) [[ $1 =~ ^[1-9][0-9]*$ ]] || die "unknown argument '$1'"; cycles=$1; shift ;;
    esac
done
if [[ -z $bin ]]; then
    bin=$root/out/install/bin/stillmark
    [[ -x $bin ]] || bin=$(command -v stillmark) || die "no stillmark: pass --bin or STILLMARK_BIN"
fi
[[ -x $bin ]] || die "not an executable: $bin"
[[ -n $seed ]] || seed=$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')
[[ $seed =~ ^[0-9]+$ ]] || die "the seed must be a number"
[[ $display_from =~ ^[0-9]+$ ]] || die "the display number must be a number"
for tool in xdotool xclip python3 od; do
    command -v "$tool" >/dev/null || die "missing tool: $tool"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/stillmark-soak.XXXXXX") || die "cannot create a temporary folder"
chmod 700 "$work"
display_pid='' app_pid='' checker_pid=''

# Alive and still our child: a pid that ended and was handed to another
# process is never signalled.
ours() {
    local stat state ppid
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    read -r state ppid _ <<<"${stat##*) }" # the name may hold spaces and parentheses
    [[ $ppid == "$$" && $state != Z ]]
}

# Stops a child with SIGTERM, then SIGKILL after 5 s, and reaps it.
stop() {
    local pid=$1 i
    [[ -n $pid ]] && ours "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        ours "$pid" || break
        sleep 0.1
    done
    ours "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cleanup() {
    local status=$?
    trap - EXIT
    trap '' INT TERM HUP
    stop "$app_pid"
    stop "$checker_pid"
    stop "$display_pid" # its own cleanup stops Xvfb, and with it the xclip servers
    rm -rf -- "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# --- The display and the application ---------------------------------------

STILLMARK_DISPLAY_FROM=$display_from "$root/scripts/test-display.sh" \
    >"$work/display.env" 2>"$work/display.log" </dev/null &
display_pid=$!
for ((i = 0; i < 300; i++)); do
    grep -q '^STILLMARK_TEST_WM_PID=' "$work/display.env" && break
    ours "$display_pid" || { cat "$work/display.log" >&2; die "the test display failed"; }
    sleep 0.1
done
grep -q '^STILLMARK_TEST_WM_PID=' "$work/display.env" || die "the test display did not come up"
export DISPLAY XAUTHORITY
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$work/display.env")
XAUTHORITY=$(sed -n 's/^XAUTHORITY=//p' "$work/display.env")
xsetroot -solid '#3c5a78'

mkdir -m 700 "$work/config" "$work/runtime"
XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime \
    QT_SCREEN_SCALE_FACTORS='LEFT=2;RIGHT=1' "$bin" >"$work/app.log" 2>&1 </dev/null &
app_pid=$!

# Polls COMMAND every 50 ms for up to SECONDS.
within() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 20; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
within 15 visible '^Stillmark$' || { cat "$work/app.log" >&2; die "the home window did not show"; }

echo "soak: $cycles captures, seed $seed, $bin on $DISPLAY"

# --- Screens, random numbers, clipboard ---------------------------------------

# Each monitor in device pixels: its left edge and width, and pixels per point.
declare -A origin=([LEFT]=0 [RIGHT]=1920) scale=([LEFT]=2 [RIGHT]=1)
readonly screen_width=1920 screen_height=1200 toolbar_bottom=220 # points, with room
# Bash gives a subshell a fresh seed: random numbers are only ever drawn
# here, in the main shell, never inside $(...), or a seed would not repeat.
RANDOM=$seed
pick() { r=$(($1 + RANDOM % ($2 - $1 + 1))); } # r = LOW..HIGH inclusive
chance() { ((RANDOM % 100 < $1)); }          # true PERCENT times in 100
clamp() { echo $(($1 < $2 ? $2 : $1 > $3 ? $3 : $1)); }
shuffled() { # the arguments in a random order, into the array `order`
    order=("$@")
    local i j t
    for ((i = ${#order[@]} - 1; i > 0; i--)); do
        j=$((RANDOM % (i + 1))) t=${order[i]}
        order[i]=${order[j]} order[j]=$t
    done
}

clip_is() { [[ $(timeout 5 xclip -selection clipboard -o 2>/dev/null) == "$1" ]]; }
# On a loaded machine the new owner may take seconds to answer: ask again.
clip_put() { printf '%s' "$1" | xclip -selection clipboard -i 2>/dev/null && within 10 clip_is "$1"; }
clip_has_png() { timeout 5 xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx image/png; }

# Checks a PNG file from its signature to its last chunk: CRCs, IHDR, the
# inflated size of its rows and their filter bytes. One python process for
# the whole run answers "WIDTH HEIGHT" or "not a valid PNG: why" per path.
png_checker='
import struct, sys, zlib
def size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n": return "no signature"
    at, chunks, idat = 8, [], []
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body, crc = data[at + 8:at + 8 + length], data[at + 8 + length:at + 12 + length]
        if len(crc) != 4: return f"{kind!r} cut short"
        if zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]: return f"bad CRC in {kind!r}"
        chunks.append(kind)
        if kind == b"IDAT": idat.append(body)
        at += 12 + length
    if not chunks or chunks[0] != b"IHDR" or chunks[-1] != b"IEND" or at != len(data):
        return "chunks out of order, or bytes after IEND"
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if not channels: return f"colour type {colour}"
    stride = 1 + (width * channels * depth + 7) // 8
    try: rows = zlib.decompress(b"".join(idat))
    except zlib.error as error: return f"IDAT does not inflate: {error}"
    if len(rows) != stride * height: return f"{len(rows)} bytes of rows, not {stride * height}"
    if max(rows[::stride]) > 4: return "unknown row filter"
    return (width, height)
for path in sys.stdin:
    answer = size(open(path.rstrip("\n"), "rb").read())
    print(f"{answer[0]} {answer[1]}" if isinstance(answer, tuple) else f"not a valid PNG: {answer}",
          flush=True)
'
coproc checker { exec python3 -c "$png_checker"; }
# shellcheck disable=SC2154 # set by coproc
checker_pid=$checker_PID
png_size() { # prints WIDTHxHEIGHT, or fails with the reason
    local answer
    echo "$1" >&"${checker[1]}" && read -r answer <&"${checker[0]}" || answer="the PNG checker is gone"
    [[ $answer =~ ^([0-9]+)\ ([0-9]+)$ ]] || { echo "$answer"; return 1; }
    echo "${BASH_REMATCH[1]}x${BASH_REMATCH[2]}"
}

# --- One capture --------------------------------------------------------------

# Each capture takes this many marks off a shuffled deck of the nine tools.
readonly tools_per_capture=4
deck=()
failures=0
fail() {
    failures=$((failures + 1))
    printf 'soak: capture %d FAILED: %s\n' "$cycle" "$*"
}

# Pointer moves from X1,Y1 to X2,Y2 in STEPS steps, as xdotool arguments.
path() {
    local x1=$1 y1=$2 x2=$3 y2=$4 steps=$5 i
    for ((i = 1; i <= steps; i++)); do
        printf 'mousemove %d %d ' $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
    done
}

# A random place for a mark on SCREEN, below the toolbar: sets px, py.
spot() {
    local o=${origin[$1]}
    pick $((o + 100)) $((o + screen_width - 100)) && px=$r
    pick $((toolbar_bottom * scale[$1] + 100)) $((screen_height - 100)) && py=$r
}

# One random mark with TOOL (its key) on SCREEN.
mark() {
    local tool=$1 s=$2 x1 y1 x2 y2 i moves=() shift=''
    spot "$s" && x1=$px y1=$py
    spot "$s" && x2=$px y2=$py
    case $tool in
    t)
        xdotool key t mousemove "$x1" "$y1" click 1 sleep 0.15
        xdotool type --delay 8 "soak $cycle $RANDOM"
        xdotool key Return sleep 0.05
        ;;
    n) xdotool key n mousemove "$x1" "$y1" click 1 mousemove "$x2" "$y2" click 1 sleep 0.05 ;;
    p | h) # a scribble
        for ((i = 0; i < 12; i++)); do
            moves+=(mousemove $((x1 + RANDOM % 161 - 80)) $((y1 + RANDOM % 161 - 80)))
        done
        xdotool key "$tool" mousemove "$x1" "$y1" mousedown 1 "${moves[@]}" mouseup 1 sleep 0.05
        ;;
    *)
        [[ $tool == [ro] ]] && chance 30 && shift=1
        # shellcheck disable=SC2046
        xdotool key "$tool" mousemove "$x1" "$y1" mousedown 1 ${shift:+keydown shift sleep 0.2} \
            $(path "$x1" "$y1" "$x2" "$y2" 4) mouseup 1 ${shift:+keyup shift} sleep 0.05
        ;;
    esac
}

# Drags an area on SCREEN from a random point in a random direction, maybe
# with Shift, and sets `expected` (WxH, device pixels) and `drag` (words).
# The canvas sees the pointer in whole points of its screen, rounded, and
# pins a pointer off its screen to the edge.
drag_area() {
    local o=${origin[$1]} k=${scale[$1]} sx sy ex ey lx ly cx cy w h side rx ry shift=''
    local width=$((screen_width / k)) height=$((screen_height / k))
    while :; do
        pick "$o" $((o + screen_width - 1)) && sx=$r
        pick 0 $((screen_height - 1)) && sy=$r
        pick 20 1500 && ex=$((sx + (RANDOM % 2 ? r : -r)))
        pick 20 1000 && ey=$((sy + (RANDOM % 2 ? r : -r)))
        ex=$(clamp "$ex" 0 $((2 * screen_width - 1))) ey=$(clamp "$ey" 0 $((screen_height - 1)))
        lx=$(((sx - o + k / 2) / k)) ly=$(((sy + k / 2) / k))
        cx=$(clamp $(((ex - o + k / 2) / k)) 0 "$width") cy=$(((ey + k / 2) / k))
        # Over LEFT the pointer comes in LEFT's whole points, so a drag from
        # RIGHT that ends there ends on an even row.
        [[ $1 == RIGHT ]] && ((ex < o)) && cy=$((2 * ((ey + 1) / 2)))
        w=$((cx > lx ? cx - lx : lx - cx)) h=$((cy > ly ? cy - ly : ly - cy))
        shift=''
        if chance 25; then # a square, as large as the room allows
            shift=1
            side=$((w > h ? w : h))
            rx=$((cx >= lx ? width - lx : lx)) ry=$((cy >= ly ? height - ly : ly))
            side=$((side < rx ? side : rx)) side=$((side < ry ? side : ry))
            w=$side h=$side
        fi
        # Well above the 3 points below which a drag makes no area.
        ((w >= 8 && h >= 8)) && break
    done
    # shellcheck disable=SC2046
    # Shift goes down a moment before the pointer moves, as a hand does: a
    # motion in the same instant as the key may reach the canvas without it.
    xdotool mousemove "$sx" "$sy" mousedown 1 ${shift:+keydown shift sleep 0.2} \
        $(path "$sx" "$sy" "$ex" "$ey" 5) mouseup 1 ${shift:+keyup shift} sleep 0.1
    expected=$((w * k))x$((h * k)) drag="$1 $sx,$sy -> $ex,$ey${shift:+ with Shift}"
}

# Both overlays up, and the keyboard on the one of SCREEN.
overlays_up() {
    [[ $(xdotool getwindowfocus getwindowname 2>/dev/null) == "Stillmark · $1"* ]] &&
        (($(xdotool search --onlyvisible --name '^Stillmark · (LEFT|RIGHT)( |$)' 2>/dev/null | wc -l) == 2))
}
overlays_gone() { ! visible '^Stillmark · (LEFT|RIGHT)( |$)'; }

capture() {
    local s=LEFT marker="soak $seed/$cycle" got tool i
    chance 50 && s=RIGHT
    clip_put "$marker" || { fail "could not put a marker on the clipboard"; return; }
    xdotool mousemove $((origin[$s] + 960)) 900 key ctrl+shift+1
    within 15 overlays_up "$s" || { fail "no capture 15 s after the hot key"; return; }

    drag_area "$s"
    # The next tools from the shuffled deck, with undo and redo now and then.
    for ((i = 0; i < tools_per_capture; i++)); do
        ((${#deck[@]})) || { shuffled r o a l p h t n b && deck=("${order[@]}"); }
        tool=${deck[0]} deck=("${deck[@]:1}")
        mark "$tool" "$s"
        chance 15 && xdotool key ctrl+z
        chance 10 && xdotool key ctrl+shift+z
    done

    if chance 65; then
        if chance 80; then xdotool key Return; else xdotool key KP_Enter; fi
        within 10 overlays_gone || { fail "still open 10 s after Enter ($drag)"; return; }
        within 15 clip_has_png || { fail "no PNG on the clipboard 15 s after Enter ($drag)"; return; }
        timeout 10 xclip -selection clipboard -o -t image/png >"$work/copied.png" 2>/dev/null ||
            { fail "could not read the PNG from the clipboard"; return; }
        got=$(png_size "$work/copied.png") || { fail "$got ($drag)"; return; }
        [[ $got == "$expected" ]] || fail "copied $got, expected $expected ($drag)"
    else
        xdotool key Escape
        within 10 overlays_gone || { fail "still open 10 s after Escape ($drag)"; return; }
        within 10 clip_is "$marker" ||
            fail "Escape changed the clipboard ($drag)"
    fi
}

# --- The run --------------------------------------------------------------------

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$app_pid/status" 2>/dev/null; }
: >"$work/rss"
started=${EPOCHREALTIME/./}
for ((cycle = 1; cycle <= cycles; cycle++)); do
    ours "$app_pid" || { fail "stillmark has ended"; tail -n 20 "$work/app.log"; break; }
    capture
    # After a failure, close whatever is left open before the next capture.
    overlays_gone || { xdotool key Escape; within 10 overlays_gone; }
    # The memory a capture freed goes back to the system a second after it.
    ((cycle % 50 == 0 || cycle == cycles)) && sleep 2
    if ((cycle % 50 == 0 || cycle == cycles)) && [[ -n $(rss) ]]; then
        echo "$cycle $(rss)" >>"$work/rss"
        printf 'soak: after %d captures: RSS %d kB, %d failed\n' "$cycle" "$(rss)" "$failures"
    fi
done
elapsed_ms=$(((${EPOCHREALTIME/./} - started) / 1000))

cycle=$((cycle - 1))
printf 'soak: %d captures in %d s (%d ms each), %d failed, seed %s\n' "$cycle" \
    $((elapsed_ms / 1000)) $((elapsed_ms / (cycle > 0 ? cycle : 1))) "$failures" "$seed"
# The trend from capture 50 on (the first captures fill caches once), and the
# last capture.
awk '
    { n++; x[n] = $1; y[n] = $2; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
    END {
        if (n < 1) exit
        printf "soak: RSS at capture %d: %d kB; at capture %d: %d kB; growth %+d kB\n",
            x[1], y[1], x[n], y[n], y[n] - y[1]
        if (n >= 2)
            printf "soak: least-squares slope %+.1f kB per 100 captures\n",
                100 * (n * sxy - sx * sy) / (n * sxx - sx * sx)
    }' "$work/rss"
((failures == 0))
