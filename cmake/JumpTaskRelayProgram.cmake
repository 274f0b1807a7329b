# A Windows build that is not 32-bit builds no relay of its own code: jumptask-relay.exe is always the
# 32-bit program, which 64-bit applications start just the same. It takes the one JUMPTASK_RELAY_PROGRAM
# names, or makes it with the i686 toolchain as a build of its own (the relay and the opener alone: no
# tests, no tools), once, in the build folder. Either way it becomes the imported target jumptask::relay,
# for the tests, for install and for jumptask_ship_relay. The opener, jumptask-opener.exe, goes the same
# way (jumptask::opener, jumptask_ship_opener): made beside the relay, or taken from
# JUMPTASK_OPENER_PROGRAM, or from beside the JUMPTASK_RELAY_PROGRAM given (as the release zip has them).
include(${CMAKE_CURRENT_LIST_DIR}/JumpTaskRelayImage.cmake)

add_executable(jumptask::relay IMPORTED GLOBAL)
set(opener_program)
if(JUMPTASK_OPENER_PROGRAM)
  if(NOT EXISTS "${JUMPTASK_OPENER_PROGRAM}")
    message(FATAL_ERROR "JUMPTASK_OPENER_PROGRAM names ${JUMPTASK_OPENER_PROGRAM}, which does not exist")
  endif()
  jumptask_check_relay_image("${JUMPTASK_OPENER_PROGRAM}" jumptask-opener)
  set(opener_program "${JUMPTASK_OPENER_PROGRAM}")
  message(STATUS "jumptask-opener.exe: ${opener_program} (JUMPTASK_OPENER_PROGRAM)")
endif()
if(JUMPTASK_RELAY_PROGRAM)
  if(NOT EXISTS "${JUMPTASK_RELAY_PROGRAM}")
    message(FATAL_ERROR "JUMPTASK_RELAY_PROGRAM names ${JUMPTASK_RELAY_PROGRAM}, which does not exist")
  endif()
  jumptask_check_relay_image("${JUMPTASK_RELAY_PROGRAM}")
  set(relay_program "${JUMPTASK_RELAY_PROGRAM}")
  message(STATUS "jumptask-relay.exe: ${relay_program} (JUMPTASK_RELAY_PROGRAM)")
  get_filename_component(relay_folder "${JUMPTASK_RELAY_PROGRAM}" DIRECTORY)
  if(NOT opener_program AND EXISTS "${relay_folder}/jumptask-opener.exe")
    jumptask_check_relay_image("${relay_folder}/jumptask-opener.exe" jumptask-opener)
    set(opener_program "${relay_folder}/jumptask-opener.exe")
    message(STATUS "jumptask-opener.exe: ${opener_program} (beside JUMPTASK_RELAY_PROGRAM)")
  elseif(NOT opener_program)
    message(STATUS "jumptask-opener.exe: none (none beside JUMPTASK_RELAY_PROGRAM, and no JUMPTASK_OPENER_PROGRAM)")
  endif()
else()
  find_program(JUMPTASK_I686_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++
               DOC "The i686 mingw-w64 C++ compiler the 64-bit build makes the 32-bit relay with")
  if(MSVC OR NOT JUMPTASK_I686_CXX OR NOT EXISTS "${JUMPTASK_I686_CXX}")
    message(FATAL_ERROR
      "jumptask-relay.exe is a 32-bit program, and this 64-bit build has no i686 mingw-w64 toolchain to make it: "
      "set JUMPTASK_RELAY_PROGRAM to a 32-bit jumptask-relay.exe (the release zip's, or a 32-bit build's)")
  endif()
  include(ExternalProject)
  string(REGEX REPLACE "g\\+\\+(-posix)?$" "gcc\\1" i686_cc "${JUMPTASK_I686_CXX}")
  set(relay_build ${CMAKE_BINARY_DIR}/jumptask-relay-x86)
  set(relay_program ${relay_build}/bin/jumptask-relay.exe)
  if(NOT opener_program)
    set(opener_program ${relay_build}/bin/jumptask-opener.exe)
  endif()
  # The same settings as the windows-x86 preset's, so that it is the same program, bit for bit.
  ExternalProject_Add(jumptask_relay_x86
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${relay_build}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake
      -DJUMPTASK_MINGW_CXX=${JUMPTASK_I686_CXX} -DJUMPTASK_MINGW_CC=${i686_cc}
      -DCMAKE_BUILD_TYPE=MinSizeRel
      -DJUMPTASK_BUILD_TESTS=OFF -DJUMPTASK_BUILD_TOOLS=OFF -DJUMPTASK_BUILD_EXAMPLES=OFF
      -DJUMPTASK_INSTALL=OFF -DJUMPTASK_WARNINGS_AS_ERRORS=${JUMPTASK_WARNINGS_AS_ERRORS}
      -DJUMPTASK_COMPANY_NAME=${JUMPTASK_COMPANY_NAME} -DJUMPTASK_PRODUCT_NAME=${JUMPTASK_PRODUCT_NAME}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target jumptask-relay jumptask-opener
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${relay_program} ${relay_build}/bin/jumptask-opener.exe
    # The relay's own build decides, cheaply, whether anything changed.
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ${JUMPTASK_EMBEDDED}
    LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)
  message(STATUS "jumptask-relay.exe: made from these sources with ${JUMPTASK_I686_CXX}, in ${relay_build}")
endif()
set_target_properties(jumptask::relay PROPERTIES IMPORTED_LOCATION "${relay_program}")
if(opener_program)
  add_executable(jumptask::opener IMPORTED GLOBAL)
  set_target_properties(jumptask::opener PROPERTIES IMPORTED_LOCATION "${opener_program}")
endif()

# The tests start the relay and the opener from beside themselves, as an application does.
if(JUMPTASK_BUILD_TESTS)
  add_custom_target(jumptask_relay_beside_tests
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${relay_program}
            -DDESTINATION=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/jumptask-relay.exe
            -P ${CMAKE_CURRENT_LIST_DIR}/JumpTaskRelayImage.cmake
    COMMENT "The 32-bit relay beside the tests"
    VERBATIM)
  if(opener_program)
    add_custom_target(jumptask_opener_beside_tests
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${opener_program} -DNAME=jumptask-opener
              -DDESTINATION=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/jumptask-opener.exe
              -P ${CMAKE_CURRENT_LIST_DIR}/JumpTaskRelayImage.cmake
      COMMENT "The 32-bit opener beside the tests"
      VERBATIM)
  endif()
  if(TARGET jumptask_relay_x86)
    add_dependencies(jumptask_relay_beside_tests jumptask_relay_x86)
    if(TARGET jumptask_opener_beside_tests)
      add_dependencies(jumptask_opener_beside_tests jumptask_relay_x86)
    endif()
  endif()
endif()
