"""Builds the compiled module of the `tractus` Python package with the
project's own CMake build, then packs it with the package's __init__.py and
the data files. Only the Python front end is configured: the MEX files, the
command line, the tests and the benchmarks are left out.

TRACTUS_PIP_BUILD_BASE chooses the folder of the intermediate build
(default: build/pip in the source tree); CMAKE_BUILD_PARALLEL_LEVEL the
number of compile jobs.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

root = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(tractus VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures and builds the target tractus_python with CMake, then puts
    the module where setuptools expects it and the data files beside it."""

    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        build_dir.mkdir(parents=True, exist_ok=True)
        subprocess.run(
            [
                "cmake", "-S", str(root), "-B", str(build_dir),
                "-DCMAKE_BUILD_TYPE=Release",
                f"-DPython3_EXECUTABLE={sys.executable}",
                "-DTRACTUS_BUILD_PYTHON=ON",
                "-DTRACTUS_BUILD_OCTAVE=OFF",
                "-DTRACTUS_BUILD_CLI=OFF",
                "-DTRACTUS_BUILD_TOOLS=OFF",
                "-DTRACTUS_BUILD_TESTS=OFF",
                "-DTRACTUS_BUILD_BENCHMARKS=OFF",
            ],
            check=True,
        )
        subprocess.run(
            ["cmake", "--build", str(build_dir), "--target", "tractus_python_package"],
            check=True,
        )
        assembled = build_dir / "python" / "tractus"
        built = sorted(assembled.glob("_tractus*.so")) + sorted(assembled.glob("_tractus*.pyd"))
        if not built:
            raise RuntimeError(f"the CMake build made no module _tractus in {assembled}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)
        data = target.parent / "data"
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(root / "data", data)


# The intermediate files, the package's metadata too, stay in one folder.
build_base = pathlib.Path(os.environ.get("TRACTUS_PIP_BUILD_BASE", root / "build" / "pip"))
build_base.mkdir(parents=True, exist_ok=True)

setup(
    version=project_version(),
    packages=["tractus"],
    package_dir={"tractus": "python/tractus"},
    ext_modules=[Extension("tractus._tractus", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(build_base)}, "egg_info": {"egg_base": str(build_base)}},
    zip_safe=False,
)
