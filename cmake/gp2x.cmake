# Cross build for the console itself (GP2X family, ARM920T: ARMv4T, no FPU) with a cross toolchain and the
# sysroot of its SDK:
#   cmake -S . -B build-gp2x -DCMAKE_TOOLCHAIN_FILE=cmake/gp2x.cmake -DGP2X_PREFIX=arm-linux- \
#     -DGP2X_SYSROOT=/path/to/sdk/sysroot -DJR_TESTS=OFF -DJR_BENCH=OFF -DJR_TOOLS=OFF
# The compiler must know C++20 (GCC 10 or later). SDL 1.2 is the SDK's own, found through sdl.pc in the
# sysroot, or through its sdl-config when the SDK has no pkg-config file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(GP2X_PREFIX "arm-linux-" CACHE STRING "Prefix of the cross toolchain's programs (gcc is GP2X_PREFIXgcc)")
set(GP2X_SYSROOT "" CACHE PATH "The SDK's sysroot: the device's C library, SDL 1.2 and their headers")
set(GP2X_SDL_CONFIG "" CACHE FILEPATH "The SDK's sdl-config, when its SDL has no sdl.pc")
option(GP2X_STATIC_RUNTIME "Link libstdc++ and libgcc into the program (the device's own are far older)" ON)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GP2X_PREFIX GP2X_SYSROOT GP2X_SDL_CONFIG GP2X_STATIC_RUNTIME)

set(CMAKE_C_COMPILER ${GP2X_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${GP2X_PREFIX}g++)
if(GP2X_SYSROOT)
  set(CMAKE_SYSROOT ${GP2X_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH ${GP2X_SYSROOT})
endif()

# ARMv4T in ARM state with software floating point: what the ARM920T runs.
set(CMAKE_C_FLAGS_INIT "-march=armv4t -marm -mtune=arm920t -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -marm -mtune=arm920t -mfloat-abi=soft -Wno-psabi")
if(GP2X_STATIC_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
endif()

# pkg-config looks only inside the sysroot. An SDK that ships sdl-config alone gets an sdl.pc written from
# that script's answers, beside the build.
set(gp2x_pc_dirs "")
foreach(d usr/lib/pkgconfig usr/local/lib/pkgconfig usr/share/pkgconfig lib/pkgconfig)
  list(APPEND gp2x_pc_dirs "${GP2X_SYSROOT}/${d}")
endforeach()
if(GP2X_SDL_CONFIG)
  execute_process(COMMAND ${GP2X_SDL_CONFIG} --cflags OUTPUT_VARIABLE gp2x_sdl_cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${GP2X_SDL_CONFIG} --libs OUTPUT_VARIABLE gp2x_sdl_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${GP2X_SDL_CONFIG} --version OUTPUT_VARIABLE gp2x_sdl_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The first reading is the project's own; try_compile projects read this file again in other folders.
  if(NOT DEFINED ENV{GP2X_PC_DIR})
    set(ENV{GP2X_PC_DIR} "${CMAKE_BINARY_DIR}/gp2x-pkgconfig")
  endif()
  set(gp2x_pc_dir "$ENV{GP2X_PC_DIR}")
  file(WRITE "${gp2x_pc_dir}/sdl.pc" "Name: sdl\nDescription: SDL 1.2 of the SDK\nVersion: ${gp2x_sdl_version}\n"
       "Cflags: ${gp2x_sdl_cflags}\nLibs: ${gp2x_sdl_libs}\n")
  list(PREPEND gp2x_pc_dirs "${gp2x_pc_dir}")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
else()
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${GP2X_SYSROOT}")
endif()
string(REPLACE ";" ":" gp2x_pc_path "${gp2x_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${gp2x_pc_path}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
