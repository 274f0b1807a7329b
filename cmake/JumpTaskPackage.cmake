# The install tree: the owner's library as the CMake package jumptask-relay, its DLL, and the relay.
#   include/jumptask/          the public headers, the C interface's jumptask.h among them
#   lib/                       the owner's static library (and the decoding one it uses), and the DLL's import library
#   lib/jumptask-owner.def     the DLL's exports, for MSVC's lib /def: decorated on x86, plain on x64
#   lib/cmake/jumptask-relay/  the package: find_package(jumptask-relay CONFIG REQUIRED)
#   bin/jumptask-owner.dll     the C interface, for C and other languages
#   bin/jumptask-relay.exe     the 32-bit relay (a 64-bit build installs the one it made or was given)
#   bin/jumptask-opener.exe    the 32-bit opener, likewise
#   bin/jumptask-explain.exe   what the relay makes of an argument, for this build's architecture
# The files the release zip takes from a build are also in the component release, which
# scripts/package installs on its own.
include(CMakePackageConfigHelpers)
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/jumptask-relay)

# The decoding library goes too: the owner's static library reads the opener's command line with it.
install(TARGETS jumptask_protocol jumptask_decode jumptask_owner EXPORT jumptask-relay-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET jumptask_owner_c)
  install(TARGETS jumptask_owner_c EXPORT jumptask-relay-targets
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT release
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT release)
  # On x86 the decorated list, from which an import library maps the names C compilers ask for; on x64
  # the plain list the DLL is linked with.
  install(FILES ${JUMPTASK_OWNER_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME jumptask-owner.def COMPONENT release)
endif()
if(TARGET jumptask-explain)
  install(TARGETS jumptask-explain RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT release)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/jumptask DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT jumptask-relay-targets NAMESPACE jumptask:: DESTINATION ${package_folder})

if(JUMPTASK_BUILDS_RELAY)
  install(TARGETS jumptask-relay jumptask-opener RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT release)
else()
  if(TARGET jumptask::relay)
    install(PROGRAMS $<TARGET_FILE:jumptask::relay> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME jumptask-relay.exe)
  endif()
  if(TARGET jumptask::opener)
    install(PROGRAMS $<TARGET_FILE:jumptask::opener> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME jumptask-opener.exe)
  endif()
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/JumpTaskShipRelay.cmake ${CMAKE_CURRENT_LIST_DIR}/JumpTaskWindowsProgram.cmake
          DESTINATION ${package_folder})
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/jumptask-relay-config.cmake.in
  ${PROJECT_BINARY_DIR}/jumptask-relay-config.cmake
  INSTALL_DESTINATION ${package_folder}
  PATH_VARS CMAKE_INSTALL_BINDIR)
# Not architecture-independent: a 64-bit application finds only the 64-bit package, and the other way round.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/jumptask-relay-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/jumptask-relay-config.cmake ${PROJECT_BINARY_DIR}/jumptask-relay-config-version.cmake
        DESTINATION ${package_folder})
