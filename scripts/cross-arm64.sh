#!/usr/bin/env bash
# Cross-builds the game and its tests for ARM64 (aarch64) and runs the tests under qemu-user.
#
#   scripts/cross-arm64.sh [ctest arguments...]     e.g. scripts/cross-arm64.sh -R Traffic
#
# The compiler (g++-aarch64-linux-gnu) and the emulator (qemu-user-static) are host tools and are
# installed on the machine like the rest of scripts/setup.sh. The arm64 libraries the game links
# against are not: they are downloaded with apt under a configuration of this script's own and
# unpacked into build-arm64/sysroot; the machine's dpkg database never hears of them.
# Not run by ./test: the first run downloads about 300 packages, and the tests run 5-10 times
# slower under emulation.
#
# Environment: ARM64_JOBS (build jobs, default 4), ARM64_DIR (default build-arm64 in the tree).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${ARM64_DIR:-$root/build-arm64}
sysroot=$out/sysroot
jobs=${ARM64_JOBS:-4}

# ---- Host tools -------------------------------------------------------------------------------
HOST_PACKAGES=(g++-aarch64-linux-gnu qemu-user-static cmake ninja-build pkg-config)
missing=()
for p in "${HOST_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "Installing host tools: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ---- The arm64 sysroot ------------------------------------------------------------------------
# What the game links against (scripts/setup.sh's libraries) and what the C++ compiler needs from
# the target (libc, libstdc++).
TARGET_PACKAGES=(
  libc6-dev libstdc++-12-dev libgcc-12-dev
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev
  libbullet-dev librecast-dev libglm-dev nlohmann-json3-dev
  libcurl4-openssl-dev libsqlite3-dev libcli11-dev libstb-dev
  libgtest-dev libgmock-dev fonts-dejavu-core
)
stamp=$sysroot/.packages
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${TARGET_PACKAGES[*]}" ]; then
  apt_dir=$out/apt
  rm -rf "$sysroot" "$apt_dir/lists" "$apt_dir/sources.list.d"
  mkdir -p "$apt_dir"/{lists/partial,archives/partial,sources.list.d,preferences.d} "$sysroot"
  : >"$apt_dir/status"
  # The machine's Debian sources, read for arm64 (the other sources it may have are left out:
  # they need not carry arm64).
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -qi debian "$f" && grep -q "debian-archive-keyring\|^deb " "$f" && cp "$f" "$apt_dir/sources.list.d/"
  done
  [ -n "$(ls "$apt_dir/sources.list.d")" ] || { echo "cross-arm64: no Debian apt sources on this machine" >&2; exit 1; }
  APT=(apt-get -q
    -o APT::Architecture=arm64 -o APT::Architectures=arm64
    -o Dir::State="$apt_dir" -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::status="$apt_dir/status"
    -o Dir::Cache="$apt_dir" -o Dir::Cache::archives="$apt_dir/archives"
    -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts="$apt_dir/preferences.d"
    -o APT::Install-Recommends=false -o Debug::NoLocking=true)
  echo "== arm64 package lists"
  "${APT[@]}" update
  echo "== arm64 packages"
  "${APT[@]}" install -y --download-only "${TARGET_PACKAGES[@]}"
  for deb in "$apt_dir"/archives/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # Debian's /lib, /bin and /sbin are links into /usr; the linker scripts name /lib paths.
  for d in lib bin sbin; do
    if [ -d "$sysroot/$d" ] && [ ! -L "$sysroot/$d" ]; then
      mkdir -p "$sysroot/usr/$d"
      cp -a "$sysroot/$d/." "$sysroot/usr/$d/"
      rm -rf "${sysroot:?}/$d"
    fi
    ln -sfn "usr/$d" "$sysroot/$d"
  done
  # Links that point at an absolute path (libfoo.so -> /lib/...) would leave the sysroot.
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  done
  echo "${TARGET_PACKAGES[*]}" >"$stamp"
fi

# ---- Build and test ---------------------------------------------------------------------------
export STORMCITY_ARM64_SYSROOT=$sysroot
cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/scripts/arm64-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DSTORMCITY_BENCH=OFF >/dev/null
cmake --build "$out/build" -j "$jobs"
echo "== tests under qemu-aarch64"
cd "$out/build"
# The tests that draw need an arm64 GL driver in the sysroot and a display: they are left out.
ctest -j "$jobs" --output-on-failure -LE display "$@"
