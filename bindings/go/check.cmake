# The Go package's checks, each a go command run with the project's Go settings (no network, no module
# proxy, the build's own caches), judged by its status and its own summary:
#   cmake -DGO=<go> -DMODE=<mode> -DCACHE=<folder> [-DGOARCH=386|amd64] [-DEMULATOR=a|b|c]
#         [-DDLL=<jumptask-owner.dll>] [-DRELAY=<jumptask-relay.exe>] -P check.cmake
# MODE numbers    numbers_generated.go is what the headers give (internal/generate -check)
#      platforms  go vet of the package for linux, darwin and windows (both architectures), and its
#                 tests on this host, where every call says it is unsupported
#      test       go test for windows/GOARCH, the test program run by EMULATOR (go test -exec) beside
#                 DLL and RELAY
# Run in bindings/go.
if(NOT GO)
  message(FATAL_ERROR "no Go compiler: scripts/setup windows installs golang-go")
endif()
set(settings GOCACHE=${CACHE}/build GOPATH=${CACHE}/path GOFLAGS=-mod=mod GO111MODULE=on GOTOOLCHAIN=local
  GOPROXY=off CGO_ENABLED=0)

# go_command(WHAT OUTPUT [VARIABLE=VALUE...] -- ARGUMENT...): runs go, fails with its output unless it
# ends with status 0.
function(go_command what output_variable)
  set(environment)
  set(arguments)
  set(in_arguments OFF)
  foreach(word IN LISTS ARGN)
    if(word STREQUAL "--")
      set(in_arguments ON)
    elseif(in_arguments)
      list(APPEND arguments "${word}")
    else()
      list(APPEND environment "${word}")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${settings} ${environment} ${GO} ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (status ${status}):\n${output}")
  endif()
  set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "numbers")
  go_command("the check of numbers_generated.go against the headers" output GOOS= GOARCH= -- run ./internal/generate -check)
elseif(MODE STREQUAL "platforms")
  foreach(platform linux/amd64 darwin/arm64 windows/386 windows/amd64)
    string(REPLACE "/" ";" parts ${platform})
    list(GET parts 0 os)
    list(GET parts 1 architecture)
    go_command("go vet for ${platform}" output GOOS=${os} GOARCH=${architecture} -- vet .)
  endforeach()
  go_command("the package's tests on this host" output GOOS= GOARCH= -- test -count=1 .)
  message(STATUS "${output}")
elseif(MODE STREQUAL "test")
  string(REPLACE "|" " " emulator "${EMULATOR}")
  go_command("go test for windows/${GOARCH} under Wine" output GOOS=windows GOARCH=${GOARCH} JUMPTASK_DLL=${DLL}
    JUMPTASK_RELAY=${RELAY} -- test -count=1 -v -exec ${emulator} .)
  message(STATUS "${output}")
  # A crash that Wine ends with status 0 must not pass: the test program's own summary, and no fault.
  if(NOT output MATCHES "\nok  " OR output MATCHES "Unhandled (exception|page fault)|\n--- FAIL")
    message(FATAL_ERROR "go test for windows/${GOARCH} did not pass by its own summary")
  endif()
else()
  message(FATAL_ERROR "check.cmake: MODE must be numbers, platforms or test, not '${MODE}'")
endif()
