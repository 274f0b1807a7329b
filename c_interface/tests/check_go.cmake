# Builds the Go consumer (tests/consumer/go) for Windows and runs it beside the DLL and the relay, with
# the DLL's export list (every "name bytes" line of exports.txt, as name@bytes) for its arguments:
#   cmake -DGO=<go> -DGOARCH=386|amd64 -DSOURCE=<folder> -DPROGRAM=<exe to make> -DCACHE=<folder>
#         -DEXPORTS=<exports.txt> [-DEMULATOR=a|b|c] -P check_go.cmake
if(NOT GO)
  message(FATAL_ERROR "no Go compiler: scripts/setup windows installs golang-go")
endif()
if(NOT EXPORTS)
  message(FATAL_ERROR "no export list: -DEXPORTS=<c_interface/exports.txt>")
endif()
file(STRINGS ${EXPORTS} lines REGEX "^[a-z]")
set(exports)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([a-z_0-9]+) ([0-9]+)$")
    message(FATAL_ERROR "${EXPORTS}: not 'name bytes': ${line}")
  endif()
  list(APPEND exports "${CMAKE_MATCH_1}@${CMAKE_MATCH_2}")
endforeach()
if(NOT exports)
  message(FATAL_ERROR "${EXPORTS} lists no export")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env GOOS=windows GOARCH=${GOARCH} CGO_ENABLED=0 GOCACHE=${CACHE}/build
          GOPATH=${CACHE}/path GOFLAGS=-mod=mod GO111MODULE=on GOTOOLCHAIN=local GOPROXY=off
          ${GO} build -o ${PROGRAM} .
  WORKING_DIRECTORY ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Go consumer does not build:\n${output}")
endif()
execute_process(COMMAND ${emulator} ${PROGRAM} ${exports}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "go consumer: ok")
  message(FATAL_ERROR "the Go consumer failed (status ${status}):\n${output}\n${errors}")
endif()
