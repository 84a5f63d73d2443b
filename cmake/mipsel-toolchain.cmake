# Cross build for the receiver's processor: 32-bit little-endian MIPS, with
# Debian's cross compiler (g++-mipsel-linux-gnu) and its C library under
# /usr/mipsel-linux-gnu.
#
# The target's libraries (Mini-XML, GoogleTest, libpng, cpp-httplib, the
# headers of nlohmann-json and what they pull in) come from Debian's mipsel
# packages unpacked into a private folder, the sysroot below, instead of being installed with dpkg: Debian only
# lets a mipsel library sit beside the host's copy when both have exactly the
# same version, and the mipsel archive often lags behind the host's security
# updates. tools/mips-test fills that folder.
#
#   cmake -S . -B build-mips -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-toolchain.cmake
#
# The sysroot is <source>/build-mips-sysroot unless NOVTI_MIPSEL_SYSROOT names
# another folder in the environment.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

if(DEFINED ENV{NOVTI_MIPSEL_SYSROOT})
  set(NOVTI_MIPSEL_SYSROOT "$ENV{NOVTI_MIPSEL_SYSROOT}")
else()
  get_filename_component(NOVTI_MIPSEL_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-mips-sysroot" ABSOLUTE)
endif()
set(_libdirs "${NOVTI_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu" "${NOVTI_MIPSEL_SYSROOT}/lib/mipsel-linux-gnu")

# Headers and libraries of the unpacked packages; rpath-link lets the linker
# follow the libraries' own dependencies (libpng needs libz, ...).
set(_inc "-isystem ${NOVTI_MIPSEL_SYSROOT}/usr/include -isystem ${NOVTI_MIPSEL_SYSROOT}/usr/include/mipsel-linux-gnu")
set(CMAKE_C_FLAGS_INIT "${_inc}")
set(CMAKE_CXX_FLAGS_INIT "${_inc}")
set(_link "")
foreach(_d IN LISTS _libdirs)
  string(APPEND _link " -L${_d} -Wl,-rpath-link,${_d}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_link}")

# 32-bit MIPS has no 64-bit atomic instructions: std::atomic of 64 bits
# calls into libatomic.
set(CMAKE_C_STANDARD_LIBRARIES "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES "-latomic")

# find_* look in the sysroot and the cross C library only; programs (the
# host's pkg-config, qemu) come from the host.
set(CMAKE_FIND_ROOT_PATH "${NOVTI_MIPSEL_SYSROOT}" /usr/mipsel-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the target's .pc files and prefixes their paths with the
# sysroot.
set(ENV{PKG_CONFIG_LIBDIR} "${NOVTI_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pkgconfig:${NOVTI_MIPSEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${NOVTI_MIPSEL_SYSROOT}")

# Test binaries run under qemu-user (test discovery and ctest alike).
string(REPLACE ";" ":" _ldpath "${_libdirs}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L /usr/mipsel-linux-gnu -E LD_LIBRARY_PATH=${_ldpath})
