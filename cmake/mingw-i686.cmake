# Cross build for 32-bit Windows with mingw-w64 (Debian's i686-w64-mingw32).
# The posix-thread variant of the compiler is used: its C++ library has
# std::mutex and std::thread, which GoogleTest needs. libgcc and libstdc++
# are linked statically, so the DLLs and programs need nothing beyond the
# system's own DLLs and each other.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TSY_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TSY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TSY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TSY_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${TSY_MINGW_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${TSY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic, as the Linux builds do, instead of the x87 unit: doubles
# are rounded to 64 bits at every step on both. 64-bit file offsets.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
