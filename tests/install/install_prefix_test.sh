#!/usr/bin/env bash
# cmake --install into a temporary prefix, that prefix moved elsewhere, and its builder
# (with the build tree out of reach) makes an archive that extracts; DESTDIR staging.
set -euo pipefail
build=${VARKSTONE_TEST_BUILD_DIR:?} version=${VARKSTONE_TEST_VERSION:?} stubdir=${VARKSTONE_TEST_STUBDIR:?}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for file in bin/varkstone-build "$stubdir/varkstone-stub" share/man/man1/varkstone-build.1.gz \
  share/man/man1/varkstone-stub.1.gz share/bash-completion/completions/varkstone-build \
  share/bash-completion/completions/varkstone-stub share/doc/varkstone/copyright \
  share/doc/varkstone/dialog_font_licence.txt share/doc/varkstone/README.md; do
  [[ -e $scratch/prefix/$file ]] || fail "the install has no $file"
done
if [[ -x $build/bin/varkstone-recover ]]; then
  for file in bin/varkstone-recover share/man/man1/varkstone-recover.1.gz share/bash-completion/completions/varkstone-recover; do
    [[ -e $scratch/prefix/$file ]] || fail "the install has no $file"
  done
  [[ $("$scratch/prefix/bin/varkstone-recover" --version) == "varkstone-recover $version" ]] || fail "recover --version"
fi
[[ -x $scratch/prefix/$stubdir/varkstone-stub ]] || fail "the installed stub is not executable"
grep -q "SIL OPEN FONT LICENSE Version 1.1" "$scratch/prefix/share/doc/varkstone/copyright" ||
  fail "the copyright file lacks the font's licence"

# A prefix works wherever it is put: the builder finds its stub from its own place.
mv "$scratch/prefix" "$scratch/moved"
moved=$scratch/moved
printf 'the content of the file\n' >"$scratch/content.txt"
printf 'hunter2\n' >"$scratch/password"
# As root, the build and source trees are hidden under empty directories in a mount
# namespace of its own, so nothing of them can be reached; otherwise the environment
# names neither.
run_outside() {
  if [[ $(id -u) -eq 0 ]] && command -v unshare >/dev/null && unshare --mount true 2>/dev/null; then
    unshare --mount bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && shift 2 && exec "$@"' \
      hide "$build" "${VARKSTONE_TEST_SOURCE_DIR:?}" env -i PATH=/usr/bin:/bin HOME="$scratch" "$@"
  else
    env -i PATH=/usr/bin:/bin HOME="$scratch" "$@"
  fi
}
cd "$scratch"
[[ $(run_outside "$moved/bin/varkstone-build" --version) == "varkstone-build $version" ]] || fail "builder --version"
[[ $(run_outside "$moved/$stubdir/varkstone-stub" --version) == "varkstone-stub $version" ]] || fail "stub --version"
run_outside "$moved/bin/varkstone-build" --password-file "$scratch/password" -o "$scratch/archive.run" \
  "$scratch/content.txt" || fail "the installed builder made no archive"
[[ -x $scratch/archive.run ]] || fail "the archive is not executable"
"$scratch/archive.run" --target "$scratch/out" --password-file "$scratch/password" --quiet || fail "extraction"
cmp "$scratch/content.txt" "$scratch/out/content.txt" || fail "the extracted file differs"

# Without the installed stub, the builder says where it looked: beside itself, in the
# moved prefix, never in the build tree.
rm "$moved/$stubdir/varkstone-stub"
if message=$(run_outside "$moved/bin/varkstone-build" --password-file "$scratch/password" -o "$scratch/none.run" \
  "$scratch/content.txt" 2>&1); then
  fail "a builder without its stub made an archive"
fi
[[ $message == *"$moved/bin/varkstone-stub"* ]] || fail "unexpected message: $message"
[[ ! -e $scratch/none.run ]] || fail "a failed build left its output"

# DESTDIR staging puts the whole prefix under the staging directory.
DESTDIR=$scratch/stage cmake --install "$build" --prefix /usr >/dev/null
[[ -x $scratch/stage/usr/bin/varkstone-build && -x $scratch/stage/usr/$stubdir/varkstone-stub ]] ||
  fail "DESTDIR staging"
