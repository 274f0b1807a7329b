# Builds the consumer project and checks what an adopting application gets:
#   cmake -DMODE=package|subdirectory -DSOURCE=<project> -DBUILD=<folder> -DTOOLCHAIN=<file>
#         [-DPREFIX=<install prefix>] [-DRELAY=<32-bit relay, for a 64-bit subdirectory build>]
#         [-DEMULATOR=a|b|c] -P check_consumer.cmake
#  1. it configures and builds, C++ on the owner's library and C on its DLL, with the relay and the DLL
#     copied beside them;
#  2. it cannot include the project's sources or tests;
#  3. embedded, the project built nothing the consumer did not link (no tests, no explainer, no
#     examples), and installs nothing of its own: the consumer's install holds its program and the relay;
#  4. run, the C++ program's window and the C program's receiver get a task from the relay.
string(REPLACE "|" ";" emulator "${EMULATOR}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${BUILD}")
set(options -DJUMPTASK_CONSUMER_MODE=${MODE} -DJUMPTASK_SOURCE_DIR=${SOURCE} -DCMAKE_BUILD_TYPE=Release)
if(PREFIX)
  list(APPEND options -DCMAKE_PREFIX_PATH=${PREFIX})
endif()
if(RELAY)
  list(APPEND options -DJUMPTASK_RELAY_PROGRAM=${RELAY})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer -B ${BUILD} -G Ninja -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} ${options})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not configure:\n${output}")
endif()
run(${CMAKE_COMMAND} --build ${BUILD})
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

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${BUILD}/installed)
file(GLOB_RECURSE installed RELATIVE ${BUILD}/installed ${BUILD}/installed/*)
list(SORT installed)
if(NOT installed STREQUAL "bin/consumer.exe;bin/consumer_c.exe;bin/jumptask-owner.dll;bin/jumptask-relay.exe")
  message(FATAL_ERROR "the consumer's install holds: ${installed}")
endif()

run(${emulator} ${BUILD}/installed/bin/consumer.exe)
if(NOT status EQUAL 0 OR NOT output MATCHES "consumer: received task 31337")
  message(FATAL_ERROR "the consumer's window got no task from the relay (status ${status}):\n${output}")
endif()
run(${emulator} ${BUILD}/installed/bin/consumer_c.exe)
if(NOT status EQUAL 0 OR NOT output MATCHES "c consumer: received task 31337")
  message(FATAL_ERROR "the C consumer got no task from the relay (status ${status}):\n${output}")
endif()
message(STATUS "${MODE}: builds, reaches nothing of the project's own, receives from the relay in C++ and in C")
