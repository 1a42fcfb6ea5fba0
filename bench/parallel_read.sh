#!/usr/bin/env bash
# The stub's --check and --target on 1, 2, 4 and every thread, beside zlib inflating the same
# stream alone and the gzip readers people know (pigz -d, igzip -d, libdeflate-gunzip) on the
# same content as .gz; side by side in one run, medians of $VARKSTONE_BENCH_RUNS (3) runs.
#   bench/parallel_read.sh BUILD_DIR [SIZE_MIB]   (default 256)
# The content is text (the system's manual pages and docs, uncompressed) or mixed binaries
# (its programs and libraries), cut to SIZE_MIB; the work goes in BUILD_DIR/bench-read.
set -euo pipefail
build=$(cd "$1" && pwd)
size_mib=${2:-256}
runs=${VARKSTONE_BENCH_RUNS:-3}
work=$build/bench-read
mkdir -p "$work"
cores=$(nproc)

# Bytes from the files the command lists, repeated until there are enough, cut to size.
make_content() {
  local out=$1 list=$2
  : >"$out"
  while [ "$(stat -c %s "$out")" -lt $((size_mib << 20)) ]; do
    { $list || true; } | head -c $((size_mib << 20)) >>"$out" || true
  done
  truncate -s $((size_mib << 20)) "$out"
}
text_files() { find /usr/share/man /usr/share/doc -type f -name '*.gz' -print0 2>/dev/null | sort -z | xargs -0 zcat -f 2>/dev/null; }
binary_files() { find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -print0 2>/dev/null | sort -z | xargs -0 cat 2>/dev/null; }

# The median wall time of a command, in seconds.
median() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# One line of the table: what ran, its time, and MB/s of output.
row() {
  local what=$1
  shift
  local seconds
  seconds=$(median "$@")
  printf '  %-34s %7.3f s %8.0f MB/s\n' "$what" "$seconds" "$(echo "$size_mib * 1048576 / $seconds / 1000000" | bc -l)"
}

inflate_alone() { python3 -c 'import sys, zlib; d = zlib.decompressobj(); f = open(sys.argv[1], "rb"); [d.decompress(c) for c in iter(lambda: f.read(1 << 20), b"")]' "$1"; }
check_on() { VARKSTONE_THREADS=$1 "$work/archive" --check --password-file "$work/password" >/dev/null; }
target_on() { rm -rf "$work/out"; VARKSTONE_THREADS=$1 "$work/archive" --target "$work/out" --password-file "$work/password" --yes --noexec --quiet; }

echo secret >"$work/password"
for kind in text binaries; do
  if [ $kind = text ]; then make_content "$work/content" text_files; else make_content "$work/content" binary_files; fi
  "$build/bin/varkstone-build" --quiet --legacy --password-file "$work/password" --name content -o "$work/archive" "$work/content"
  # The stream alone, as zlib reads it: the same content at the builder's level, one zlib stream.
  python3 -c 'import sys, zlib; open(sys.argv[2], "wb").write(zlib.compress(open(sys.argv[1], "rb").read(), 8))' "$work/content" "$work/content.zz"
  pigz -8 -c "$work/content" >"$work/content.gz"
  echo "$kind, $size_mib MiB, $cores cores (archive $(stat -c %s "$work/archive") bytes):"
  row "zlib inflate alone (in memory)" inflate_alone "$work/content.zz"
  for threads in 1 2 4 "$cores"; do row "--check, $threads thread(s)" check_on "$threads"; done
  for threads in 1 2 4 "$cores"; do row "--target, $threads thread(s)" target_on "$threads"; done
  command -v pigz >/dev/null && row "pigz -d" pigz -d -c "$work/content.gz"
  command -v igzip >/dev/null && row "igzip -d" igzip -d -c "$work/content.gz"
  command -v libdeflate-gunzip >/dev/null && row "libdeflate-gunzip" libdeflate-gunzip -c "$work/content.gz"
done
rm -rf "$work/out"
