#!/usr/bin/env bash
# Builds Stillmark's Debian package from the release build (the same install
# rules as `cmake --install`, with /usr as the prefix) into out/package.
#   scripts/package.sh [BUILD_DIR]      prints the path of the .deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
build=$("$root/scripts/build.sh" "$@" | tail -n 1)
out="$root/out/package"
mkdir -p "$out"
rm -f "$out"/stillmark_*.deb
# dpkg-shlibdeps reads the binary's links; cpack runs it with the build's
# install tree in place.
(cd "$build" && cpack -G DEB -B "$out" >&2)
rm -rf "$out/_CPack_Packages"
deb=$(find "$out" -maxdepth 1 -name 'stillmark_*.deb' -print -quit)
[[ -n $deb ]] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "$deb"
