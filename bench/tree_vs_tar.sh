#!/usr/bin/env bash
# Many small files, side by side in one run: varkstone-build against tar -czf on the same
# tree, and the archive's --target against tar -xzf. A tree of FILES files (10,000 by
# default) of 1 KiB to 64 KiB, half of each text-like, half random, so that both
# compress it alike. The builder runs at its default (level 8, every core), then at gzip's
# own level 6 on one thread, which is what tar -czf runs; both --legacy, so that no password
# check by Argon2id is counted beside tar. The extraction's time includes
# its one flush of the file system at the end; tar's does not flush at all.
# Usage: bench/tree_vs_tar.sh BUILD_DIR [FILES]
set -euo pipefail
bin=$(cd "${1:?usage: $0 BUILD_DIR [FILES]}" && pwd)/bin
files=${2:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/tree" "$files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(18)
words = [b"alpha", b"bravo", b"charlie", b"delta", b"echo", b"foxtrot", b"golf", b"hotel"]
for i in range(count):
    directory = os.path.join(root, "d%02d" % (i % 50), "e%02d" % (i // 50 % 20))
    os.makedirs(directory, exist_ok=True)
    size = rng.randint(1024, 65536)
    text = b" ".join(rng.choice(words) for _ in range(size // 12 + 1))[: size // 2]
    with open(os.path.join(directory, "f%05d.txt" % i), "wb") as out:
        out.write(text + os.urandom(size - len(text)))
PY

# Each step starts with nothing left to write back, so that none pays for the one before
# (the extraction's flush at its end would otherwise write the tree made above too).
seconds() { local start end; sync; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
export VARKSTONE_PASSWORD=bench
cd "$work"
build=$(seconds "$bin/varkstone-build" --quiet --legacy -o tree.run tree)
build6=$(seconds "$bin/varkstone-build" --quiet --legacy --level 6 --threads 1 -o tree6.run tree)
tarc=$(seconds tar -czf tree.tar.gz tree)
mkdir out-v out-t
extract=$(seconds ./tree.run --target out-v --quiet)
tarx=$(seconds tar -xzf tree.tar.gz -C out-t)
diff -r tree out-v/tree >/dev/null || { echo "the extracted tree differs" >&2; exit 1; }
size=$(du -sb tree | cut -f1)
printf '%d files, %d bytes\n' "$files" "$size"
printf '%-28s %9s %9s %7s\n' "" varkstone tar ratio
printf '%-28s %8.2fs %8.2fs %6.2fx\n' "make (build vs tar -czf)" "$build" "$tarc" "$(echo "$build / $tarc" | bc -l)"
printf '%-28s %8.2fs %8.2fs %6.2fx\n' "make, level 6, one thread" "$build6" "$tarc" "$(echo "$build6 / $tarc" | bc -l)"
printf '%-28s %8.2fs %8.2fs %6.2fx\n' "extract (--target vs -xzf)" "$extract" "$tarx" "$(echo "$extract / $tarx" | bc -l)"
printf '%-28s %9d %9d\n' "archive bytes" "$(stat -c %s tree.run)" "$(stat -c %s tree.tar.gz)"
