#!/usr/bin/env bash
# Extraction of a strong archive beside a legacy one holding the same content: --check and
# --target, end to end, compressed and stored, on one thread and on every core
# (VARKSTONE_THREADS), medians of $VARKSTONE_BENCH_RUNS (3) runs; and the Argon2id cost
# alone, as the --check of an archive of one byte at the builder's default limits and
# at --kdf-memory 1024.
#   bench/strong_vs_legacy.sh BUILD_DIR [SIZE_MIB]   (default 256)
# The content is text (the system's manual pages and docs, uncompressed), cut to SIZE_MIB;
# the work goes in BUILD_DIR/bench-strong.
set -euo pipefail
build=$(cd "$1" && pwd)
size_mib=${2:-256}
runs=${VARKSTONE_BENCH_RUNS:-3}
work=$build/bench-strong
mkdir -p "$work"
cores=$(nproc)
printf 'secret\n' >"$work/password"

content=$work/content
if [ ! -f "$content" ] || [ "$(stat -c %s "$content")" -ne $((size_mib << 20)) ]; then
  : >"$content"
  while [ "$(stat -c %s "$content")" -lt $((size_mib << 20)) ]; do
    { find /usr/share/man /usr/share/doc -type f -name '*.gz' -print0 2>/dev/null | sort -z |
      xargs -0 zcat -f 2>/dev/null || true; } | head -c $((size_mib << 20)) >>"$content" || true
  done
  truncate -s $((size_mib << 20)) "$content"
fi
printf 'x' >"$work/one-byte"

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
build_archive() { "$build/bin/varkstone-build" --password-file "$work/password" --no-run-command -o "$@" 2>/dev/null; }
check_on() { VARKSTONE_THREADS=$2 "$1" --check --password-file "$work/password" >/dev/null; }
target_on() {
  rm -rf "$work/out"
  VARKSTONE_THREADS=$2 "$1" --target "$work/out" --password-file "$work/password" --yes --noexec --quiet
}

# The password check alone: a strong archive of one byte less a legacy one (both start the
# same stub), taken from each strong figure below to show the content's own time.
build_archive "$work/tiny-legacy" --legacy "$work/one-byte"
build_archive "$work/tiny-strong" --strong "$work/one-byte"
build_archive "$work/tiny-strong-1g" --strong --kdf-memory 1024 "$work/one-byte"
tiny_legacy=$(median check_on "$work/tiny-legacy" 1)
tiny_strong=$(median check_on "$work/tiny-strong" 1)
kdf=$(echo "$tiny_strong - $tiny_legacy" | bc -l)

printf '%s MiB of text, %s cores, median of %s runs (seconds; MiB/s of content)\n' "$size_mib" "$cores" "$runs"
printf 'strong (content): the strong time less its password check (%.3f s)\n' "$kdf"
for layout in compressed stored; do
  options=()
  [ "$layout" = stored ] && options=(--no-compress)
  build_archive "$work/legacy" --legacy "${options[@]}" "$content"
  build_archive "$work/strong" --strong "${options[@]}" "$content"
  for threads in 1 "$cores"; do
    for mode in check target; do
      legacy=$(median "${mode}_on" "$work/legacy" "$threads")
      strong=$(median "${mode}_on" "$work/strong" "$threads")
      net=$(echo "$strong - $kdf" | bc -l)
      printf '%-11s --%-7s %2s thread(s): legacy %6.2f s (%6.0f MiB/s)  strong %6.2f s  strong (content) %6.2f s (%6.0f MiB/s)\n' \
        "$layout" "$mode" "$threads" "$legacy" "$(echo "$size_mib / $legacy" | bc -l)" "$strong" "$net" \
        "$(echo "$size_mib / $net" | bc -l)"
    done
  done
done
rm -rf "$work/out"

printf 'password check (--check of one byte): legacy %.3f s, strong m=64 MiB t=2 %.3f s, m=1024 MiB t=2 %.3f s\n' \
  "$tiny_legacy" "$tiny_strong" "$(median check_on "$work/tiny-strong-1g" 1)"
