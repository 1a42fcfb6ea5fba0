#!/usr/bin/env bash
# The Debian package that scripts/package.sh made: its control fields and contents,
# then, as root, installed with dpkg, used from PATH and removed again.
# usage: package_test.sh PACKAGE.deb VERSION
set -euo pipefail
deb=${1:?usage: package_test.sh PACKAGE.deb VERSION} version=${2:?}
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ $(basename "$deb") == "varkstone_${version}_$(dpkg --print-architecture).deb" ]] || fail "package named $deb"

info=$(dpkg-deb --info "$deb")
for field in "Package: varkstone" "Version: $version" "Depends: .*libc6" "Description: self-decrypting"; do
  grep -q "^ $field" <<<"$info" || fail "the control file lacks '$field'"
done
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for file in ./usr/bin/varkstone-build ./usr/bin/varkstone-recover ./usr/libexec/varkstone/varkstone-stub \
  ./usr/share/man/man1/varkstone-recover.1.gz ./usr/share/bash-completion/completions/varkstone-recover \
  ./usr/share/man/man1/varkstone-build.1.gz ./usr/share/man/man1/varkstone-stub.1.gz \
  ./usr/share/bash-completion/completions/varkstone-build ./usr/share/doc/varkstone/copyright \
  ./usr/share/doc/varkstone/changelog.gz; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
echo "package: control fields and contents as expected"

if [[ $(id -u) -ne 0 ]]; then
  echo "package: not root, so not installed with dpkg (skipped)"
  exit 0
fi
if dpkg-query -W -f='${Status}' varkstone 2>/dev/null | grep -q "install ok installed"; then
  echo "package: varkstone is installed on this machine already; it is left alone (skipped)"
  exit 0
fi
# dpkg waits for no one: while apt or another dpkg holds its lock, try again, for two
# minutes at most.
dpkg_retrying() {
  local output tries=0
  until output=$(dpkg "$@" 2>&1); do
    [[ $output == *"lock"* && $((tries += 1)) -le 60 ]] || { echo "$output" >&2; return 1; }
    sleep 2
  done
}
scratch=$(mktemp -d)
trap 'dpkg_retrying -r varkstone || true; rm -rf "$scratch"' EXIT
dpkg_retrying -i "$deb"
[[ $(varkstone-build --version) == "varkstone-build $version" ]] || fail "varkstone-build is not on PATH"
if command -v man >/dev/null; then
  [[ $(man -w varkstone-build) == /usr/share/man/man1/varkstone-build.1.gz ]] || fail "man -w varkstone-build"
fi
cd "$scratch"
printf 'from the package\n' >note.txt
VARKSTONE_PASSWORD=packaged varkstone-build -o note.run note.txt
VARKSTONE_PASSWORD=packaged ./note.run --target out --quiet
cmp note.txt out/note.txt || fail "the archive made from PATH did not extract its file"
dpkg_retrying -r varkstone
! dpkg-query -W -f='${Status}' varkstone 2>/dev/null | grep -q "install ok installed" || fail "still installed"
for file in /usr/bin/varkstone-build /usr/libexec/varkstone /usr/share/man/man1/varkstone-build.1.gz \
  /usr/share/doc/varkstone; do
  [[ ! -e $file ]] || fail "$file is left after dpkg -r"
done
echo "package: installed with dpkg, made an archive from PATH, read its manual page, removed cleanly"
