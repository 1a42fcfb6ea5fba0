#!/usr/bin/env bash
# The manual pages as the build makes them: they render without a warning, carry the
# project's version, and the compressed copies that are installed match them.
set -euo pipefail
build=${VARKSTONE_TEST_BUILD_DIR:?} version=${VARKSTONE_TEST_VERSION:?}
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v groff >/dev/null || { echo "groff is not installed" >&2; exit 77; }

for page in varkstone-build varkstone-stub varkstone-recover; do
  file=$build/man/$page.1
  [[ -f $file ]] || fail "$file was not made"
  head -n 1 "$file" | grep -qF "\"Varkstone $version\"" || fail "$page does not carry version $version"
  ! grep -q '@[A-Z_]*@' "$file" || fail "$page has a placeholder left"
  warnings=$(LC_ALL=C.UTF-8 groff -ww -z -man -t "$file" 2>&1)
  [[ -z $warnings ]] || fail "groff on $page: $warnings"
  if command -v mandoc >/dev/null; then
    warnings=$(mandoc -T lint -W warning "$file" 2>&1) || fail "mandoc on $page: $warnings"
  fi
  if [[ -f $file.gz ]]; then
    gzip -dc "$file.gz" | cmp -s - "$file" || fail "$file.gz is not $file"
  fi
done
# Every option the programs' --help names is on their page.
for program in varkstone-build varkstone-stub varkstone-recover; do
  [[ -x $build/bin/$program ]] || continue
  for option in $("$build/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$build/man/$program.1" || fail "$program.1 does not describe $option"
  done
done
