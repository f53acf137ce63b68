"""The Python guide's examples: its >>> sessions as doctests, and its scripts run as they stand."""
import doctest
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import tarvenix

GUIDE = Path(os.environ.get("TARVENIX_SOURCE_DIR", Path(__file__).resolve().parents[2])) / "docs" / "python.md"
# A script starts a cluster of worker processes: bounded, so that a machine that cannot start it
# fails in time.
SCRIPT_TIMEOUT = 120


def scripts():
    """The guide's named Python blocks: (file name, code)."""
    return re.findall(r"```python (\S+)\n(.*?)```", GUIDE.read_text(), flags=re.S)


def test_the_sessions_show_what_python_prints():
    failures, tried = doctest.testfile(str(GUIDE), module_relative=False, report=True,
                                       optionflags=doctest.ELLIPSIS)
    assert tried > 20
    assert failures == 0


@pytest.mark.parametrize("name, code", scripts(), ids=[name for name, _ in scripts()])
def test_the_scripts_run(name, code, tmp_path):
    script = tmp_path / name
    script.write_text(code)
    # The script imports the package these tests import.
    package = str(Path(tarvenix.__file__).resolve().parents[1])
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [package] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]))
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True,
                          timeout=SCRIPT_TIMEOUT, cwd=tmp_path, env=environment)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "True"
