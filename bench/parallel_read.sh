#!/usr/bin/env bash
# The stub's --check and --target on 1, 2, 4, 8 and every thread, beside zlib inflating the
# same stream alone, cp of the same output with its fsync (what --target does besides reading),
# and the gzip readers people know (pigz -d, igzip -d, libdeflate-gunzip) on the same content
# as .gz; side by side in one run, medians of $VARKSTONE_BENCH_RUNS (3) runs. The ratios the
# reading is judged by close each table, and, with strace installed, the futex calls of
# --target on every core (how often a thread was put to sleep or woken).
#   bench/parallel_read.sh BUILD_DIR [SIZE_MIB [BASELINE_BUILD_DIR]]   (default 256)
# The content is text (the system's manual pages and docs, uncompressed) or mixed binaries
# (its programs and libraries), cut to SIZE_MIB; VARKSTONE_BENCH_KINDS ("text binaries")
# picks them, VARKSTONE_BENCH_THREADS ("1 2 4 8" and every core) the thread counts. With a
# baseline build (another commit's build directory), every reading is also timed with the
# archive its builder makes, runs alternating, so that the load of a shared machine falls
# on both alike. The work goes in BUILD_DIR/bench-read.
set -euo pipefail
build=$(cd "$1" && pwd)
size_mib=${2:-256}
baseline=${3:+$(cd "$3" && pwd)}
runs=${VARKSTONE_BENCH_RUNS:-3}
work=$build/bench-read
mkdir -p "$work"
cores=$(nproc)
thread_counts=${VARKSTONE_BENCH_THREADS:-1 2 4 8 $cores}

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

# The wall time of one run of a command, in seconds, and the median of such times.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median_of() { printf '%s\n' "$@" | sort -n | sed -n "$(((runs + 1) / 2))p"; }

# One line of the table: what ran, its time, and MB/s of output; the time is kept in
# seconds[what] for the ratios.
declare -A seconds
print_row() {
  seconds[$1]=$2
  printf '  %-40s %7.3f s %8.0f MB/s\n' "$1" "$2" "$(echo "$size_mib * 1048576 / $2 / 1000000" | bc -l)"
}
row() {
  local what=$1 times=()
  shift
  for ((i = 0; i < runs; i++)); do times+=("$(timed "$@")"); done
  print_row "$what" "$(median_of "${times[@]}")"
}
# A reading (check_on or target_on) on threads, by our archive and, when there is one, the
# baseline's, alternating.
reading_row() {
  local what=$1 reading=$2 threads=$3 ours=() theirs=()
  for ((i = 0; i < runs; i++)); do
    ours+=("$(timed "$reading" "$threads" archive)")
    [ -n "$baseline" ] && theirs+=("$(timed "$reading" "$threads" archive.baseline)")
  done
  print_row "$what" "$(median_of "${ours[@]}")"
  [ -n "$baseline" ] && print_row "$what, baseline" "$(median_of "${theirs[@]}")"
  return 0
}
# The first row's time over the second's.
ratio() { echo "${seconds[$1]} / ${seconds[$2]}" | bc -l; }

inflate_alone() { python3 -c 'import sys, zlib; d = zlib.decompressobj(); f = open(sys.argv[1], "rb"); [d.decompress(c) for c in iter(lambda: f.read(1 << 20), b"")]' "$1"; }
check_on() { VARKSTONE_THREADS=$1 "$work/$2" --check --password-file "$work/password" >/dev/null; }
target_on() { rm -rf "$work/out"; VARKSTONE_THREADS=$1 "$work/$2" --target "$work/out" --password-file "$work/password" --yes --noexec --quiet; }
# The same output made by copying, and made durable as the stub makes it (fsync of the file).
cp_sync() { rm -rf "$work/out"; mkdir "$work/out"; cp "$work/content" "$work/out/content"; sync "$work/out/content"; }
futex_calls() {
  rm -rf "$work/out"
  VARKSTONE_THREADS=$1 strace -f -c -e trace=futex -o "$work/strace" "$work/$2" --target "$work/out" \
    --password-file "$work/password" --yes --noexec --quiet >/dev/null
  awk '$NF == "futex" { print $4 }' "$work/strace"
}

echo secret >"$work/password"
for kind in ${VARKSTONE_BENCH_KINDS:-text binaries}; do
  if [ $kind = text ]; then make_content "$work/content" text_files; else make_content "$work/content" binary_files; fi
  for builder in "$build" $baseline; do
    archive=archive
    [ "$builder" = "$build" ] || archive=archive.baseline
    "$builder/bin/varkstone-build" --quiet --legacy --password-file "$work/password" --name content -o "$work/$archive" "$work/content"
  done
  # The stream alone, as zlib reads it: the same content at the builder's level, one zlib stream.
  python3 -c 'import sys, zlib; open(sys.argv[2], "wb").write(zlib.compress(open(sys.argv[1], "rb").read(), 8))' "$work/content" "$work/content.zz"
  pigz -8 -c "$work/content" >"$work/content.gz"
  echo "$kind, $size_mib MiB, $cores cores (archive $(stat -c %s "$work/archive") bytes):"
  row "zlib inflate alone (in memory)" inflate_alone "$work/content.zz"
  for threads in $thread_counts; do reading_row "--check, $threads thread(s)" check_on "$threads"; done
  row "cp + fsync of the output" cp_sync
  for threads in $thread_counts; do reading_row "--target, $threads thread(s)" target_on "$threads"; done
  command -v pigz >/dev/null && row "pigz -d" pigz -d -c "$work/content.gz"
  command -v igzip >/dev/null && row "igzip -d" igzip -d -c "$work/content.gz"
  command -v libdeflate-gunzip >/dev/null && row "libdeflate-gunzip" libdeflate-gunzip -c "$work/content.gz"
  most=${thread_counts##* }
  suffixes=("")
  [ -z "$baseline" ] || suffixes+=(", baseline")
  for suffix in "${suffixes[@]}"; do
    printf '  --check, %s threads%s, against zlib alone: %.1f times its speed\n' "$most" "$suffix" \
      "$(ratio "zlib inflate alone (in memory)" "--check, $most thread(s)$suffix")"
    printf '  --target, %s threads%s, against cp + fsync: %.2f times the time\n' "$most" "$suffix" \
      "$(ratio "--target, $most thread(s)$suffix" "cp + fsync of the output")"
  done
  if command -v strace >/dev/null; then
    printf '  futex calls of --target, %s threads: %s\n' "$most" "$(futex_calls "$most" archive)"
    [ -z "$baseline" ] || printf '  futex calls of --target, %s threads, baseline: %s\n' "$most" "$(futex_calls "$most" archive.baseline)"
  fi
done
rm -rf "$work/out"
