# jumptask_ship_relay(TARGET [DESTINATION FOLDER]): ships jumptask-relay.exe beside the program TARGET:
# copied beside it at build time, and installed to FOLDER (default: bin) at install time, where TARGET
# is installed too. Relay items of the Jump List start the relay from the application's own folder.
# jumptask_ship_opener(TARGET [DESTINATION FOLDER]): the same for jumptask-opener.exe, which a file type
# registered through the opener (FileTypeRegistration::throughOpener) starts from beside the
# application. Part of the CMake package, and there for add_subdirectory too.
function(jumptask_ship_relay target)
  _jumptask_ship(jumptask_ship_relay jumptask::relay jumptask-relay ${ARGV})
endfunction()

function(jumptask_ship_opener target)
  _jumptask_ship(jumptask_ship_opener jumptask::opener jumptask-opener ${ARGV})
endfunction()

# The work of both: FUNCTION is the caller's name for the messages, PROGRAM the imported or alias
# target of the program, NAME its own target where this build makes it.
function(_jumptask_ship function program name target)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "DESTINATION" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function}: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${function}: there is no target ${target}")
  endif()
  if(NOT TARGET ${program})
    message(FATAL_ERROR "${function}: this package or build has no ${program}")
  endif()
  if(NOT arg_DESTINATION)
    set(arg_DESTINATION bin)
  endif()
  # The program is made (or copied) before the program that ships it.
  foreach(maker ${name} jumptask_relay_x86)
    if(TARGET ${maker})
      add_dependencies(${target} ${maker})
    endif()
  endforeach()
  # Copied under a name of this target's own, then renamed into place: programs built side by side into
  # one folder each ship the program there, and two copies into one file at once can fail or leave it
  # half written. A rename replaces the file whole.
  set(shipped $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:${program}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${shipped}.${target}.part
    COMMAND ${CMAKE_COMMAND} -E rename ${shipped}.${target}.part ${shipped}
    VERBATIM)
  install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${arg_DESTINATION})
endfunction()
