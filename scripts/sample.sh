#!/usr/bin/env bash
# The main job on the bundled sample: build the tools, make the sample archive from
# sample/welcome.txt (strong, as every new archive is unless --legacy asks otherwise),
# list it and check it from its own command line, then extract it through its dialogs
# into build-release/sample/out, a headless script playing the person, and show the file
# that came out; then open it in a window or in this terminal for you.
# The programs alone are built in build-release/, beside the tests' build/, so the two
# commands never reconfigure each other's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARKSTONE_BUILD_DIR:-$root/build-release}

bash "$root/scripts/setup.sh"
VARKSTONE_PRESET=release bash "$root/scripts/build.sh"

sample="$build/sample"
archive="$sample/welcome.exe"
out="$sample/out"
password=$(head -n 1 "$root/sample/password.txt" | tr -d '\r')
mkdir -p "$sample"

# Without --command the archive starts nothing after extracting: a text is no program.
"$build/bin/varkstone-build" --password-file "$root/sample/password.txt" -o "$archive" "$root/sample/welcome.txt"
echo "Built $archive (password: $password)"
echo "\$ welcome.exe --list"
"$archive" --list
echo "\$ welcome.exe --check"
"$archive" --check --password-file "$root/sample/password.txt"

# The person's part: a destination that does not exist yet (created on request),
# Start, the password, and OK on the final message; a completed extraction exits 0.
rm -rf "${out:?}"
script="$sample/extract.script"
cat >"$script" <<EOF
wait dialog 101
type 20 $out
click 1
wait message 2
answer yes
wait dialog 102
type 20 $password
click 1
expect text 41 Decrypting welcome.txt...
wait message 12
answer ok
EOF
echo "\$ VARKSTONE_SCRIPT=$script welcome.exe"
status=0
VARKSTONE_SCRIPT="$script" "$archive" || status=$?
if [[ $status -ne 0 ]]; then
  echo "The extraction did not end with the success message (exit code $status)." >&2
  exit 1
fi
cmp -s "$root/sample/welcome.txt" "$out/welcome.txt" || { echo "$out/welcome.txt differs from the original" >&2; exit 1; }
echo "Extracted $out/welcome.txt:"
cat "$out/welcome.txt"

# Then the archive opens for a person to use: in a window on the desktop when a display
# is there, else in this terminal if we run in one (its exit code: 0 once the file is
# extracted, 125 when cancelled).
if [[ -n "${DISPLAY:-}" ]]; then
  echo
  echo "Opening $archive in a window; the password is $password."
  (cd "$sample" && "$archive") || true
elif [[ -t 0 && -t 1 ]]; then
  echo
  echo "Opening $archive in this terminal; the password is $password."
  (cd "$sample" && VARKSTONE_DRIVER=terminal "$archive") || true
fi
