# jumptask_ship_relay(TARGET [DESTINATION FOLDER]): ships jumptask-relay.exe beside the program TARGET:
# copied beside it at build time, and installed to FOLDER (default: bin) at install time, where TARGET
# is installed too. Relay items of the Jump List start the relay from the application's own folder.
# Part of the CMake package, and there for add_subdirectory too.
function(jumptask_ship_relay target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "jumptask_ship_relay: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "jumptask_ship_relay: there is no target ${target}")
  endif()
  if(NOT TARGET jumptask::relay)
    message(FATAL_ERROR "jumptask_ship_relay: this package or build has no jumptask::relay")
  endif()
  if(NOT arg_DESTINATION)
    set(arg_DESTINATION bin)
  endif()
  # The relay is made (or copied) before the program that ships it.
  foreach(maker jumptask-relay jumptask_relay_x86)
    if(TARGET ${maker})
      add_dependencies(${target} ${maker})
    endif()
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:jumptask::relay> $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  install(PROGRAMS $<TARGET_FILE:jumptask::relay> DESTINATION ${arg_DESTINATION})
endfunction()
