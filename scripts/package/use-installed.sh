#!/usr/bin/env bash
# Uses the installed /usr/bin/stillmark on a test display (run through
# scripts/test-display.sh by scripts/test-package.sh): the capture for
# scripts, then an interactive capture delivered to the clipboard and read
# back as PNG and as TIFF. Every library and plug-in the running program
# maps must come from a package that stillmark's dependencies pull in: what
# no link shows (Qt's plug-ins) is exactly what a package forgets.
#
# STILLMARK_DEB_WORK is a scratch folder. The monitors are the test
# display's: LEFT and RIGHT, 1920 x 1200 each.
set -euo pipefail
work=${STILLMARK_DEB_WORK:?}
bin=/usr/bin/stillmark
fail() {
    printf 'use-installed: %s\n' "$*" >&2
    exit 1
}
within() { # SECONDS COMMAND...: retries COMMAND every 0.1 s
    local ticks=$(($1 * 10))
    shift
    until "$@"; do
        ((--ticks > 0)) || return 1
        sleep 0.1
    done
}
png_size() { file -b "$1" | grep -q "PNG image data, $2," || fail "$1: $(file -b "$1"), not $2"; }

# The packages every Debian system has need no dependency.
{
    apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances stillmark | grep -E '^[a-z0-9]'
    dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }'
} | sort -u >"$work/closure"

# Qt also loads, when they are there, plug-ins that the program can do without
# (another image format, say) and the xcb platform's cursor themes
# (libXcursor): those, and what they link, may come from anywhere. The
# plug-ins the program relies on may not.
relied_on='/platforms/libq(xcb|wayland)|/imageformats/libqtiff[.]|/wayland-'
optional_files() {
    local file
    for file in "$@"; do
        echo "$file"
        ldd "$file" 2>/dev/null | awk '$3 ~ /^\// { print $3 }' | xargs -r readlink -f
    done
}

# Every file PID maps that a package owns must be owned by one in the closure,
# unless it is one of the optional ones above.
check_mapped() {
    local pid=$1 what=$2 file owner bad=0
    awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" | sort -u >"$work/mapped"
    local loaded
    mapfile -t loaded < <(grep -E '/qt6/plugins/|/libXcursor[.]so' "$work/mapped" |
        grep -Ev "$relied_on")
    optional_files "${loaded[@]}" | sort -u >"$work/optional"
    while IFS= read -r file; do
        grep -qxF "$file" "$work/optional" && continue
        owner=$(dpkg-query -S "$file" 2>/dev/null | head -n 1) || continue
        owner=${owner%%:*}
        owner=${owner%%,*}
        if ! grep -qx "$owner" "$work/closure"; then
            echo "$what maps $file, from $owner, which stillmark does not depend on" >&2
            bad=1
        fi
    done <"$work/mapped"
    grep -Eq "$relied_on" "$work/mapped" || fail "$what loaded none of the plug-ins it needs"
    ((bad == 0)) || fail "a dependency is missing from the package"
}

# The capture for scripts: both monitors, full resolution.
"$bin" capture --full --output "$work/full.png" || fail "capture --full"
png_size "$work/full.png" "3840 x 1200"

# The interactive capture, as from a desktop shortcut: drag on RIGHT, Enter.
"$bin" capture &
capture=$!
within 20 xdotool search --onlyvisible --name 'Stillmark · RIGHT' >/dev/null ||
    fail "no overlay on RIGHT"
sleep 0.3
xdotool mousemove 2100 200 mousedown 1 mousemove 2300 300 mousemove 2400 350 mouseup 1
sleep 0.3
check_mapped "$capture" "the capture"
xdotool key Return
wait "$capture" || fail "stillmark capture ended with $?"
targets() { timeout 5 xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx image/tiff; }
within 10 targets || fail "no image on the clipboard"
timeout 10 xclip -selection clipboard -o -t image/png >"$work/copied.png"
png_size "$work/copied.png" "300 x 150"
timeout 10 xclip -selection clipboard -o -t image/tiff >"$work/copied.tiff"
file -b "$work/copied.tiff" | grep -q '^TIFF image data' || fail "the TIFF: $(file -b "$work/copied.tiff")"
server=$(pgrep -u "$(id -u)" -f "^$bin serve-clipboard" | head -n 1) ||
    fail "nobody of ours serves the clipboard"
check_mapped "$server" "the clipboard's server"
echo "use-installed: capture for scripts, interactive capture, PNG and TIFF: fine" >&2
