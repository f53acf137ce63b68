"""The stub of the compiled module names what the classes have, so that editors complete the
methods that are there and no others."""
import ast
from pathlib import Path

import pytest

import tarvenix

STUB = Path(tarvenix.__file__).with_name("_tarvenix.pyi")


def stubbed():
    tree = ast.parse(STUB.read_text())
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
            names |= {n.target.id for n in node.body if isinstance(n, ast.AnnAssign)}
            yield node.name, names


@pytest.mark.parametrize("name, members", list(stubbed()))
def test_the_stub_names_what_the_class_has(name, members):
    cls = getattr(tarvenix, name)
    public = {m for m in dir(cls) if not m.startswith("_")}
    assert {m for m in members if not hasattr(cls, m)} == set()
    assert public - members == set()


def test_the_package_is_typed():
    assert STUB.with_name("py.typed").exists()
