# GoogleTest: the installed package on the host; built from its sources when cross-compiling,
# since no installed copy matches the target.
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/JumpTaskTestEmulator.cmake)

set(JUMPTASK_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources, used when no installed package fits")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest CONFIG QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  if(NOT EXISTS "${JUMPTASK_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest not found: install it, or set JUMPTASK_GOOGLETEST_SOURCE_DIR to its sources")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${JUMPTASK_GOOGLETEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

# jumptask_add_test(NAME SOURCES... LIBRARIES ... [ONE_PROCESS] [PROPERTIES NAME VALUE...]): one test
# program, its cases registered with CTest, each with the test PROPERTIES given.
# Cases are listed when the tests run, so that a cross build lists them through its emulator.
# Under Wine each run is judged by GoogleTest's summary and Wine's reports as well as by its status
# (jumptask_judged_test_program), the listing of the cases only by its status.
# ONE_PROCESS, for a program whose cases share nothing but their code: in a cross build the whole
# program is one CTest test, so that its cases cost one start of the emulator (a Wine start takes about
# a fifth of a second; such programs hold hundreds of cases) rather than one each. GoogleTest's output
# names each failing case.
function(jumptask_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ONE_PROCESS" "" "SOURCES;LIBRARIES;PROPERTIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
  jumptask_project_target(${name})
  jumptask_judged_test_program(${name} GOOGLETEST)
  if(arg_ONE_PROCESS AND CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    if(arg_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
    endif()
    return()
  endif()
  set(properties)
  if(arg_PROPERTIES)
    set(properties PROPERTIES ${arg_PROPERTIES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
