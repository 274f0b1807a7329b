# The part of the mingw-w64 toolchain files that does not depend on the target: included by
# i686-w64-mingw32.cmake and x86_64-w64-mingw32.cmake after they set JUMPTASK_MINGW_TRIPLET.

# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model of GCC 12 lacks.
find_program(JUMPTASK_MINGW_CXX NAMES ${JUMPTASK_MINGW_TRIPLET}-g++-posix ${JUMPTASK_MINGW_TRIPLET}-g++ REQUIRED)
find_program(JUMPTASK_MINGW_CC NAMES ${JUMPTASK_MINGW_TRIPLET}-gcc-posix ${JUMPTASK_MINGW_TRIPLET}-gcc REQUIRED)
set(CMAKE_C_COMPILER ${JUMPTASK_MINGW_CC})
set(CMAKE_CXX_COMPILER ${JUMPTASK_MINGW_CXX})
set(CMAKE_RC_COMPILER ${JUMPTASK_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${JUMPTASK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages from the root path, and from any prefix named in CMAKE_PREFIX_PATH (an install of this
# project that a consumer finds, say).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Everything linked in statically (libgcc, libstdc++ and winpthread alike): the programs need no DLL
# beyond those of a stock Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
