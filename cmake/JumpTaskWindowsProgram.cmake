# jumptask_windows_program(TARGET): makes the program TARGET link with a wide entry point, wmain or
# wWinMain (the quick start's wmain, say). mingw-w64 looks for main or WinMain unless it is told
# otherwise (-municode), and fails with "undefined reference to WinMain"; MSVC needs nothing, and
# other platforms get nothing. Part of the CMake package, and there for add_subdirectory too.
function(jumptask_windows_program target)
  if(ARGC GREATER 1)
    list(SUBLIST ARGV 1 -1 unknown)
    message(FATAL_ERROR "jumptask_windows_program: unknown arguments ${unknown}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "jumptask_windows_program: there is no target ${target}")
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(NOT type STREQUAL "EXECUTABLE" OR imported OR aliased)
    message(FATAL_ERROR "jumptask_windows_program: ${target} is not a program this project builds")
  endif()
  if(MINGW)
    target_link_options(${target} PRIVATE -municode)
  endif()
endfunction()
