#!/usr/bin/env bash
# The fuzz targets (clang's libFuzzer), built into build-fuzz/ (or $VARKSTONE_FUZZ_BUILD_DIR).
#
#   bash scripts/fuzz.sh run [SECONDS]   each target for SECONDS (default 60) from its seed corpus;
#                                        new inputs go to build-fuzz/corpus/, findings to build-fuzz/findings/
#   bash scripts/fuzz.sh replay          every input of the seed corpora once, as regression tests
#   bash scripts/fuzz.sh seeds           makes the seed corpora in fuzz/corpus/ anew with the builder
#                                        (needs the normal build in build/)
#
# run and replay end with one line of figures per target: inputs tried, crashes, hangs and
# leaks; the exit code is non-zero when any target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKSTONE_FUZZ_BUILD_DIR:-$root/build-fuzz}
corpus=$root/fuzz/corpus
targets=(archive config script)

build_targets() {
  cmake --preset fuzz -S "$root" -B "$build" >/dev/null
  cmake --build "$build" --parallel ${VARKSTONE_JOBS:-} --target fuzz_archive fuzz_config fuzz_script >/dev/null
}

# What libFuzzer reported: inputs tried, and the findings it left in the directory.
figures() {
  local target=$1 log=$2 findings=$3 tried crashes hangs leaks
  tried=$(grep -Eo '^(Done|stat::number_of_executed_units:) *[0-9]+' "$log" | grep -Eo '[0-9]+' | tail -1 || true)
  [[ -n "$tried" ]] || tried=$(grep -c '^Executed ' "$log" || true)
  crashes=$(find "$findings" -name 'crash-*' -o -name 'oom-*' | wc -l)
  hangs=$(find "$findings" -name 'timeout-*' | wc -l)
  leaks=$(find "$findings" -name 'leak-*' | wc -l)
  echo "fuzz $target: ${tried:-0} inputs, $crashes crashes, $hangs hangs, $leaks leaks"
  [[ $crashes -eq 0 && $hangs -eq 0 && $leaks -eq 0 ]]
}

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

run() {
  local seconds=${1:-60} failed=0 lines=()
  build_targets
  for target in "${targets[@]}"; do
    local work=$build/corpus/$target findings=$build/findings/$target log=$build/fuzz-$target.log
    mkdir -p "$work" "$findings"
    rm -f "$findings"/*
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$corpus/$target" >"$log" 2>&1 || true
    local line
    line=$(figures "$target" "$log" "$findings") || failed=1
    lines+=("$line")
  done
  printf '%s\n' "${lines[@]}"
  [[ $failed -eq 0 ]] || { echo "findings in $build/findings (logs: $build/fuzz-*.log)" >&2; return 1; }
}

replay() {
  local failed=0 lines=()
  build_targets
  for target in "${targets[@]}"; do
    local findings=$build/findings/replay-$target log=$build/replay-$target.log
    mkdir -p "$findings"
    rm -f "$findings"/*
    "$build/bin/fuzz_$target" -timeout=10 -artifact_prefix="$findings/" "$corpus/$target"/* >"$log" 2>&1 || failed=1
    local line
    line=$(figures "$target" "$log" "$findings") || failed=1
    lines+=("$line")
  done
  printf '%s\n' "${lines[@]}" | sed 's/^fuzz/replay/'
  [[ $failed -eq 0 ]] || { echo "a seed fails: see $build/replay-*.log" >&2; return 1; }
}

# --- The seed corpora ---------------------------------------------------------------

builder=$root/build/bin/varkstone-build
stub=$root/build/bin/varkstone-stub

# count bytes of a file from offset on.
bytes() { dd if="$1" iflag=skip_bytes,count_bytes skip="$2" count="$3" bs=65536 status=none; }

# The slot's offset in a program file: its marker, found as the builder finds it.
slot_offset() { LC_ALL=C grep -obUaP '\x7fVARKSTONE-RC50' "$1" | head -1 | cut -d: -f1; }

seeds() {
  [[ -x "$builder" ]] || { echo "build first: bash scripts/build.sh" >&2; return 1; }
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  rm -rf "$corpus"
  mkdir -p "$corpus/archive" "$corpus/config" "$corpus/script"
  local stub_size password=varkstone
  stub_size=$(stat -c %s "$stub")
  printf '%s\n' "$password" >"$work/password"
  : >"$work/empty"
  printf 'x' >"$work/one"
  head -c 300 "$root/sample/welcome.txt" >"$work/small"
  for i in $(seq 1 600); do echo "line $i of a text that compresses well"; done >"$work/blocks"

  # The archive target: a length byte and the password, then the archive after its stub
  # (the records only point backwards, so the entry stands without the image).
  # seed NAME KIND PATH...: the archive of kind KIND made of the paths, as seed NAME.
  seed() {
    local name=$1 kind=$2 flags=()
    shift 2
    case $kind in
      stored-encrypted) flags=(--no-compress) ;;
      compressed-plain) flags=(--no-encrypt --compress zlib) ;;
      zstd-plain) flags=(--no-encrypt --compress zstd) ;;
      stored-plain) flags=(--no-compress --no-encrypt) ;;
    esac
    [[ $kind == *plain ]] || flags+=(--legacy --password-file "$work/password")
    "$builder" "${flags[@]}" -o "$work/out.exe" "$@"
    { printf "\\x$(printf %02x ${#password})%s" "$password"; tail -c +$((stub_size + 1)) "$work/out.exe"; } \
      >"$corpus/archive/$name"
  }
  local kind content
  for kind in both stored-encrypted compressed-plain stored-plain; do
    for content in empty one small blocks; do
      [[ $content == blocks && $kind == stored* ]] && continue
      seed "$kind-$content" "$kind" --name "$content.txt" "$work/$content"
    done
  done

  # Archives of many entries, as small as a tree gets: a directory holding a file and an
  # empty directory, and a program beside it, in every combination again.
  mkdir -p "$work/tree/docs/empty"
  printf 'hello\n' >"$work/tree/docs/a.txt"
  head -c 300 "$root/sample/welcome.txt" >"$work/tree/setup.sh"
  chmod 755 "$work/tree/setup.sh"
  for kind in both stored-encrypted compressed-plain stored-plain zstd-plain; do
    seed "tree-$kind" "$kind" "$work/tree/docs" "$work/tree/setup.sh"
  done
  # Files whose names begin as the extraction's temporary files do, one of them in their
  # very form: entries like any other, which the target must not take for left-overs.
  mkdir -p "$work/look-alike"
  printf 'notes\n' >"$work/look-alike/~vk-notes.txt"
  printf 'kept\n' >"$work/look-alike/~vk0123456789ab.tmp"
  seed tree-temporary-look-alike compressed-plain "$work/look-alike"

  # The configuration target: whole slots for a few configurations, and resources alone.
  local config=0 offset
  while IFS= read -r line; do
    local args=()
    read -r -a args <<<"$line"
    "$builder" --no-encrypt "${args[@]}" -o "$work/out.exe" "$work/one"
    offset=$(slot_offset "$work/out.exe")
    config=$((config + 1))
    bytes "$work/out.exe" "$offset" 8216 >"$work/slot"
    local length
    length=$(od -An -tu4 -j20 -N4 "$work/slot" | tr -d ' ')
    bytes "$work/slot" 24 "$length" >"$corpus/config/resource-$config"
    [[ $config -le 2 ]] && cp "$work/slot" "$corpus/config/slot-$config"
  done <<'CONFIGS'
--flags 0
--title T --command c --flags 63
--default-to-temp --no-overwrite-prompt --fixed-destination --hide-contents --no-run-command --auto-start
--title Varkstone --message Hello --command setup.exe --flags 0xFFFF
CONFIGS

  # The script target: the steps of every kind.
  cat >"$corpus/script/extract" <<'SCRIPT'
wait dialog 101
type 20 C:\tmp\out
click 1
wait message 2
answer yes
wait dialog 102
type 20 varkstone
click 1
expect text 41 Decrypting welcome.txt...
wait message 12
answer ok
SCRIPT
  cat >"$corpus/script/checks" <<'SCRIPT'
# every check
wait dialog 101
expect caption Varkstone Strongbox Self-Decrypting Archive
expect disabled 1
expect not default 1
expect focused 20
expect hidden 3
expect item 60 0 setup.exe	959.5 Kb
key alt-b
key shift-tab
close
answer cancel
SCRIPT
  printf 'key enter\nkey escape\nkey home\n\n# comment\nclick 2\n' >"$corpus/script/keys"
  du -sh "$corpus"
}

case ${1:-} in
  run) run "${2:-60}" ;;
  replay) replay ;;
  seeds) seeds ;;
  *) sed -n '2,11p' "$0" >&2; exit 64 ;;
esac
