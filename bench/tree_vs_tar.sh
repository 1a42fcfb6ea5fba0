#!/usr/bin/env bash
# Many small files, side by side: varkstone-build against tar -czf on the same tree, the
# archive's --target against tar -xzf and tar -I pigz -xf, its --check against reading the
# whole content out of the tarball (tar -xzOf) and its --list against tar -tzf, for two
# trees and both encryptions.
#
#   tiny   50,000 files of 2 to 6 bytes in 1,000 directories (the cost per file alone)
#   mixed  10,000 files of 1 KiB to 64 KiB, half of each text-like, half random, so that
#          both sides compress it alike (the cost per byte joins in)
#
# The builder runs at its default (level 8, every core), legacy and --strong; tar -czf
# runs gzip's level 6 on one thread. Making is timed by farm-bench (the two commands in
# turn, medians of RUNS) when it is on PATH, else by the loop below. Extraction is timed
# by that loop: each step starts after a sync, so that none pays for writing back what
# the one before left, and its time includes the archive's one flush of the file system
# at the end, which tar does not do; every run extracts into a new directory.
# Usage: bench/tree_vs_tar.sh BUILD_DIR [RUNS] [tiny|mixed]...
set -euo pipefail
bin=$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [tiny|mixed]...}" && pwd)/bin
runs=${2:-5}
shift $(($# < 2 ? $# : 2))
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(tiny mixed)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
  python3 - "$work/$1" "$1" <<'PY'
import os, random, sys
root, kind = sys.argv[1], sys.argv[2]
rng = random.Random(18)
words = [b"alpha", b"bravo", b"charlie", b"delta", b"echo", b"foxtrot", b"golf", b"hotel"]
count = 50000 if kind == "tiny" else 10000
for i in range(count):
    directory = os.path.join(root, "d%02d" % (i % 50), "e%02d" % (i // 50 % 20))
    os.makedirs(directory, exist_ok=True)
    if kind == "tiny":
        content = bytes(rng.randrange(97, 123) for _ in range(rng.randint(2, 6)))
    else:
        size = rng.randint(1024, 65536)
        text = b" ".join(rng.choice(words) for _ in range(size // 12 + 1))[: size // 2]
        content = text + os.urandom(size - len(text))
    with open(os.path.join(directory, "f%05d.txt" % i), "wb") as out:
        out.write(content)
PY
}

seconds() { local start end; sync; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Median wall seconds of A and of B, "A B", run in turn.
side_by_side() {
  local a=$1 b=$2
  if command -v farm-bench >/dev/null; then
    farm-bench -n "$runs" --timeout 900 --vs "$b" -- sh -c "$a" >"$work/farm.txt" 2>&1
    awk '/^A wall s/ { a = $5 } /^B wall s/ { b = $5 } END { print a, b }' "$work/farm.txt"
    return
  fi
  local i ta=() tb=()
  for ((i = 0; i < runs; i++)); do
    ta+=("$(seconds sh -c "$a")")
    tb+=("$(seconds sh -c "$b")")
  done
  echo "$(printf '%s\n' "${ta[@]}" | median) $(printf '%s\n' "${tb[@]}" | median)"
}

export VARKSTONE_PASSWORD=bench
cd "$work"
printf '%-34s %9s %9s %7s\n' "(medians of $runs)" varkstone tar ratio
row() { printf '%-34s %8.2fs %8.2fs %6.2fx\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"; }
for tree in "${trees[@]}"; do
  make_tree "$tree"
  files=$(find "$tree" -type f | wc -l)
  printf '%s: %d files, %d bytes\n' "$tree" "$files" "$(du -sb "$tree" | cut -f1)"
  tar -czf "$tree.tar.gz" "$tree"
  for kind in legacy strong; do
    flag=$([ "$kind" = strong ] && echo --strong || echo --legacy)
    read -r made tarc < <(side_by_side "$bin/varkstone-build --quiet $flag -o $tree-$kind.run $tree" \
                                       "tar -czf $tree.tar.gz $tree")
    row "  $kind: make (every core)" "$made" "$tarc"
    # Extraction: sync before each step, a new directory for each run.
    mkdir -p "x-$kind" "x-tar" "x-pigz"
    ta=() tb=() tc=()
    for ((i = 0; i < runs; i++)); do
      mkdir "x-$kind/$i" "x-tar/$i" "x-pigz/$i"
      ta+=("$(seconds "./$tree-$kind.run" --target "x-$kind/$i" --quiet)")
      tb+=("$(seconds tar -xzf "$tree.tar.gz" -C "x-tar/$i")")
      tc+=("$(seconds tar -I pigz -xf "$tree.tar.gz" -C "x-pigz/$i")")
    done
    diff -r "$tree" "x-$kind/0/$tree" >/dev/null || { echo "the extracted tree differs" >&2; exit 1; }
    extracted=$(printf '%s\n' "${ta[@]}" | median)
    row "  $kind: extract (--target, -xzf)" "$extracted" "$(printf '%s\n' "${tb[@]}" | median)"
    row "  $kind: extract (-I pigz -xf)" "$extracted" "$(printf '%s\n' "${tc[@]}" | median)"
    read -r checked tarred < <(side_by_side "./$tree-$kind.run --check --quiet" "tar -xzOf $tree.tar.gz >/dev/null")
    row "  $kind: --check (-xzOf)" "$checked" "$tarred"
    read -r listed tarred < <(side_by_side "./$tree-$kind.run --list >/dev/null" "tar -tzf $tree.tar.gz >/dev/null")
    row "  $kind: --list (-tzf)" "$listed" "$tarred"
    printf '  %-32s %9d %9d\n' "$kind: archive bytes" "$(stat -c %s "$tree-$kind.run")" "$(stat -c %s "$tree.tar.gz")"
    rm -rf "x-$kind" "x-tar" "x-pigz"
  done
  rm -rf "$tree"
done
