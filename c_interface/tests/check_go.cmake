# Builds the Go consumer (tests/consumer/go) for Windows and runs it beside the DLL and the relay:
#   cmake -DGO=<go> -DGOARCH=386|amd64 -DSOURCE=<folder> -DPROGRAM=<exe to make> -DCACHE=<folder>
#         [-DEMULATOR=a|b|c] -P check_go.cmake
if(NOT GO)
  message(FATAL_ERROR "no Go compiler: scripts/setup windows installs golang-go")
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
execute_process(COMMAND ${emulator} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "go consumer: ok")
  message(FATAL_ERROR "the Go consumer failed (status ${status}):\n${output}\n${errors}")
endif()
