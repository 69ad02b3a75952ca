# The Windows builds the host build tests and ships: win32 (the product) and
# win64 (for Wine's 64-bit mode). By default they are the presets' folders
# beside this build (build/host -> build/win32, build/win64); point the cache
# variables elsewhere for other layouts. Tests and the tool reach the
# Windows artifacts only through QB_WIN32_BIN_DIR and QB_WIN64_BIN_DIR.
get_filename_component(qb_builds_root ${CMAKE_BINARY_DIR} DIRECTORY)
set(QB_WIN32_BUILD_DIR ${qb_builds_root}/win32 CACHE PATH "binary folder of the win32 build (the product)")
set(QB_WIN64_BUILD_DIR ${qb_builds_root}/win64 CACHE PATH "binary folder of the win64 build")
set(QB_WIN32_BIN_DIR ${QB_WIN32_BUILD_DIR}/bin)
set(QB_WIN64_BIN_DIR ${QB_WIN64_BUILD_DIR}/bin)

# Every host build brings the configured Windows builds up to date first, so
# the tests never judge a stale installer. A build not configured is
# reported and left out; the tests that need it then skip.
add_custom_target(windows_builds ALL
  COMMAND ${CMAKE_COMMAND} -DQB_BUILD_DIR=${QB_WIN32_BUILD_DIR} -DQB_PRESET=win32
          -P ${CMAKE_CURRENT_LIST_DIR}/build-if-configured.cmake
  COMMAND ${CMAKE_COMMAND} -DQB_BUILD_DIR=${QB_WIN64_BUILD_DIR} -DQB_PRESET=win64
          -P ${CMAKE_CURRENT_LIST_DIR}/build-if-configured.cmake
  COMMENT "Bringing the Windows builds up to date"
  USES_TERMINAL)

# `cmake --install` puts the tool in bin/ and the win32 installer it builds on
# in share/quorbell/, where the tool looks for it.
install(FILES ${QB_WIN32_BIN_DIR}/quorbell-setup.exe DESTINATION share/quorbell OPTIONAL)
