#!/usr/bin/env bash
# Installs what Quorbell needs to build and test, from Debian's packages.
# Idempotent: packages already present are left as they are.
set -euo pipefail

packages=(
  cmake g++ make ninja-build python3
  googletest libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev zlib1g-dev
  mingw-w64 libz-mingw-w64-dev
  wine wine64 wine32:i386 qemu-user qemu-user-static xvfb xdotool x11-apps imagemagick
  icoutils xz-utils
  osslsigncode openssl
  clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # The product is a 32-bit program: its tests run under 32-bit Wine.
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
