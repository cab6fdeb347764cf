# Cross build for 32-bit ARM (armel: soft float, unsigned char, 32-bit long); ctest runs the programs under qemu.
# JR_ARM_SYSROOT names a folder holding the armel SDL, libxmp and GoogleTest unpacked from Debian's .debs
# (tools/arm-test.sh makes it); the C library and libstdc++ come from the cross compiler's own folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static;-L;/usr/arm-linux-gnueabi)
# Under qemu on a 64-bit host, ext4 hands the 32-bit program 64-bit directory cookies, which a 32-bit off_t
# readdir rejects (EOVERFLOW, an empty listing); 64-bit file offsets take them, and cost the device nothing.
# -Wno-psabi: GCC notes that std::initializer_list is passed as GCC 7.1 passes it; nothing here mixes compilers.
# -march=armv4t -marm: the console's ARM920T has no ARMv5 instruction (blx, clz, ldrd/strd, pld, the DSP
# multiplies); Debian's armel default is ARMv5TE. Debian's own armel libraries stay ARMv5TE, which qemu runs.
set(CMAKE_C_FLAGS_INIT "-march=armv4t -marm -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -marm -D_FILE_OFFSET_BITS=64 -Wno-psabi")
# JR_ARM_UBSAN: UndefinedBehaviorSanitizer on ARM (AddressSanitizer's 32-bit layout expects memory to end at
# 3 GiB, but qemu puts the stack near 4 GiB). Its run-time needs 64-bit atomics, which ARMv5 has in libatomic.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES JR_ARM_UBSAN)
if(JR_ARM_UBSAN)
  string(APPEND CMAKE_C_FLAGS_INIT " -fsanitize=undefined -fno-sanitize-recover=undefined")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -fsanitize=undefined -fno-sanitize-recover=undefined")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -fsanitize=undefined")
  set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
  set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")
endif()

# try_compile projects see the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES JR_ARM_SYSROOT)
if(JR_ARM_SYSROOT)
  set(CMAKE_FIND_ROOT_PATH ${JR_ARM_SYSROOT} /usr/arm-linux-gnueabi)
  set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)
  set(ENV{PKG_CONFIG_LIBDIR} "${JR_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${JR_ARM_SYSROOT}/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${JR_ARM_SYSROOT})
  # SDL's own dependencies (X11, PulseAudio, ...) live in the sysroot as well: the linker finds them through
  # -rpath-link, the programs under qemu through LD_LIBRARY_PATH (libpulse's own RUNPATH would defeat an RPATH).
  set(arm_libdirs ${JR_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi ${JR_ARM_SYSROOT}/lib/arm-linux-gnueabi
    ${JR_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pulseaudio)
  foreach(d ${arm_libdirs})
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${d}")
  endforeach()
  string(REPLACE ";" ":" arm_library_path "${arm_libdirs}")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${arm_library_path})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
