# Settings every target of the project's own code gets.

if(JUMPTASK_SANITIZE)
  if(MSVC)
    add_compile_options(/fsanitize=address)
  else()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    # The standard library's own checks (bounds of operator[], front() of an empty string and the like).
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
  endif()
endif()

function(jumptask_project_target target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    if(JUMPTASK_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
    if(JUMPTASK_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# For code that calls the platform from noexcept functions: without this, each such call gets an
# unwinding landing pad, and a static build carries the whole exception runtime (some 150 KiB) for it.
function(jumptask_without_exceptions target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /EHs-c-)
  else()
    target_compile_options(${target} PRIVATE -fno-exceptions)
  endif()
endfunction()

# For code that goes into the relay, which has no C runtime: no exceptions, no unwind tables (nothing
# unwinds through this code), no stack protector (its cookie lives in the C runtime). The decoding
# library is built this way for every program, so that the tests run the very code the relay runs.
function(jumptask_relay_code target)
  jumptask_without_exceptions(${target})
  if(MSVC)
    target_compile_options(${target} PRIVATE /GS-)
  else()
    target_compile_options(${target} PRIVATE -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables)
  endif()
endfunction()

# A program whose entry point is wmain or wWinMain: the package's own function, under the name the
# project's programs have long used.
include(${CMAKE_CURRENT_LIST_DIR}/JumpTaskWindowsProgram.cmake)
function(jumptask_wide_entry target)
  jumptask_windows_program(${target})
endfunction()

# A program with the C runtime, built as the relay was before it had none: wide entry, no exception
# runtime, symbols stripped outside Debug. The benchmark's floor with the C runtime uses it.
function(jumptask_lean_program target)
  jumptask_wide_entry(${target})
  jumptask_without_exceptions(${target})
  if(MINGW)
    target_link_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)
  endif()
endfunction()

# jumptask_fixed_link_time(TARGET): the image's link time stamp is JUMPTASK_LINK_TIME, the one the
# sources fix, so that the same sources give the same bytes. GNU ld takes the time from
# SOURCE_DATE_EPOCH, given to the link alone; a new time changes the link command, which relinks. MSVC's
# /Brepro puts a hash of the image in its place, the same for the same sources too.
function(jumptask_fixed_link_time target)
  if(MSVC)
    target_link_options(${target} PRIVATE /Brepro)
  else()
    target_link_options(${target} PRIVATE -Wl,--insert-timestamp)
    set_target_properties(${target} PROPERTIES
      CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${JUMPTASK_LINK_TIME}"
      C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${JUMPTASK_LINK_TIME}")
  endif()
endfunction()

# jumptask_program_resources(TARGET PROGRAM NAME IDENTITY ID TITLE TEXT DESCRIPTION TEXT): the object
# library TARGET, the version resource and the embedded manifest of the shipped program NAME.exe (the
# relay, the opener): the project's version, CompanyName and ProductName, the FileDescription TEXT, and
# a manifest for the assembly ID that asks for no elevation and names Windows 7 to 11.
function(jumptask_program_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM;IDENTITY;TITLE;DESCRIPTION" "")
  set(program ${arg_PROGRAM})
  set(program_identity ${arg_IDENTITY})
  set(program_title ${arg_TITLE})
  set(program_description ${arg_DESCRIPTION})
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${program}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/jumptask-program.manifest.in ${manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/jumptask-program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc @ONLY)
  add_library(${target} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
endfunction()

# jumptask_without_c_runtime(TARGET ENTRY NAME): a program that starts at the function NAME (extern
# "C", no arguments, ends the process itself) and links nothing but the Windows DLLs it names, with no
# C runtime, no exceptions, no security cookie and no static constructors. Also: NO_SEH (nothing in it
# registers a structured exception handler), DYNAMIC_BASE with relocations, NX_COMPAT, aware of the
# terminal server (as MSVC's linker makes every program), and the link time stamp the sources fix, so
# that the same sources give the same bytes. The relay and the benchmark's floors without the C runtime
# are built with it.
function(jumptask_without_c_runtime target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ENTRY" "")
  jumptask_relay_code(${target})
  target_link_libraries(${target} PRIVATE kernel32)
  if(MSVC)
    # Stated for MSVC builds, which this project does not make itself: no default libraries, the
    # entry point, no buffer security check (jumptask_relay_code), no run-time checks, and an image
    # that does not change from build to build.
    target_compile_options(${target} PRIVATE /Zl $<$<CONFIG:Debug>:/RTC->)
    target_link_options(${target} PRIVATE
      /NODEFAULTLIB /ENTRY:${arg_ENTRY} /SAFESEH /DYNAMICBASE /NXCOMPAT /TSAWARE)
  else()
    set(entry ${arg_ENTRY})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(entry _${arg_ENTRY}) # 32-bit symbols carry a leading underscore
    endif()
    target_link_options(${target} PRIVATE
      -nostdlib -Wl,--entry=${entry} -Wl,--gc-sections
      -Wl,--no-seh -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware
      $<$<NOT:$<CONFIG:Debug>>:-s>)
  endif()
  jumptask_fixed_link_time(${target})
endfunction()
