# A Windows build that is not 32-bit makes no relay: jumptask-relay.exe is always the 32-bit program,
# which 64-bit applications start just the same. JUMPTASK_RELAY_PROGRAM may name one made elsewhere;
# it becomes the imported target jumptask::relay, for tests, for install and for copying beside an
# application.

message(STATUS "jumptask-relay.exe is a 32-bit program and is not built by this ${CMAKE_SIZEOF_VOID_P}-byte-pointer build: "
               "take it from the windows-x86 build (build/windows-x86/bin/jumptask-relay.exe) or from the release zip, "
               "and name it with -DJUMPTASK_RELAY_PROGRAM=<path>")

if(JUMPTASK_RELAY_PROGRAM)
  if(NOT EXISTS "${JUMPTASK_RELAY_PROGRAM}")
    message(STATUS "JUMPTASK_RELAY_PROGRAM (${JUMPTASK_RELAY_PROGRAM}) does not exist yet; build it before the tests that start it")
  else()
    # The PE header: "PE\0\0" at the offset held at 0x3C, then the machine, 0x014C for i386.
    file(READ "${JUMPTASK_RELAY_PROGRAM}" dos_header LIMIT 64 HEX)
    string(SUBSTRING "${dos_header}" 120 8 offset_hex)
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" offset_hex "${offset_hex}")
    math(EXPR pe_offset "0x${offset_hex}")
    file(READ "${JUMPTASK_RELAY_PROGRAM}" pe_header OFFSET ${pe_offset} LIMIT 6 HEX)
    if(NOT pe_header STREQUAL "504500004c01")
      message(FATAL_ERROR "JUMPTASK_RELAY_PROGRAM (${JUMPTASK_RELAY_PROGRAM}) is not a 32-bit x86 program")
    endif()
  endif()
  add_executable(jumptask::relay IMPORTED GLOBAL)
  set_target_properties(jumptask::relay PROPERTIES IMPORTED_LOCATION "${JUMPTASK_RELAY_PROGRAM}")
endif()
