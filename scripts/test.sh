#!/usr/bin/env bash
# Builds Varkstone with its tests and runs them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKSTONE_BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" -DVARKSTONE_BUILD_TESTS=ON
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
