#!/usr/bin/env bash
# Builds Varkstone with its tests (the "tests" preset, or $VARKSTONE_PRESET) and runs them all;
# extra arguments go to CMake. $VARKSTONE_JOBS limits the jobs, of the build and of the tests;
# $VARKSTONE_CTEST_ARGS are given to ctest (e.g. "-LE large").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKSTONE_BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
VARKSTONE_PRESET=${VARKSTONE_PRESET:-tests} bash "$root/scripts/build.sh" -DVARKSTONE_BUILD_TESTS=ON "$@"
# shellcheck disable=SC2086 # the arguments are words
ctest --test-dir "$build" --output-on-failure --parallel "${VARKSTONE_JOBS:-$(nproc)}" ${VARKSTONE_CTEST_ARGS:-}
