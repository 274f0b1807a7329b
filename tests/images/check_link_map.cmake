# A program without the C runtime (the relay, the opener) runs no static constructors: nothing would
# call them, so an object that needs one (a global with a constructor, say) must not be linked in
# unnoticed. Reads the link map and fails when any object file contributes to .ctors, .init_array or
# .tls.
#   cmake -DMAP=jumptask-relay.map -P check_link_map.cmake
file(STRINGS "${MAP}" lines REGEX "^ \\.(ctors|ctor|init_array|tls)[.$A-Za-z0-9_]*[ \t]+0x[0-9a-f]+[ \t]+0x[0-9a-f]+")
set(contributions)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "[ \t]0x0+[ \t]") # an empty contribution is none
    list(APPEND contributions "${line}")
  endif()
endforeach()
if(contributions)
  list(JOIN contributions "\n" shown)
  message(FATAL_ERROR "${MAP}: the program would need static constructors or thread-local storage:\n${shown}")
endif()
if(NOT EXISTS "${MAP}")
  message(FATAL_ERROR "no link map at ${MAP}")
endif()
