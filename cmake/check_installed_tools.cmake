# Installs the built project into a scratch prefix and runs the installed
# command-line tool and Python module from an empty folder outside both the
# source and the prefix: each must find its data files in the installation.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... [-DPYTHON=... -DPYTHON_FOLDER=<relative to the prefix>]
#         -P check_installed_tools.cmake
include(${CMAKE_CURRENT_LIST_DIR}/scratch_install.cmake)

# The tool's analysis of a preset: presets and model come from share/tractus.
execute_process(COMMAND ${prefix}/bin/tractus analyse --preset AA
                WORKING_DIRECTORY ${elsewhere}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "F1 +[0-9]+\\.[0-9]")
  message(FATAL_ERROR "installed tractus analyse --preset AA failed (${result}):\n${output}${errors}")
endif()

if(PYTHON)
  set(script "import tractus; r = tractus.analyse(tractus.presets()['AA']); assert len(r.formants) >= 3, r.formants; print(r.formants[:3])")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/${PYTHON_FOLDER}
                          ${PYTHON} -c "${script}"
                  WORKING_DIRECTORY ${elsewhere}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "installed Python module failed (${result}):\n${output}${errors}")
  endif()
endif()
