# Installs the built project into a scratch prefix, then starts Octave in an
# empty folder outside both the source and the prefix, adds only the
# installed Octave folder to its path and runs a check script there, with
# that folder in the variable installed_folder. The script raises an error
# on the first failed check.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... -DOCTAVE=... -DOCTAVE_FOLDER=<relative to the prefix>
#         -DCHECK_SCRIPT=... -P check_install.cmake
include(${CMAKE_CURRENT_LIST_DIR}/scratch_install.cmake)

set(octave_folder ${prefix}/${OCTAVE_FOLDER})
if(NOT IS_DIRECTORY ${octave_folder})
  message(FATAL_ERROR "the installation has no Octave folder ${octave_folder}")
endif()
# The script is sourced rather than put on the path, so that the installed
# folder is the only one the check adds.
execute_process(
  COMMAND ${OCTAVE} --no-gui --norc --no-history --quiet --no-window-system --eval
          "installed_folder = '${octave_folder}'; addpath(installed_folder); source('${CHECK_SCRIPT}');"
  WORKING_DIRECTORY ${elsewhere}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the Octave check of the installed folder ${octave_folder} failed")
endif()
