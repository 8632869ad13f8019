# Cross-builds the Windows program for 32-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-i686). The POSIX thread model is used: with -static its runtime
# (winpthread included) is linked into each program, so nothing needs a MinGW DLL.
# Building needs nothing else; the tests, when built, run under Wine (see
# tests/win32.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QS_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program, test programs included, carries its C and C++ runtime inside.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Doubles in SSE2 registers, as on 64-bit systems, rather than in the x87's 80-bit
# ones: the model's figures then come out the same to the bit however the compiler
# keeps its intermediate values. (Every Windows since 8 needs SSE2 anyway.)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
