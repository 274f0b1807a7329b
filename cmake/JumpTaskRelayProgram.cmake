# A Windows build that is not 32-bit makes no relay: jumptask-relay.exe is always the 32-bit program,
# which 64-bit applications start just the same. JUMPTASK_RELAY_PROGRAM may name one made elsewhere;
# it becomes the imported target jumptask::relay, for the tests, for install and for copying beside an
# application.
include(${CMAKE_CURRENT_LIST_DIR}/JumpTaskRelayImage.cmake)

message(STATUS "jumptask-relay.exe is a 32-bit program and is not built by this 64-bit build: take it from the "
               "windows-x86 build (build/windows-x86/bin/jumptask-relay.exe) or from the release zip, and name it "
               "with -DJUMPTASK_RELAY_PROGRAM=<path>")

if(JUMPTASK_RELAY_PROGRAM)
  if(EXISTS "${JUMPTASK_RELAY_PROGRAM}")
    jumptask_check_relay_image("${JUMPTASK_RELAY_PROGRAM}")
  else()
    message(STATUS "JUMPTASK_RELAY_PROGRAM (${JUMPTASK_RELAY_PROGRAM}) is not there yet; build it before the tests that start it")
  endif()
  add_executable(jumptask::relay IMPORTED GLOBAL)
  set_target_properties(jumptask::relay PROPERTIES IMPORTED_LOCATION "${JUMPTASK_RELAY_PROGRAM}")

  # The tests start the relay from beside themselves, as an application does.
  if(JUMPTASK_BUILD_TESTS)
    add_custom_target(jumptask_relay_beside_tests
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${JUMPTASK_RELAY_PROGRAM}
              -DDESTINATION=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/jumptask-relay.exe
              -P ${CMAKE_CURRENT_LIST_DIR}/JumpTaskRelayImage.cmake
      COMMENT "The 32-bit relay beside the tests"
      VERBATIM)
  endif()
endif()
