#!/usr/bin/env bash
# Installs the Debian packages that building and testing Varkstone needs, when missing.
# As root it installs them with apt-get; otherwise it lists them and fails.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config zlib1g-dev libdeflate-dev libzstd-dev libsodium-dev libgcrypt20-dev libgtest-dev libgmock-dev libssl-dev libbenchmark-dev libncurses-dev tmux clang libclang-rt-14-dev libfreetype-dev fonts-liberation2 libxcb1-dev libxau-dev libxdmcp-dev xvfb xdotool x11-apps dpkg-dev groff-base mandoc man-db lintian)
# minisign checks the detached signatures and makes keys in the tests of signed archives.
packages+=(minisign)
# Slurm's controller, node daemon and clients, and munge, its authentication: the test of
# varkstone-recover's array job starts a single-node cluster of this machine with them.
packages+=(slurm-wlm munge)
# The 64-bit ARM stub: Debian's cross compiler, the arm64 static archives it links, and
# qemu-user to run it in the tests.
arm64_packages=(g++-aarch64-linux-gnu qemu-user-static zlib1g-dev:arm64 libdeflate-dev:arm64 libzstd-dev:arm64 libsodium-dev:arm64 libncurses-dev:arm64 libxcb1-dev:arm64
  libxau-dev:arm64 libxdmcp-dev:arm64)
packages+=("${arm64_packages[@]}")
# The Windows stub: mingw-w64 (its POSIX-threads compiler), zlib and libgcrypt built for it
# (Debian has no libsodium for Windows; this system's libgcrypt20-dev above lets the tests
# compare the two backends), and Wine to run it in the tests.
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libgcrypt-mingw-w64-dev wine64)
packages+=("${windows_packages[@]}")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == *"install ok installed"* ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "Varkstone needs these Debian packages: ${missing[*]}" >&2
  if [[ " ${missing[*]}" == *":arm64"* ]]; then
    echo "First let dpkg install arm64 packages: sudo dpkg --add-architecture arm64 && sudo apt-get update" >&2
  fi
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
# The arm64 packages install beside the host's own once dpkg knows the architecture.
if [[ " ${missing[*]}" == *":arm64"* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  dpkg --add-architecture arm64
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
