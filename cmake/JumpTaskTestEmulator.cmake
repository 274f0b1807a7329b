# How the tests run Windows programs under Wine: through scripts/wine-run, judged by what Wine reports
# as well as by the exit status, which says little under Wine (a thread that faults while the process
# ends leaves it 0, and an exception in a window procedure that a sent message ran is passed over).
#   JUMPTASK_TEST_EMULATOR        runs a test program: it fails on an exception it did not handle
#                                 (scripts/wine-run --test)
#   JUMPTASK_GOOGLETEST_EMULATOR  runs a GoogleTest program: the same, and it fails without GoogleTest's
#                                 "[  PASSED  ]" summary or with a "[  FAILED  ]" line (--googletest)
# Both are CMAKE_CROSSCOMPILING_EMULATOR itself when it is not the project's wine-run (another
# emulator, a native build: empty).
set(JUMPTASK_TEST_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
set(JUMPTASK_GOOGLETEST_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator_program)
  if(emulator_program STREQUAL "${PROJECT_SOURCE_DIR}/scripts/wine-run")
    list(APPEND JUMPTASK_TEST_EMULATOR --test)
    list(APPEND JUMPTASK_GOOGLETEST_EMULATOR --googletest)
  endif()
  unset(emulator_program)
endif()

# jumptask_judged_test_program(TARGET [GOOGLETEST]): tests that run the program TARGET by its target
# name (add_test's COMMAND, gtest_discover_tests) run it judged, as a GoogleTest program with GOOGLETEST.
function(jumptask_judged_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GOOGLETEST" "" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "jumptask_judged_test_program: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  if(arg_GOOGLETEST)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${JUMPTASK_GOOGLETEST_EMULATOR})
  else()
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${JUMPTASK_TEST_EMULATOR})
  endif()
endfunction()
