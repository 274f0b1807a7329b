# jumptask_check_relay_image(PATH): stops with an error unless PATH is a 32-bit x86 Windows program.
# Used at configure time and, as a script (cmake -DSOURCE=... -DDESTINATION=... -P this file), to copy
# the relay beside a 64-bit build's tests once it is there.
function(jumptask_check_relay_image path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} does not exist: build the 32-bit relay first "
                        "(cmake --preset windows-x86 && cmake --build --preset windows-x86 --target jumptask-relay)")
  endif()
  # "PE\0\0" at the offset held at 0x3C, then the machine: 0x014C for i386.
  file(READ "${path}" dos_header LIMIT 64 HEX)
  string(SUBSTRING "${dos_header}" 120 8 offset)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" offset "${offset}")
  math(EXPR offset "0x${offset}")
  file(READ "${path}" pe_header OFFSET ${offset} LIMIT 6 HEX)
  if(NOT pe_header STREQUAL "504500004c01")
    message(FATAL_ERROR "${path} is not a 32-bit x86 program; jumptask-relay.exe must be one")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SOURCE AND DEFINED DESTINATION)
  jumptask_check_relay_image("${SOURCE}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
endif()
