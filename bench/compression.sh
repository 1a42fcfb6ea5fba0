#!/usr/bin/env bash
# The compressions side by side: varkstone-build with zlib (level 8, the default before
# zstd), with zstd at its default and its highest level, beside 7z a -mx=9, pigz and
# zstd's own program, on the same two inputs; then the archives' --check, on one thread
# (the speed per core) and on every core, beside the others' decompression.
#
#   text   256 MiB of text (the system's manual pages and docs, uncompressed), as one file
#   mixed  10,000 files of 1 KiB to 64 KiB, half text-like, half random (bench/tree_vs_tar.sh's)
#
# Every archive is a tree without encryption (the file in a directory), so that what is
# timed is the compression and the reading alone. Each round runs every command once, in
# turn, so that the machine's load falls on all alike; the figures are medians of RUNS
# rounds (3). The load average before and after is printed: other work on the machine
# slows every side.
# Usage: bench/compression.sh BUILD_DIR [RUNS] [text|mixed]...
set -euo pipefail
bin=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [text|mixed]...}" && pwd)/bin
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
inputs=("$@")
[ ${#inputs[@]} -gt 0 ] || inputs=(text mixed)
for tool in 7z pigz zstd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install p7zip-full pigz zstd)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)
stub_size=$(stat -c %s "$bin/varkstone-stub")

make_text() {
  mkdir -p "$work/text"
  local content=$work/text/content.txt
  : >"$content"
  while [ "$(stat -c %s "$content")" -lt $((256 << 20)) ]; do
    { find /usr/share/man /usr/share/doc -type f -name '*.gz' -print0 2>/dev/null | sort -z |
      xargs -0 zcat -f 2>/dev/null || true; } | head -c $((256 << 20)) >>"$content" || true
  done
  truncate -s $((256 << 20)) "$content"
}

make_mixed() {
  python3 - "$work/mixed" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(18)
words = [b"alpha", b"bravo", b"charlie", b"delta", b"echo", b"foxtrot", b"golf", b"hotel"]
for i in range(10000):
    directory = os.path.join(root, "d%02d" % (i % 50), "e%02d" % (i // 50 % 20))
    os.makedirs(directory, exist_ok=True)
    size = rng.randint(1024, 65536)
    text = b" ".join(rng.choice(words) for _ in range(size // 12 + 1))[: size // 2]
    content = text + os.urandom(size - len(text))
    with open(os.path.join(directory, "f%05d.txt" % i), "wb") as out:
        out.write(content)
PY
}

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Each named command of the list once per round, in turn; prints "name median" lines.
rounds() {
  local -n names=$1 commands=$2
  local i j
  declare -A times=()
  for ((i = 0; i < runs; i++)); do
    for j in "${!names[@]}"; do
      times[$j]+="$(seconds sh -c "${commands[$j]}") "
    done
  done
  for j in "${!names[@]}"; do echo "${names[$j]} $(printf '%s\n' ${times[$j]} | median)"; done
}

size_of() { stat -c %s "$1"; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $cores cores; $(date -u +%Y-%m-%d)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs rounds"
for input in "${inputs[@]}"; do
  "make_$input"
  src=$work/$input
  total=$(du -sb "$src" | cut -f1)
  tar_of="tar -C $work -cf - $input"
  build_names=("varkstone zlib 8" "varkstone zstd 9 (default)" "varkstone zstd 19" "7z a -mx=9" "pigz -9" "zstd -19 -T0")
  build_commands=(
    "$bin/varkstone-build --quiet --no-encrypt --compress zlib --level 8 -o $work/zlib8.run $src"
    "$bin/varkstone-build --quiet --no-encrypt -o $work/zstd9.run $src"
    "$bin/varkstone-build --quiet --no-encrypt --level 19 -o $work/zstd19.run $src"
    "rm -f $work/a.7z && 7z a -mx=9 -bd -bso0 $work/a.7z $src"
    "$tar_of | pigz -9 >$work/a.tar.gz"
    "$tar_of | zstd -q -19 -T0 -o $work/a.tar.zst -f"
  )
  echo
  echo "$input: $total bytes"
  printf '%-30s %12s %9s\n' "making" "bytes" "seconds"
  files=("$work/zlib8.run" "$work/zstd9.run" "$work/zstd19.run" "$work/a.7z" "$work/a.tar.gz" "$work/a.tar.zst")
  i=0
  while read -r line; do
    name=${line% *}
    made=$(size_of "${files[$i]}")
    [ $i -lt 3 ] && made=$((made - stub_size))
    printf '%-30s %12d %9.2f\n' "$name" "$made" "${line##* }"
    i=$((i + 1))
  done < <(rounds build_names build_commands)

  read_names=("varkstone zlib 8, 1 thread" "varkstone zstd 9, 1 thread" "varkstone zstd 19, 1 thread"
    "varkstone zlib 8, every core" "varkstone zstd 9, every core" "varkstone zstd 19, every core"
    "7z t" "pigz -d" "zstd -d")
  read_commands=(
    "VARKSTONE_THREADS=1 $work/zlib8.run --check --quiet"
    "VARKSTONE_THREADS=1 $work/zstd9.run --check --quiet"
    "VARKSTONE_THREADS=1 $work/zstd19.run --check --quiet"
    "$work/zlib8.run --check --quiet"
    "$work/zstd9.run --check --quiet"
    "$work/zstd19.run --check --quiet"
    "7z t -bd -bso0 $work/a.7z"
    "pigz -d -c $work/a.tar.gz"
    "zstd -q -d -c $work/a.tar.zst"
  )
  printf '%-30s %12s %9s\n' "reading" "MiB/s" "seconds"
  while read -r line; do
    printf '%-30s %12.0f %9.3f\n' "${line% *}" "$(echo "$total / 1048576 / ${line##* }" | bc -l)" "${line##* }"
  done < <(rounds read_names read_commands)
  rm -rf "$src" "$work"/*.run "$work"/a.*
done
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
