# jumptask_check_relay_image(PATH [NAME]): stops with an error unless PATH is a 32-bit x86 Windows
# program; NAME (default jumptask-relay) is the program's, for the message. Used at configure time and,
# as a script (cmake -DSOURCE=... -DDESTINATION=... [-DNAME=...] -P this file), to copy the relay or the
# opener beside a 64-bit build's tests once it is there.
function(jumptask_check_relay_image path)
  set(name jumptask-relay)
  if(ARGC GREATER 1)
    set(name ${ARGV1})
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} does not exist: build the 32-bit ${name}.exe first "
                        "(cmake --preset windows-x86 && cmake --build --preset windows-x86 --target ${name})")
  endif()
  # "PE\0\0" at the offset held at 0x3C, then the machine: 0x014C for i386.
  file(READ "${path}" dos_header LIMIT 64 HEX)
  string(SUBSTRING "${dos_header}" 120 8 offset)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" offset "${offset}")
  math(EXPR offset "0x${offset}")
  file(READ "${path}" pe_header OFFSET ${offset} LIMIT 6 HEX)
  if(NOT pe_header STREQUAL "504500004c01")
    message(FATAL_ERROR "${path} is not a 32-bit x86 program; ${name}.exe must be one")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SOURCE AND DEFINED DESTINATION)
  if(NOT DEFINED NAME)
    set(NAME jumptask-relay)
  endif()
  jumptask_check_relay_image("${SOURCE}" ${NAME})
  file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
endif()
