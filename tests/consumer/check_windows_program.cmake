# jumptask_windows_program's contract, without compilers: a project of no language per case, each
# configured in a folder of its own under WORK.
#   cmake -DSOURCE=<project> -DWORK=<folder> -P check_windows_program.cmake
# Each case gives the project's lines after the function's file is included, and what the configure
# must print: the function's message about a mistake, or the program's link options ("options: ...").
# Every case stops the configure itself, since a project of no language cannot generate a program.
cmake_minimum_required(VERSION 3.25)
set(show "get_target_property(options app LINK_OPTIONS)\nmessage(FATAL_ERROR \"options: \${options}\")")
# No language means no real program: an executable target with a source of no language stands in.
set(program "add_executable(app app.txt)\nset_source_files_properties(app.txt PROPERTIES HEADER_FILE_ONLY ON)")
set(cases
  "mingw-w64 links it with -municode|set(MINGW 1)\n${program}\njumptask_windows_program(app)\n${show}|options: -municode"
  "MSVC gets nothing|set(MSVC 1)\n${program}\njumptask_windows_program(app)\n${show}|options: options-NOTFOUND"
  "another platform gets nothing|${program}\njumptask_windows_program(app)\n${show}|options: options-NOTFOUND"
  "an unknown argument is named|${program}\njumptask_windows_program(app WIN32)|unknown arguments WIN32"
  "a missing target is named|jumptask_windows_program(nothing)|there is no target nothing"
  "a library is not a program|add_library(library INTERFACE)\njumptask_windows_program(library)|library is not a program"
  "an imported program is not this project's|add_executable(tool IMPORTED)\njumptask_windows_program(tool)|tool is not a program"
  "an alias is refused, as target_link_options would|${program}\nadd_executable(alias ALIAS app)\njumptask_windows_program(alias)|alias is not a program")
set(failures 0)
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 lines)
  list(GET parts 2 expected)
  math(EXPR index "${index} + 1")
  set(folder ${WORK}/case${index})
  file(REMOVE_RECURSE ${folder})
  file(WRITE ${folder}/source/app.txt "")
  file(WRITE ${folder}/source/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\nproject(windows_program LANGUAGES NONE)\n"
    "include(${SOURCE}/cmake/JumpTaskWindowsProgram.cmake)\n${lines}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${folder}/source -B ${folder}/build
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "\n  " " " output "${output}") # CMake wraps long messages
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    math(EXPR failures "${failures} + 1")
    message(SEND_ERROR "${name}: the configure does not say '${expected}' (status ${status}):\n${output}")
  elseif(expected MATCHES "^options: " AND output MATCHES "jumptask_windows_program:")
    math(EXPR failures "${failures} + 1")
    message(SEND_ERROR "${name}: the function refused a program:\n${output}")
  endif()
endforeach()
if(failures EQUAL 0)
  list(LENGTH cases count)
  message(STATUS "jumptask_windows_program: ${count} cases as its contract says")
endif()
