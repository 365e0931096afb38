# shellcheck shell=bash
# Sourced by the scripts that install packages: apt-get as root (through
# sudo when needed), never asking, and waiting for the package lock as apt's
# own users expect (a fresh desktop runs unattended upgrades at boot) instead
# of failing at once.
#
#   . scripts/apt.sh; apt_get install -y -qq PACKAGE...

apt_sudo=()
[[ $(id -u) -eq 0 ]] || apt_sudo=(sudo)

apt_get() {
    "${apt_sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=600 "$@"
}
