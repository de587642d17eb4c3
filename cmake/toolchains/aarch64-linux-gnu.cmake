# Cross-compiles for 64-bit ARM Linux with Debian's cross compiler. Libraries, headers and
# pkg-config files come from Debian's multiarch :arm64 packages, which live beside the build
# machine's own (/usr/lib/aarch64-linux-gnu). Built programs run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# pkg-config reads the target's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Built programs run on Debian's arm64 C library where it is installed (libc6:arm64, as the
# product's cross build installs it), as on an arm64 machine. The cross compiler's own loader in
# /usr/aarch64-linux-gnu must not be used then: it would load that libc.so.6, a later build than
# its own, through the shared loader cache, and the mismatched pair never returns from the first
# pthread_create. Without the arm64 C library (the engine suite's machine) the cross compiler's
# matched loader and runtimes serve.
if(EXISTS /lib/ld-linux-aarch64.so.1)
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
else()
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
endif()
