#!/usr/bin/env bash
# The bash completion loads without errors, registers its commands, and completes
# options, their values and file arguments as bash would ask it to.
set -euo pipefail
script=${VARKSTONE_TEST_SOURCE_DIR:?}/scripts/completion/varkstone.bash
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/outdir"
: >"$scratch/pass.txt"

bash -n "$script" || fail "the script does not parse"
loaded=$(bash -c 'source "$1" 2>&1; complete -p varkstone-build varkstone-recover varkstone-stub' _ "$script")
[[ $loaded == *"-F _varkstone_build varkstone-build"* && $loaded == *"-F _varkstone_archive varkstone-stub"* ]] ||
  fail "not registered: $loaded"

# complete FUNCTION WORD...: what the completion offers for the last word, one a line.
complete_words() {
  (cd "$scratch" && bash -c 'source "$1"; function=$2; shift 2; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    "$function"; printf "%s\n" "${COMPREPLY[@]}"' _ "$script" "$@") | sort | paste -sd ' '
}
expect() {
  local wanted=$1
  shift
  local got
  got=$(complete_words "$@")
  [[ $got == "$wanted" ]] || fail "completing '$*': got '$got', wanted '$wanted'"
}
expect "--password-file" _varkstone_build varkstone-build --pass
expect "--no-compress --no-encrypt --no-key-password --no-overwrite-prompt --no-run-command" _varkstone_build varkstone-build --no-
expect "--sign" _varkstone_build varkstone-build --si
expect "--require-encryption --require-signature" _varkstone_archive ./archive.run --req
expect "pass.txt" _varkstone_build varkstone-build -o pa
expect "0 1 10 11 12 13 14 15 16 17 18 19 2 3 4 5 6 7 8 9" _varkstone_build varkstone-build --level ""
expect "zlib zstd" _varkstone_build varkstone-build --compress ""
expect "--compress" _varkstone_build varkstone-build --comp
expect "" _varkstone_build varkstone-build --title ""
expect "--threads" _varkstone_build varkstone-build --thr
expect "--legacy --level" _varkstone_build varkstone-build --le
expect "--threads" _varkstone_recover varkstone-recover archive.run --thr
expect "avx2 avx512" _varkstone_recover varkstone-recover --engine av
expect "--keep --key --key-file" _varkstone_archive ./archive.run --k
expect "--installer" _varkstone_build varkstone-build --ins
expect "" _varkstone_build varkstone-build --installer ""
expect "outdir" _varkstone_archive ./archive.run --target ou
expect "outdir" _varkstone_archive ./archive.run --target = ou
expect "pass.txt" _varkstone_archive ./archive.run --check --password-file pa
# An archive registered under its name, as the script's opening comment says.
registered=$(bash -c 'source "$1"; complete -F _varkstone_archive report.run; complete -p report.run' _ "$script")
[[ $registered == "complete -F _varkstone_archive report.run" ]] || fail "registering an archive: $registered"
