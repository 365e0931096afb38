# shellcheck shell=bash
# shellcheck disable=SC2154 # binary, probe, runs and say come from peers.sh
# shellcheck disable=SC2317 # cleanup runs from a trap
# Sourced by bench/peers.sh on the private display (DISPLAY and a session
# bus set): starts the tray copy and Flameshot's daemon, runs the captures
# interleaved and prints one line per figure on standard output:
#   "= SIZE|ROW|TOOL|VALUE"   a measurement (ms or MiB)
#   "! SIZE|ROW|TOOL"         one that could not be made (the reason on stderr)

size=$STILLMARK_PEERS_SIZE
read -r -a tools <<<"${STILLMARK_PEERS_TOOLS:-}"
width=${size%x*}
height=${size#*x}
has() { [[ " ${tools[*]} " == *" $1 "* ]]; }

# The area both tools are given: 40 % of each side, in the middle.
area_width=$((width * 2 / 5))
area_height=$((height * 2 / 5))
area_x=$(((width - area_width) / 2))
area_y=$(((height - area_height) / 2))

desktop=3c6e91
ink=e0d090
# Watched pixels, all in tile column 0 (x a multiple of 64), away from the
# area, the tray and the home window; the fourth is inside Stillmark's hint
# (75 px above the bottom, centred).
at=(--at "64,128" --at "64,$((height - 64))" --at "$((width - 128)),$((height - 64))"
    --at "$((width / 2)),$((height - 70))" --at "$((width - 128)),128")

work=$(mktemp -d "${TMPDIR:-/tmp}/stillmark-peers.XXXXXX") || exit 1
started_pids=()
cleanup() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf -- "$work"
}
trap cleanup EXIT

counting=0
emit() { ((counting)) && printf '= %s|%s|%s|%s\n' "$size" "$1" "$2" "$3"; }
lost() { ((counting)) && printf '! %s|%s|%s\n' "$size" "$1" "$2"; }
failed() {
    local row=$1 tool=$2
    shift 2
    say "$size $tool, $row: $*"
    lost "$row" "$tool"
}

# A 64x64 tile, a fifth of it ink in a fixed pseudo-random pattern, column 0
# left to the desktop colour.
make_desktop() {
    awk 'BEGIN {
        srand(7)
        print "#define tile_width 64\n#define tile_height 64\nstatic unsigned char tile_bits[] = {"
        for (y = 0; y < 64; y++) {
            line = ""
            for (b = 0; b < 8; b++) {
                byte = 0
                for (bit = 0; bit < 8; bit++)
                    if (b * 8 + bit > 0 && rand() < 0.2)
                        byte += 2 ^ bit
                line = line sprintf("0x%02x,", byte)
            }
            print line
        }
        print "};"
    }' >"$work/tile.xbm"
    xsetroot -bitmap "$work/tile.xbm" -fg "#$ink" -bg "#$desktop" ||
        { say "xsetroot could not set the desktop"; exit 1; }
}

# Resident memory, MiB, of every process of `name` on this display: a
# capture may live in a process of its own (Flameshot's `gui`).
rss_of() {
    local name=$1 total=0 pid kb
    for pid in $(pgrep -x "$name"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" || continue
        kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
        total=$((total + ${kb:-0}))
    done
    ((total > 0)) || return 1
    awk -v kb="$total" 'BEGIN { printf "%.1f\n", kb / 1024 }'
}

# Width and height from a PNG's header, "WxH".
png_size() {
    local bytes
    bytes=$(od -An -tu1 -j16 -N8 "$1" 2>/dev/null | tr -s ' \n' ' ') || return 1
    read -r -a b <<<"$bytes"
    ((${#b[@]} == 8)) || return 1
    echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

screen_back() { "$probe" clear "${at[@]}" --background "$desktop" --timeout "$1" >/dev/null; }

# Whatever state a capture is in, Escape ends it; a second one if needed.
cancel() {
    local tool=$1
    timeout 10 xdotool key Escape
    screen_back 5000 && return 0
    timeout 10 xdotool key Escape
    screen_back 5000 && return 0
    failed cancel "$tool" "the screen did not show the desktop again after Escape"
    return 1
}

start_ours() {
    local ticks window
    mkdir -p "$work/ours-config"
    XDG_CONFIG_HOME=$work/ours-config "$binary" >"$work/ours.log" 2>&1 &
    started_pids+=($!)
    # It shows its home window at start: out of the way, as a user would.
    for ((ticks = 0; ticks < 150; ticks++)); do
        window=$(xdotool search --onlyvisible --name '^Stillmark$' 2>/dev/null | head -n 1)
        [[ -n $window ]] && break
        sleep 0.1
    done
    [[ -n $window ]] || { say "the tray copy showed no home window within 15 s"; return 1; }
    timeout 10 xdotool windowminimize --sync "$window"
}

start_flameshot() {
    local ticks
    mkdir -p "$work/flameshot-config/flameshot" "$work/flameshot-saved"
    # No welcome, help text, notification or update check; saves land here.
    cat >"$work/flameshot-config/flameshot/flameshot.ini" <<EOF
[General]
showHelp=false
showStartupLaunchMessage=false
showDesktopNotification=false
checkForUpdates=false
savePath=$work/flameshot-saved
savePathFixed=true
EOF
    export XDG_CONFIG_HOME=$work/flameshot-config
    flameshot >"$work/flameshot.log" 2>&1 &
    started_pids+=($!)
    for ((ticks = 0; ticks < 150; ticks++)); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.flameshot.Flameshot 2>/dev/null |
            grep -q 'boolean true' && return 0
        sleep 0.1
    done
    say "Flameshot's daemon did not come up within 15 s"
    return 1
}

# Flameshot takes the pixel under the pointer at the release into the area,
# Stillmark the edge between pixels: each is given the same 40 %.
drag_area() {
    local tool=$1 inclusive=0
    [[ $tool == flameshot ]] && inclusive=1
    timeout 10 xdotool mousemove "$area_x" "$area_y" sleep 0.05 mousedown 1 sleep 0.05 \
        mousemove $((area_x + area_width / 2)) $((area_y + area_height / 2)) sleep 0.05 \
        mousemove $((area_x + area_width - inclusive)) $((area_y + area_height - inclusive)) \
        sleep 0.05 mouseup 1
}

# One interactive capture: hot key to the frozen screen, memory while it
# shows, the area dragged, then Enter (Flameshot: Ctrl+C) to the clipboard.
capture_run() {
    local tool=$1 out open finish shown
    case $tool in
    stillmark) open=(xdotool key ctrl+shift+1) finish=(xdotool key Return) ;;
    flameshot) open=(flameshot gui) finish=(xdotool key ctrl+c) ;;
    esac
    if ! out=$("$probe" paint "${at[@]}" --background "$desktop" --timeout 20000 -- "${open[@]}"); then
        failed hotkey "$tool" "no frozen screen (the probe's reason above)"
        lost rss_open "$tool"
        lost offered "$tool"
        lost read "$tool"
        cancel "$tool"
        return 1
    fi
    read -r _ shown _ <<<"$out"
    emit hotkey "$tool" "$shown"
    [[ -f $work/$tool.first ]] || { echo "${out#painted }" >"$work/$tool.first"; }

    sleep 0.5
    if out=$(rss_of "$tool"); then emit rss_open "$tool" "$out"; else failed rss_open "$tool" "no process"; fi
    drag_area "$tool"
    # The area's tools come up after the release; a hand is no faster.
    sleep 0.7

    rm -f "$work/$tool.png"
    if ! out=$("$probe" clipboard --type image/png --read "$work/$tool.png" --timeout 20000 -- "${finish[@]}"); then
        failed offered "$tool" "no image/png on the clipboard (the probe's reason above)"
        lost read "$tool"
        cancel "$tool"
        return 1
    fi
    local offered read_ms got
    offered=$(awk '$1 == "offered" { print $2 }' <<<"$out")
    read_ms=$(awk '$1 == "read" { print $2 }' <<<"$out")
    got=$(png_size "$work/$tool.png")
    if [[ $got != "${area_width}x${area_height}" ]]; then
        failed offered "$tool" "the clipboard's PNG is ${got:-not a PNG}, not ${area_width}x${area_height}"
        lost read "$tool"
    else
        emit offered "$tool" "$offered"
        emit read "$tool" "$read_ms"
    fi
    # Stillmark's toast says where the image went; wait for the desktop.
    screen_back 10000 || cancel "$tool"
}

# The whole screen to a PNG file, the wall time of the process.
full_run() {
    local tool=$1 file=$work/full-$1.png command start end got
    case $tool in
    stillmark) command=("$binary" capture --full --output "$file") ;;
    scrot) command=(scrot --overwrite "$file") ;;
    maim) command=(maim "$file") ;;
    flameshot) command=(flameshot full --path "$file") ;;
    esac
    rm -f "$file"
    start=$EPOCHREALTIME
    if ! timeout 60 "${command[@]}" >/dev/null 2>>"$work/full.log"; then
        failed full "$tool" "${command[0]##*/} failed or took over 60 s"
        return 1
    fi
    end=$EPOCHREALTIME
    got=$(png_size "$file")
    if [[ $got != "${width}x${height}" ]]; then
        failed full "$tool" "its file is ${got:-not a PNG}, not ${width}x${height}"
        return 1
    fi
    emit full "$tool" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }')"
}

make_desktop
interactive=(stillmark)
start_ours || exit 1
if has flameshot; then
    if start_flameshot; then
        interactive+=(flameshot)
    else
        failed start flameshot "left out of this size"
    fi
fi
# Settled: what a resting tray copy or daemon holds.
sleep 3
counting=1
for tool in "${interactive[@]}"; do
    if out=$(rss_of "$tool"); then emit rss_rest "$tool" "$out"; else failed rss_rest "$tool" "not running"; fi
done

counting=0
for tool in "${interactive[@]}"; do
    capture_run "$tool"
done
counting=1
for ((run = 1; run <= runs; run++)); do
    for tool in "${interactive[@]}"; do
        capture_run "$tool"
    done
done
for tool in "${interactive[@]}"; do
    if [[ -f $work/$tool.first ]]; then
        say "$size $tool: the first change showed at $(cat "$work/$tool.first") (point, colour)"
    fi
done
sleep 3
for tool in "${interactive[@]}"; do
    if out=$(rss_of "$tool"); then emit rss_after "$tool" "$out"; else failed rss_after "$tool" "not running"; fi
done

whole=(stillmark)
for tool in scrot maim flameshot; do
    has "$tool" && whole+=("$tool")
done
counting=0
for tool in "${whole[@]}"; do
    full_run "$tool"
done
counting=1
for ((run = 1; run <= runs; run++)); do
    for tool in "${whole[@]}"; do
        full_run "$tool"
    done
done
exit 0
