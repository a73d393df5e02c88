# Installs the Python package with pip into a fresh virtual environment,
# offline (no package index, the build backend from the system's packages),
# then imports it from an empty folder elsewhere and runs a short analysis
# and synthesis with the installed copy.
# Run as: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPYTHON=... -P check_pip_install.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(venv ${WORK_DIR}/venv)
set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result})")
  endif()
endfunction()

# The system's numpy, setuptools and wheel stay visible in the environment.
run_step("creating the virtual environment"
         ${PYTHON} -m venv --system-site-packages ${venv})
run_step("pip install"
         ${CMAKE_COMMAND} -E env TRACTUS_PIP_BUILD_BASE=${WORK_DIR}/pip_build
         CMAKE_BUILD_PARALLEL_LEVEL=4 PIP_DISABLE_PIP_VERSION_CHECK=1 --unset=PYTHONPATH
         ${venv}/bin/python -m pip install --no-build-isolation --no-index ${SOURCE_DIR})

set(check [=[
import os, sys
import numpy as np
import tractus
assert tractus.__file__.startswith(sys.argv[1]), f"tractus imported from {tractus.__file__}"
assert not os.path.exists("data"), "the current folder must not hold data/"
result = tractus.analyse(tractus.presets()["AA"], radiation=2)
targets = np.array([730.0, 1090.0, 2440.0])
assert np.all(np.abs(result.formants[:3] - targets) / targets < 0.05), result.formants
t = [0, 100]
signal = tractus.Synthesiser().synthesise(
    17, [t, [0.05, 0.05], [0, 1]], [t, [0.2, 0.2], [0, 1]], [t, [120, 100], [0, 1]],
    [t, [1, 1], [1, -1]], np.outer(result.areas, [1, 1]), result.lengths.sum() / 17)
assert signal.shape == (1001,) and np.all(np.isfinite(signal)) and np.abs(signal).max() > 0
print("pip-installed tractus: ok")
]=])
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH ${venv}/bin/python -c "${check}" ${venv}
  WORKING_DIRECTORY ${elsewhere}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the pip-installed package does not work from ${elsewhere}")
endif()
