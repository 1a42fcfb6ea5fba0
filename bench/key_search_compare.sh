#!/usr/bin/env bash
# Two builds of varkstone-keysearch side by side: runs them in turn (A B A B ...) so that
# whatever else loads the machine falls on both alike, and prints, per line of their
# report (one core per engine, every core), the median keys per second of each and B / A,
# with the load average before the runs and after.
#   bench/key_search_compare.sh BEFORE_BINARY AFTER_BINARY [RUNS]   (default 5)
set -euo pipefail
before=$1
after=$2
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < runs; i++)); do
  "$before" >"$work/a$i"
  "$after" >"$work/b$i"
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

# "  NAME   RATE M keys/s ..." for the engines, "every core (...): RATE M keys/s, PER M keys/s per core".
rates() {
  sed -n -e 's/^  \(.*[^ ]\) \+\([0-9.]\+\) M keys\/s.*/\1\t\2/p' \
    -e 's/^every core ([^)]*): .*, \([0-9.]\+\) M keys\/s per core/every core, per core\t\1/p' "$1"
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%-24s %12s %12s %8s\n' "M keys/s (median of $runs)" before after after/before
rates "$work/a0" | cut -f1 | while IFS= read -r name; do
  a=$(for ((i = 0; i < runs; i++)); do rates "$work/a$i"; done | awk -F'\t' -v n="$name" '$1 == n {print $2}' | median)
  b=$(for ((i = 0; i < runs; i++)); do rates "$work/b$i"; done | awk -F'\t' -v n="$name" '$1 == n {print $2}' | median)
  printf '%-24s %12.2f %12.2f %8.2f\n' "$name" "$a" "$b" "$(echo "$b / $a" | bc -l)"
done
