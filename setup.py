# pip's way into the Python package vesqor (pyproject.toml names setuptools as the backend): the
# compiled module is built by the project's own CMake, one configure and the module's target.
"""Builds the package vesqor: src/python/vesqor as it is, and vesqor._vesqor by CMake."""
import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version() -> str:
    """The version in CMakeLists.txt's project(), which the module's __version__ also reports."""
    found = re.search(r"project\(vesqor VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
    if not found:
        raise RuntimeError("CMakeLists.txt: no project(vesqor VERSION ...)")
    return found.group(1)


class CMakeBuild(build_ext):
    """Configures the project in Release for this Python and builds the module's target only."""

    def build_extension(self, ext: Extension) -> None:
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DVESQOR_PYTHON=ON", "-DVESQOR_TESTS=OFF",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        try:  # pybind11 from the Python index brings its CMake files; Debian's pybind11-dev has
            import pybind11  # them where CMake looks by itself.
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        subprocess.run(configure, check=True)
        # The stub declares explain: a wheel without it would not be the typed package.
        if "VESQOR_HAS_EXPLAIN 1" not in (build / "include/vesqor/features.h").read_text():
            raise RuntimeError("GMP's C++ interface was not found, which explain needs: "
                               "install libgmp-dev (Debian) or gmp's development files")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "vesqor_python", "-j", jobs],
                       check=True)
        built = build / "python/vesqor" / ("_vesqor" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    packages=["vesqor"],
    package_dir={"vesqor": "src/python/vesqor"},
    package_data={"vesqor": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("vesqor._vesqor", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-python"}},
)
