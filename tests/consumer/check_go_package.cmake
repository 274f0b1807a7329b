# Builds the consumer of the Go package (tests/consumer/go_package) as a module outside the project
# would get the package: the package's module zipped as a release of it into a module proxy of files
# (GOPROXY=file://), the consumer copied out of the project with a go.mod that requires that release
# and nothing else, built for Windows and vetted for linux and darwin, and the Windows program run
# beside the DLL and the relay:
#   cmake -DGO=<go> -DGOARCH=386|amd64 -DSOURCE=<tests/consumer/go_package> -DPACKAGE=<bindings/go>
#         -DVERSION=<x.y.z> -DPROGRAM=<exe to make> -DCACHE=<Go's cache> -DWORK=<folder>
#         [-DOTHER_PLATFORMS=1: vet for linux and darwin too] [-DEMULATOR=a|b|c] -P check_go_package.cmake
# The receiving program of bindings/go/README.md is built the same way, as a module of its own.
if(NOT GO)
  message(FATAL_ERROR "no Go compiler: scripts/setup windows installs golang-go")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(module jumptask.example/jumptask)
set(release v${VERSION})
set(work ${WORK})
file(REMOVE_RECURSE ${work})

# The module's release in a proxy's layout: @v/list, VERSION.info, VERSION.mod, VERSION.zip, whose
# files sit under module@version/. Only what a module release holds: no generator's output elsewhere.
set(proxy ${work}/proxy)
set(versions ${proxy}/${module}/@v)
set(staged ${work}/zip/${module}@${release})
file(GLOB_RECURSE files RELATIVE ${PACKAGE} ${PACKAGE}/*.go ${PACKAGE}/go.mod ${PACKAGE}/README.md)
foreach(file IN LISTS files)
  configure_file(${PACKAGE}/${file} ${staged}/${file} COPYONLY)
endforeach()
configure_file(${PACKAGE}/../../LICENSE ${staged}/LICENSE COPYONLY)
file(MAKE_DIRECTORY ${versions})
# The files alone: a module zip holds no entries for folders.
list(TRANSFORM files PREPEND ${module}@${release}/)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${versions}/${release}.zip --format=zip -- ${files}
  ${module}@${release}/LICENSE
  WORKING_DIRECTORY ${work}/zip RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not zip the module's release")
endif()
configure_file(${PACKAGE}/go.mod ${versions}/${release}.mod COPYONLY)
file(WRITE ${versions}/${release}.info "{\"Version\":\"${release}\",\"Time\":\"2025-01-01T00:00:00Z\"}\n")
file(WRITE ${versions}/list "${release}\n")

set(settings GOCACHE=${CACHE}/build GOPATH=${work}/path "GOFLAGS=-mod=mod -modcacherw" GO111MODULE=on GOTOOLCHAIN=local
  GOPROXY=file://${proxy} GOSUMDB=off GONOSUMDB=${module} CGO_ENABLED=0)
function(go_in folder what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${settings} ${ARGN}
    WORKING_DIRECTORY ${folder} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${output}")
  endif()
endfunction()

# A module of its own outside the project: main.go, and a go.mod that requires the release.
function(outside_module folder name source)
  file(MAKE_DIRECTORY ${folder})
  configure_file(${source} ${folder}/main.go COPYONLY)
  file(WRITE ${folder}/go.mod "module ${name}\n\ngo 1.19\n\nrequire ${module} ${release}\n")
endfunction()

set(consumer ${work}/consumer)
outside_module(${consumer} jumptask.invalid/packageconsumer ${SOURCE}/main.go)
set(platforms windows/${GOARCH})
if(OTHER_PLATFORMS)
  list(APPEND platforms linux/amd64 darwin/arm64)
endif()
foreach(platform IN LISTS platforms)
  string(REPLACE "/" ";" parts ${platform})
  list(GET parts 0 os)
  list(GET parts 1 architecture)
  go_in(${consumer} "go vet of the consumer and the package for ${platform}"
    GOOS=${os} GOARCH=${architecture} ${GO} vet . ${module})
endforeach()
go_in(${consumer} "building the Go package's consumer" GOOS=windows GOARCH=${GOARCH} ${GO} build -o ${PROGRAM} .)
execute_process(COMMAND ${emulator} ${PROGRAM}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "go package consumer: ok")
  message(FATAL_ERROR "the Go package's consumer failed (status ${status}):\n${output}\n${errors}")
endif()

# The README's program, as pasted into a module of its own.
file(READ ${PACKAGE}/README.md readme)
string(REGEX MATCH "```go\n([^`]*)```" program "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "bindings/go/README.md shows no Go program")
endif()
file(WRITE ${work}/readme.go "${CMAKE_MATCH_1}")
outside_module(${work}/readme readme ${work}/readme.go)
go_in(${work}/readme "building the program of bindings/go/README.md"
  GOOS=windows GOARCH=${GOARCH} ${GO} build -o ${work}/readme/readme.exe .)
