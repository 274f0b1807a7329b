# Cross-compiles for 32-bit Windows with mingw-w64; test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(triplet i686-w64-mingw32)
# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model of GCC 12 lacks.
find_program(JUMPTASK_MINGW_CXX NAMES ${triplet}-g++-posix ${triplet}-g++ REQUIRED)
find_program(JUMPTASK_MINGW_CC NAMES ${triplet}-gcc-posix ${triplet}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${JUMPTASK_MINGW_CC})
set(CMAKE_CXX_COMPILER ${JUMPTASK_MINGW_CXX})
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in statically (libgcc, libstdc++ and winpthread alike): the programs need no DLL
# beyond those of a stock Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
