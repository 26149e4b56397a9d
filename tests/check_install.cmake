# Installs the build tree BUILD_DIR into a fresh PREFIX and runs the installed
# program with --version, expecting "inp2veld EXPECTED_VERSION".
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()
set(program "${PREFIX}/bin/inp2veld")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "not installed: ${program}\n${output}")
endif()
execute_process(COMMAND "${program}" --version
  RESULT_VARIABLE status OUTPUT_VARIABLE version ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT version STREQUAL "inp2veld ${EXPECTED_VERSION}\n")
  message(FATAL_ERROR "${program} --version gave status ${status}, output '${version}', "
    "errors '${errors}'; expected 'inp2veld ${EXPECTED_VERSION}'")
endif()
file(REMOVE_RECURSE "${PREFIX}")
