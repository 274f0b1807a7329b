# The judge of Windows test programs under Wine, judged in its turn: each way a test program can fail
# without its exit status saying so is a case of faulting_program.exe, and each, run as the tests run
# a GoogleTest program (GOOGLETEST_EMULATOR, the one every jumptask_add_test program has) and as they
# run any other test program (TEST_EMULATOR), must fail for the reason given, or pass where none is.
# Usage: cmake -DPROGRAM=<faulting_program.exe> -DGOOGLETEST_EMULATOR=a|b|c -DTEST_EMULATOR=a|b|c
#              -P check_faults.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED PROGRAM OR NOT DEFINED GOOGLETEST_EMULATOR OR NOT DEFINED TEST_EMULATOR)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=<faulting_program.exe> -DGOOGLETEST_EMULATOR=a|b|c "
                      "-DTEST_EMULATOR=a|b|c -P check_faults.cmake")
endif()
set(unhandled "an exception that it did not handle")
set(no_summary "no '\\[  PASSED  \\]' summary")
set(failed_lines "GoogleTest's '\\[  FAILED  \\]' lines")
# case | the reason a GoogleTest program's run fails for | the reason any test program's run fails for
# (an empty reason: the run passes; "status": it fails by its exit status alone)
set(cases
  "Nowhere||"
  "FailsAnExpectation|${failed_lines}|status"
  "InAWorkerThread|${unhandled}|${unhandled}"
  "InAWindowProcedureOfAPostedMessage|${unhandled}|${unhandled}"
  "InAWindowProcedureOfASentMessage|${unhandled}|${unhandled}"
  "OnAnotherThreadAfterMainReturned|${unhandled}|${unhandled}"
  "EndsTheProcessWithStatus0|${no_summary}|")
set(failures)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 case)
  foreach(column 1 2)
    list(GET row ${column} reason)
    if(column EQUAL 1)
      set(emulator "${GOOGLETEST_EMULATOR}")
    else()
      set(emulator "${TEST_EMULATOR}")
    endif()
    string(REPLACE "|" " " shown "${emulator}")
    set(run "${case}, run by ${shown}")
    string(REPLACE "|" ";" emulator "${emulator}")
    execute_process(COMMAND ${emulator} ${PROGRAM} --gtest_also_run_disabled_tests --gtest_filter=Faults.DISABLED_${case}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
    if(reason STREQUAL "")
      if(NOT status EQUAL 0 OR errors MATCHES "wine-run:")
        list(APPEND failures "${run}: failed (status ${status}) although nothing went wrong:\n${output}${errors}")
      endif()
    elseif(status EQUAL 0)
      list(APPEND failures "${run}: passed (status 0):\n${output}${errors}")
    elseif(reason STREQUAL "status")
      if(errors MATCHES "wine-run:")
        list(APPEND failures "${run}: failed, but not by its status alone:\n${errors}")
      endif()
    elseif(NOT errors MATCHES "wine-run: [^\n]* failed \\(status [0-9]+\\): [^\n]*${reason}")
      list(APPEND failures "${run}: failed (status ${status}), but not for '${reason}':\n${output}${errors}")
    endif()
  endforeach()
endforeach()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH cases count)
message(STATUS "each of ${count} cases, twice, fails as it should")
