#!/usr/bin/env bash
# Builds the Debian package and tests it as a person meets it: lintian and the
# desktop's validators over it, then installed with apt, used from the
# installed files on a private test display (the version, a capture for
# scripts, an interactive capture copied as PNG and TIFF, a few rounds of the
# tray copy), and removed, leaving nothing of it but the user's files.
#
#   scripts/test-package.sh [BUILD_DIR]
#
# Needs root (or sudo) for apt. Exits 77, with a line saying why, when a
# stillmark package that this script did not install is already there.

# Cleanup runs from a trap, out of shellcheck's sight.
# shellcheck disable=SC2317
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/apt.sh
. "$root/scripts/apt.sh"
fail() {
    printf 'test-package: %s\n' "$*" >&2
    exit 1
}
step() { printf '\n== %s\n' "$*" >&2; }

if dpkg-query -W -f='${Status}' stillmark 2>/dev/null | grep -q 'install ok installed'; then
    echo "test-package: skipped, a stillmark package is already installed here" >&2
    exit 77
fi

deb=$("$root/scripts/package.sh" "$@" | tail -n 1)
version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d "${TMPDIR:-/tmp}/stillmark-package.XXXXXX")
chmod 755 "$work"
installed=''
cleanup() {
    pkill -u "$(id -u)" -x stillmark 2>/dev/null || true
    [[ -n $installed ]] && apt_get purge -y -qq stillmark >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

step "lintian"
# Errors fail; warnings and notes are shown.
lintian --fail-on error --info --display-info "$deb" || fail "lintian found errors"

step "the desktop's metadata"
dpkg-deb -x "$deb" "$work/tree"
share=$work/tree/usr/share
metainfo=$(find "$share/metainfo" -name '*.metainfo.xml' -print -quit)
[[ -n $metainfo ]] || fail "no AppStream metainfo in the package"
# --no-net: the screenshots' addresses are not fetched from here.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the metainfo's releases do not name version $version"
desktop-file-validate "$share/applications/stillmark.desktop" || fail "desktop-file-validate"
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$share/icons/hicolor/${size}x$size/apps/stillmark.png
    file -b "$icon" | grep -q "PNG image data, $size x $size," || fail "icon $icon"
done
[[ -f $share/icons/hicolor/scalable/apps/stillmark.svg ]] || fail "no scalable icon"
grep -q 'Expat' "$share/doc/stillmark/copyright" || fail "the copyright file names no licence"

step "install with apt"
apt_get install -y -qq "$deb" >/dev/null
installed=1
[[ $(command -v stillmark) == /usr/bin/stillmark ]] || fail "stillmark is not /usr/bin/stillmark"
[[ $(/usr/bin/stillmark --version) == "stillmark $version" ]] || fail "--version"
# What it owns, to be checked gone after the removal.
dpkg-query -L stillmark >"$work/owned"

step "use the installed program"
home=$work/home
mkdir -p "$home"
STILLMARK_DEB_WORK=$work HOME=$home XDG_CONFIG_HOME=$home/.config \
    "$root/scripts/test-display.sh" bash "$root/scripts/package/use-installed.sh" ||
    fail "the installed program failed (above)"
# A few rounds of the tray copy, with marks, as a hurried hand.
"$root/scripts/soak.sh" --bin /usr/bin/stillmark --display 140 --seed 7 6 >/dev/null ||
    fail "the tray copy's rounds failed (soak.sh above)"
find "$home" -printf '%P %s\n' | sort >"$work/home-before"
[[ -s $work/home-before ]] || fail "the program left no user files to keep"

step "remove"
apt_get purge -y -qq stillmark >/dev/null
installed=''
status=$(dpkg-query -W -f='${Status}' stillmark 2>/dev/null || true)
[[ -z $status || $status == *not-installed ]] || fail "after the purge dpkg says: $status"
left=0
while IFS= read -r path; do
    [[ -d $path && ! -L $path ]] && continue # shared folders stay
    if [[ -e $path || -L $path ]]; then
        echo "left behind: $path" >&2
        left=1
    fi
done <"$work/owned"
((left == 0)) || fail "files of the package are still there"
find /usr/share/doc/stillmark /usr/share/icons/hicolor -path '*stillmark*' 2>/dev/null |
    grep -q . && fail "stillmark's folders are still there"
find "$home" -printf '%P %s\n' | sort | cmp -s - "$work/home-before" ||
    fail "the removal touched the user's files"
echo "test-package: $deb installed, used and removed" >&2
