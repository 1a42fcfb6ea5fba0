#!/usr/bin/env bash
# Configures and builds Varkstone with a preset of CMakePresets.json: $VARKSTONE_PRESET, else
# "tests", into the preset's directory or $VARKSTONE_BUILD_DIR; extra arguments go to CMake.
# $VARKSTONE_JOBS limits the jobs of the build (the default: what the build tool chooses).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${VARKSTONE_PRESET:-tests}
cd "$root"
if [ -n "${VARKSTONE_BUILD_DIR:-}" ]; then
  cmake --preset "$preset" -B "$VARKSTONE_BUILD_DIR" "$@" >/dev/null
  cmake --build "$VARKSTONE_BUILD_DIR" --parallel ${VARKSTONE_JOBS:-}
else
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" --parallel ${VARKSTONE_JOBS:-}
fi
