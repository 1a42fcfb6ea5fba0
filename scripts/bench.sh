#!/usr/bin/env bash
# Builds the benchmarks in Release into build-bench/ and runs varkstone-throughput (extra arguments go to it),
# then varkstone-keysearch (--keysearch-only: that alone). --read-only [SIZE_MIB [BASELINE_BUILD_DIR]]: the
# stub's reading on 1, 2, 4, 8 and every thread beside zlib, cp with fsync and the gzip readers, and beside a
# baseline build's stub when given (bench/parallel_read.sh), alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench

bash "$root/scripts/setup.sh"
cmake --preset bench -S "$root" -B "$build" >/dev/null
cmake --build "$build" --parallel ${VARKSTONE_JOBS:-} --target varkstone-throughput varkstone-keysearch
if [ "${1:-}" = --read-only ]; then
  cmake --build "$build" --parallel ${VARKSTONE_JOBS:-} --target varkstone-build varkstone-stub
  exec bash "$root/bench/parallel_read.sh" "$build" "${2:-256}" ${3:+"$3"}
fi
if [ "${1:-}" = --keysearch-only ]; then
  exec "$build/bin/varkstone-keysearch"
fi
# The archive goes beside the build, on a real disk; a later --archive overrides it.
"$build/bin/varkstone-throughput" --archive "$build/throughput.archive" "$@"
"$build/bin/varkstone-keysearch"
