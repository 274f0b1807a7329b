# Builds the consumer project and checks what an adopting application gets:
#   cmake -DMODE=package -DPREFIX=<install prefix> -DCOMPILER=<mingw-w64 g++> -DRC=<its windres>
#         -DRUNTIME=static|dlls ...
#   cmake -DMODE=subdirectory -DTOOLCHAIN=<file> [-DRELAY=<32-bit relay, for a 64-bit build>] ...
#   ... -DSOURCE=<project> -DBUILD=<folder> [-DDRIVER=<quick_start_test.exe>] [-DEMULATOR=a|b|c]
#       -P check_consumer.cmake
#  1. it configures and builds, C++ on the owner's library and C on its DLL, with the relay and the DLL
#     copied beside them, and the README's quick start (wmain) with them. Against the package it is
#     configured as a user would: a toolchain file of its own (compilers, rc, find-root settings, and
#     nothing of the project's), the package named by its folder, and the C++ runtime either linked in
#     (-static, the user's own flag) or left to its DLLs, which are copied beside the programs;
#  2. it cannot include the project's sources or tests;
#  3. embedded, the project built nothing the consumer did not link (no tests, no explainer, no
#     examples), and installs nothing of its own: the consumer's install holds its programs, the relay
#     and the opener;
#  4. run, the C++ program's window and the C program's receiver get a task from the relay; a program
#     left to the runtime's DLLs does not start without them. The quick start is driven afterwards by
#     the quick start's own test, which is copied beside it (DRIVER).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
# Each step within its bound, so that a hung program fails the test with its output rather than at
# CTest's timeout without it: 120 seconds for a program of the consumer's run or a small build.
# Embedded, the consumer's build is a clean build of the owner's library, its DLL and the 32-bit relay
# (an i686 build of its own): 62 seconds in the 64-bit suite pinned to two cores at six tests at once,
# and over 120 seconds in a clean clone's whole run on two cores beside other builds, so it gets ten
# times the first. CTest's TIMEOUT for these tests (tests/CMakeLists.txt) stays above that bound, with
# room for the other steps, which take seconds.
set(step_seconds 120)
if(MODE STREQUAL "subdirectory")
  set(build_seconds 600)
else()
  set(build_seconds ${step_seconds})
endif()
function(run_within seconds)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT ${seconds})
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()
function(run)
  run_within(${step_seconds} ${ARGN})
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${BUILD}")
set(options -DJUMPTASK_CONSUMER_MODE=${MODE} -DJUMPTASK_SOURCE_DIR=${SOURCE} -DCMAKE_BUILD_TYPE=Release)
if(MODE STREQUAL "package")
  if(NOT RUNTIME MATCHES "^(static|dlls)$")
    message(FATAL_ERROR "RUNTIME is static or dlls, not '${RUNTIME}'")
  endif()
  # The toolchain file a user writes for Debian's mingw-w64: its target's root for libraries, headers
  # and packages alike, so that the package is named by its folder.
  run(${COMPILER} -dumpmachine)
  string(STRIP "${output}" triplet)
  string(REGEX REPLACE "-.*" "" processor "${triplet}")
  string(REGEX REPLACE "g\\+\\+(-posix)?$" "gcc\\1" c_compiler "${COMPILER}")
  file(WRITE "${BUILD}/toolchain.cmake"
    "set(CMAKE_SYSTEM_NAME Windows)\n"
    "set(CMAKE_SYSTEM_PROCESSOR ${processor})\n"
    "set(CMAKE_C_COMPILER ${c_compiler})\n"
    "set(CMAKE_CXX_COMPILER ${COMPILER})\n"
    "set(CMAKE_RC_COMPILER ${RC})\n"
    "set(CMAKE_FIND_ROOT_PATH /usr/${triplet})\n"
    "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)\n"
    "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)\n"
    "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)\n"
    "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)\n")
  list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${BUILD}/toolchain.cmake
    -Djumptask-relay_DIR=${PREFIX}/lib/cmake/jumptask-relay)
  if(RUNTIME STREQUAL "static")
    list(APPEND options -DCMAKE_EXE_LINKER_FLAGS=-static)
  endif()
else()
  list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  if(RELAY)
    list(APPEND options -DJUMPTASK_RELAY_PROGRAM=${RELAY})
  endif()
endif()
run(${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer -B ${BUILD} -G Ninja ${options})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not configure:\n${output}")
endif()
run_within(${build_seconds} ${CMAKE_COMMAND} --build ${BUILD})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not build:\n${output}")
endif()

foreach(target reaches_project_sources reaches_project_tests)
  run(${CMAKE_COMMAND} --build ${BUILD} --target ${target})
  if(status EQUAL 0)
    message(FATAL_ERROR "the consumer reaches the project's files: ${target} builds")
  endif()
endforeach()

file(GLOB_RECURSE built RELATIVE ${BUILD} ${BUILD}/*.exe ${BUILD}/*.a ${BUILD}/*.lib)
list(FILTER built EXCLUDE REGEX "(^|/)CMakeFiles/") # CMake's own compiler checks
foreach(file IN LISTS built)
  if(file MATCHES "explain|_test|test_|_fuzz|sample-receiver|example|startup_|benchmark|gtest")
    message(FATAL_ERROR "the project built more than the consumer links: ${file}")
  endif()
endforeach()

set(bin ${BUILD}/installed/bin)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${BUILD}/installed)
file(GLOB_RECURSE installed RELATIVE ${BUILD}/installed ${BUILD}/installed/*)
list(SORT installed)
if(NOT installed STREQUAL
   "bin/consumer.exe;bin/consumer_c.exe;bin/jumptask-opener.exe;bin/jumptask-owner.dll;bin/jumptask-quick-start.exe;bin/jumptask-relay.exe")
  message(FATAL_ERROR "the consumer's install holds: ${installed}")
endif()

if(RUNTIME STREQUAL "dlls")
  run(${emulator} ${bin}/consumer.exe)
  if(status EQUAL 0 OR output MATCHES "consumer: received")
    message(FATAL_ERROR "the consumer left to the runtime's DLLs ran without them (status ${status}):\n${output}")
  endif()
  # Where they are on Debian: the compiler names them, libgcc's by its way of unwinding.
  if(processor STREQUAL "i686")
    set(libgcc libgcc_s_dw2-1.dll)
  else()
    set(libgcc libgcc_s_seh-1.dll)
  endif()
  foreach(dll libstdc++-6.dll ${libgcc} libwinpthread-1.dll)
    run(${COMPILER} -print-file-name=${dll})
    string(STRIP "${output}" path)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${COMPILER} does not know where ${dll} is: '${path}'")
    endif()
    file(COPY_FILE "${path}" "${bin}/${dll}")
  endforeach()
endif()

run(${emulator} ${bin}/consumer.exe)
if(NOT status EQUAL 0 OR NOT output MATCHES "consumer: received task 31337")
  message(FATAL_ERROR "the consumer's window got no task from the relay (status ${status}):\n${output}")
endif()
run(${emulator} ${bin}/consumer_c.exe)
if(NOT status EQUAL 0 OR NOT output MATCHES "c consumer: received task 31337")
  message(FATAL_ERROR "the C consumer got no task from the relay (status ${status}):\n${output}")
endif()
if(DRIVER)
  file(COPY_FILE "${DRIVER}" "${bin}/quick_start_test.exe")
endif()
string(STRIP "${MODE} ${RUNTIME}" built_as)
message(STATUS "${built_as}: builds, reaches nothing of the project's own, receives from the relay in C++ and in C")
