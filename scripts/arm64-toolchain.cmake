# ARM64 (aarch64) cross build with Debian's g++-aarch64-linux-gnu against the arm64 libraries that
# scripts/cross-arm64.sh unpacks into a sysroot of its own; programs built for the target (the
# tests, and the game that some tests launch) run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

if(NOT DEFINED STORMCITY_ARM64_SYSROOT)
  set(STORMCITY_ARM64_SYSROOT "$ENV{STORMCITY_ARM64_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${STORMCITY_ARM64_SYSROOT}")
  message(FATAL_ERROR "arm64 toolchain: STORMCITY_ARM64_SYSROOT ('${STORMCITY_ARM64_SYSROOT}') is not a folder; "
                      "scripts/cross-arm64.sh makes one")
endif()
# Kept in the cache so that re-runs of cmake in the build folder find it without the environment.
set(STORMCITY_ARM64_SYSROOT "${STORMCITY_ARM64_SYSROOT}" CACHE PATH "arm64 sysroot")

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${STORMCITY_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${STORMCITY_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${STORMCITY_ARM64_SYSROOT}")

# pkg-config reads the target's .pc files and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${STORMCITY_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${STORMCITY_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${STORMCITY_ARM64_SYSROOT}")
