#!/usr/bin/env bash
# Installs the Debian packages Stillmark needs to build, run and test, and
# only those that are missing (apt-get update runs only when one is).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-image-formats-plugins libgl-dev
    qt6-svg-dev qt6-translations-l10n
    # The manual page test renders the page as lintian does.
    man-db groff-base gzip
    libdeflate-dev zlib1g-dev
    libxcb1-dev libxcb-shm0-dev libxcb-keysyms1-dev libx11-dev
    qt6-wayland dbus
    libgtest-dev libbenchmark-dev
    fonts-dejavu-core
    xvfb xauth openbox trayer xdotool xclip x11-xserver-utils x11-utils python3
    desktop-file-utils
    sway swaybg dbus-daemon libglib2.0-bin pipewire util-linux passwd
    xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
    qt6-wayland libwayland-dev wayland-protocols grim wl-clipboard wtype
    lintian appstream desktop-file-utils file
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# shellcheck source=scripts/apt.sh
. "$(dirname "$0")/apt.sh"
echo "Instalando pacotes: ${missing[*]}" >&2
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
