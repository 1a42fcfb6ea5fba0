#!/usr/bin/env bash
# Builds Varkstone and makes its Debian package, varkstone_VERSION_ARCH.deb, in
# build/package/ (or $VARKSTONE_BUILD_DIR/package/); extra arguments go to CMake.
# Checks the package with lintian when it is installed: an error fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKSTONE_BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh" "$@"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
rm -rf "$build/package/_CPack_Packages"
deb=$(ls "$build"/package/varkstone_*.deb)
if command -v lintian >/dev/null; then
  lintian --fail-on error --info "$deb" >&2
fi
echo "$deb"
