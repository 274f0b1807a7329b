# Checks the install of a Windows build: the files the README promises programs in other languages,
# and an export list that carries the x86 decorations on x86 only (MSVC's lib /def makes the import
# library from it as it is).
# Usage: cmake -DPREFIX=<install prefix> -DPOINTER_SIZE=4|8 -P tests/release/check_install.cmake
if(NOT DEFINED PREFIX OR NOT POINTER_SIZE MATCHES "^(4|8)$")
  message(FATAL_ERROR "usage: cmake -DPREFIX=<install prefix> -DPOINTER_SIZE=4|8 -P check_install.cmake")
endif()
set(missing)
foreach(file bin/jumptask-owner.dll bin/jumptask-explain.exe bin/jumptask-relay.exe bin/jumptask-opener.exe lib/libjumptask-owner.dll.a
        lib/jumptask-owner.def include/jumptask/jumptask.h include/jumptask/enumerations.h)
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the install in ${PREFIX} lacks: ${missing}")
endif()
file(STRINGS ${PREFIX}/lib/jumptask-owner.def decorated REGEX "^ +jumptask_[a-z_]+@[0-9]+$")
file(STRINGS ${PREFIX}/lib/jumptask-owner.def plain REGEX "^ +jumptask_[a-z_]+$")
list(LENGTH decorated decorated_count)
list(LENGTH plain plain_count)
if(POINTER_SIZE EQUAL 4 AND (decorated_count EQUAL 0 OR NOT plain_count EQUAL 0))
  message(FATAL_ERROR "the x86 export list is not decorated throughout: ${decorated_count} decorated, ${plain_count} plain")
elseif(POINTER_SIZE EQUAL 8 AND (plain_count EQUAL 0 OR NOT decorated_count EQUAL 0))
  message(FATAL_ERROR "the x64 export list carries x86 decorations: ${decorated_count} decorated, ${plain_count} plain")
endif()
message(STATUS "the install holds the DLL, its import library and export list, the explainer, the relay and the opener")
