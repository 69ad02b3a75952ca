# cmake -DQB_BUILD_DIR=DIR -DQB_PRESET=NAME -P build-if-configured.cmake:
# builds DIR if it has been configured, else says how to configure it.
if(EXISTS ${QB_BUILD_DIR}/CMakeCache.txt)
  # A build of its own, not a part of the caller's make: its own job count.
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                          ${CMAKE_COMMAND} --build ${QB_BUILD_DIR} --parallel ${jobs}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${QB_BUILD_DIR} failed")
  endif()
else()
  message(STATUS "${QB_PRESET} build not configured at ${QB_BUILD_DIR} "
                 "(cmake --preset ${QB_PRESET}); its tests will skip")
endif()
