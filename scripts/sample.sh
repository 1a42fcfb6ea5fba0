#!/usr/bin/env bash
# The main job on the bundled sample: build the tools, make the sample archive from
# sample/welcome.txt, then list it and check it from its own command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKSTONE_BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" -DVARKSTONE_BUILD_TESTS=OFF

archive="$build/sample/welcome.exe"
mkdir -p "$build/sample"
"$build/bin/varkstone-build" --password-file "$root/sample/password.txt" -o "$archive" "$root/sample/welcome.txt"
echo "Built $archive (password: $(head -n 1 "$root/sample/password.txt"))"
echo "\$ welcome.exe --list"
"$archive" --list
echo "\$ welcome.exe --check"
"$archive" --check --password-file "$root/sample/password.txt"
