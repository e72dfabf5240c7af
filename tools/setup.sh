#!/usr/bin/env bash
# Installs, only where missing, every Debian package that the build, the asset
# generation, the tests and the program need. Safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libglfw3-dev libx11-dev libxtst-dev libepoxy-dev libfreetype-dev libpng-dev zlib1g-dev libtinyxml2-dev libicu-dev
  libsqlite3-dev libusb-1.0-0-dev libhpdf-dev rapidjson-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
  fonts-migmix fonts-dejavu-core librsvg2-bin
  poppler-utils qpdf
  e2fsprogs mount strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
