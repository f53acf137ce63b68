"""Builds the compiled module tarvenix._tarvenix with the project's CMake (the checkout's root is
this folder's parent) and puts the engine library beside it, which the module finds there."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent.parent


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Tarvenix VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name: str) -> None:
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        build = Path(self.build_temp).resolve() / "cmake"
        target = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", f"-DPython3_EXECUTABLE={sys.executable}",
                        "-DTARVENIX_BUILD_TESTS=OFF", "-DTARVENIX_BUILD_BENCH=OFF",
                        "-DTARVENIX_BUILD_FRONTEND=OFF", "-DTARVENIX_PYTHON_BESIDE=ON"],
                       check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "tarvenix_python",
                        "-j", jobs], check=True)
        built = build / "python" / "tarvenix"
        target.mkdir(parents=True, exist_ok=True)
        for module in built.glob("_tarvenix*.so"):
            shutil.copy2(module, target / module.name)
        shutil.copy2(built / "_version.py", target / "_version.py")
        for library in (build / "library").glob("libtarvenix_engine.so.*"):
            if re.fullmatch(r"libtarvenix_engine\.so\.[0-9]+", library.name):  # the SONAME's
                shutil.copy2(library, target / library.name)


setup(version=project_version(), ext_modules=[CMakeExtension("tarvenix._tarvenix")],
      cmdclass={"build_ext": CMakeBuild})
