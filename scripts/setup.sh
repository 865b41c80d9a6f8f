#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test, if any is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev
  libbullet-dev librecast-dev libglm-dev nlohmann-json3-dev
  libcurl4-openssl-dev libsqlite3-dev libcli11-dev libstb-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev libassimp-dev clang libclang-rt-14-dev
  fonts-dejavu-core espeak-ng sox xvfb xauth libgl1-mesa-dri
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
