# Builds the consumer of the Go package (tests/consumer/go_package, which imports bindings/go through a
# replace directive and sees nothing else) for Windows, and runs it beside the DLL and the relay:
#   cmake -DGO=<go> -DGOARCH=386|amd64 -DSOURCE=<folder> -DPROGRAM=<exe to make> -DCACHE=<folder>
#         [-DEMULATOR=a|b|c] -P check_go_package.cmake
# The receiving program of bindings/go/README.md is built too, as a module of its own.
if(NOT GO)
  message(FATAL_ERROR "no Go compiler: scripts/setup windows installs golang-go")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env GOOS=windows GOARCH=${GOARCH} CGO_ENABLED=0 GOCACHE=${CACHE}/build
          GOPATH=${CACHE}/path GOFLAGS=-mod=mod GO111MODULE=on GOTOOLCHAIN=local GOPROXY=off
          ${GO} vet . jumptask.example/jumptask
  WORKING_DIRECTORY ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "go vet finds fault with the package or its consumer:\n${output}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env GOOS=windows GOARCH=${GOARCH} CGO_ENABLED=0 GOCACHE=${CACHE}/build
          GOPATH=${CACHE}/path GOFLAGS=-mod=mod GO111MODULE=on GOTOOLCHAIN=local GOPROXY=off
          ${GO} build -o ${PROGRAM} .
  WORKING_DIRECTORY ${SOURCE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Go package's consumer does not build:\n${output}")
endif()
execute_process(COMMAND ${emulator} ${PROGRAM}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "go package consumer: ok")
  message(FATAL_ERROR "the Go package's consumer failed (status ${status}):\n${output}\n${errors}")
endif()

# The README's program, as pasted into a module of its own.
file(READ ${SOURCE}/../../../bindings/go/README.md readme)
string(REGEX MATCH "```go\n([^`]*)```" program "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "bindings/go/README.md shows no Go program")
endif()
get_filename_component(package ${SOURCE}/../../../bindings/go ABSOLUTE)
file(MAKE_DIRECTORY ${CACHE}/readme)
file(WRITE ${CACHE}/readme/main.go "${CMAKE_MATCH_1}")
file(WRITE ${CACHE}/readme/go.mod "module readme\n\ngo 1.19\n\nrequire jumptask.example/jumptask v0.0.0\n\nreplace jumptask.example/jumptask => ${package}\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env GOOS=windows GOARCH=${GOARCH} CGO_ENABLED=0 GOCACHE=${CACHE}/build
          GOPATH=${CACHE}/path GOFLAGS=-mod=mod GO111MODULE=on GOTOOLCHAIN=local GOPROXY=off
          ${GO} build -o ${CACHE}/readme/readme.exe .
  WORKING_DIRECTORY ${CACHE}/readme
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program of bindings/go/README.md does not build:\n${output}")
endif()
