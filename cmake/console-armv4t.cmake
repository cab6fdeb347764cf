# Cross build for the console itself: fully static, ARMv4T in ARM state, soft float, for the old ARM ABI's
# kernel interface (Linux 2.4's system calls, no thread), on musl, with the toolchain and sysroot that
# tools/console.sh makes; ctest runs the programs under qemu's ARMv4T core.
# JR_CONSOLE_TOOLCHAIN names the old-ABI compiler's folder (the patched musl in its sysroot),
# JR_CONSOLE_LIBRARIES the folder of the libraries built with it (SDL, zlib, libpng, libxmp, GoogleTest under
# usr/); tools/console.sh passes both.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES JR_CONSOLE_TOOLCHAIN JR_CONSOLE_LIBRARIES)
if(NOT JR_CONSOLE_TOOLCHAIN OR NOT EXISTS "${JR_CONSOLE_TOOLCHAIN}/bin/arm-linux-musleabi-g++" OR
   NOT JR_CONSOLE_LIBRARIES OR NOT EXISTS "${JR_CONSOLE_LIBRARIES}/usr/include/SDL/SDL.h")
  message(FATAL_ERROR "JR_CONSOLE_TOOLCHAIN and JR_CONSOLE_LIBRARIES must name the folders tools/console.sh makes")
endif()
# The build files ask for this to leave out what the console build cannot have (the generators that need
# FreeType and pugixml, the tests that need X11).
set(JR_CONSOLE ON)
set(CMAKE_C_COMPILER ${JR_CONSOLE_TOOLCHAIN}/bin/arm-linux-musleabi-gcc)
set(CMAKE_CXX_COMPILER ${JR_CONSOLE_TOOLCHAIN}/bin/arm-linux-musleabi-g++)
set(CMAKE_SYSROOT ${JR_CONSOLE_TOOLCHAIN}/sysroot)
# The compiler's defaults are these already; saying them keeps a build with another musl compiler honest.
# -Wno-psabi: GCC notes that std::initializer_list is passed as GCC 7.1 passes it; nothing here mixes compilers.
set(console_flags "-march=armv4t -marm -mtune=arm920t -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${console_flags}")
set(CMAKE_CXX_FLAGS_INIT "${console_flags} -Wno-psabi")
# Static: the firmware brings no C library, no libstdc++ and no SDL that this program could use.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# ti925t is an ARMv4T core, as the first models' ARM920T: an ARMv5 instruction stops it at once. The
# program's old-ABI swi makes qemu take its system calls and structures the old ABI's way. -r makes uname
# report the first models' Linux 2.4 in place of this machine's kernel.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static;-cpu;ti925t;-r;2.4.26)
set(ENV{PKG_CONFIG_LIBDIR} "${JR_CONSOLE_LIBRARIES}/usr/lib/pkgconfig:${JR_CONSOLE_LIBRARIES}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${JR_CONSOLE_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH ${JR_CONSOLE_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every library here is static: a program that links one needs its private libraries too (libpng's zlib).
set(PKG_CONFIG_ARGN --static)
