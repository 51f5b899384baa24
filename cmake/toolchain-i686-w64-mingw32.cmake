# Cross-building the 32-bit Windows program with Debian's i686 mingw-w64 compiler.
# The "-posix" flavour of the compiler is used because its C++ library has std::thread (the
# tests need it); its thread library is linked statically with the rest of the runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(FENLOW_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FENLOW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FENLOW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FENLOW_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${FENLOW_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${FENLOW_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the cross prefix (and the prefix of SDL built for it), never
# from the build machine; programs (windres, the host's tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${FENLOW_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes (libgcc, libstdc++, winpthread) go into each executable, so the folder
# needs no compiler DLLs: only SDL2.dll and SDL2_net.dll sit beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "")
