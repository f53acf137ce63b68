#!/usr/bin/env bash
# The guide's pip install, offline: a copy of the checkout (so that pip's build stays out of the
# source tree) is installed into a fresh virtual environment made from Debian's interpreter with
# the system's packages, and the installed package calculates, with the engine library it
# carries, outside the build tree.
# Usage: pip_install.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/checkout"
tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude=./python/build \
    --exclude='./python/*.egg-info' -cf - . | tar -C "$work/checkout" -xf -
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
cd "$work/checkout"
"$work/venv/bin/pip" install --no-build-isolation --no-index --quiet ./python
cd "$work"
printed="$("$work/venv/bin/python3" -c "import tarvenix; print(tarvenix.compile('2*x+1')(x=3))")"
[ "$printed" = "7.0" ] || { echo "printed '$printed', not 7.0" >&2; exit 1; }
"$work/venv/bin/python3" -c "
import importlib.metadata as m, pathlib, tarvenix
assert m.metadata('tarvenix')['License'] == 'MIT', m.metadata('tarvenix')['License']
assert m.version('tarvenix') == tarvenix.__version__
assert str(pathlib.Path(tarvenix.__file__)).startswith('$work/venv/'), tarvenix.__file__
import numpy as np
assert tarvenix.compile('x * 2').evaluate(x=np.arange(3)).tolist() == [0.0, 2.0, 4.0]
"
echo "pip install ./python: installed and calculated"
