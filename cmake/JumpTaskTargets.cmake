# Settings every target of the project's own code gets.

if(JUMPTASK_SANITIZE)
  if(MSVC)
    add_compile_options(/fsanitize=address)
  else()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  endif()
endif()

function(jumptask_project_target target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    if(JUMPTASK_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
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

# A program whose entry point is wmain or wWinMain: mingw-w64 needs -municode to link it.
function(jumptask_wide_entry target)
  if(MINGW)
    target_link_options(${target} PRIVATE -municode)
  endif()
endfunction()

# Built as the shipped relay is: wide entry, no exception runtime, symbols stripped outside Debug.
# The benchmark's comparison programs use it too, so that they differ from the relay in code alone.
function(jumptask_lean_program target)
  jumptask_wide_entry(${target})
  jumptask_without_exceptions(${target})
  if(MINGW)
    target_link_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)
  endif()
endfunction()
