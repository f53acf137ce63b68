"""Tarvenix formulas for Python: compile a formula once, then calculate it for values, for NumPy
columns in bulk, for pandas frames (``tarvenix.eval``) and for Dask frames (``tarvenix.dask``).

    >>> import tarvenix
    >>> f = tarvenix.compile("2*x + y")
    >>> f(x=1.5, y=2)
    5.0
"""
from __future__ import annotations

import inspect
import threading
from typing import Any, Callable, Optional

from ._errors import CalculationError, FormulaSyntaxError
from ._tarvenix import Engine, Formula
from ._version import __version__
from ._frame import eval

__all__ = ["CalculationError", "Engine", "Formula", "FormulaSyntaxError", "compile", "eval",
           "default_engine", "__version__"]

_local = threading.local()


def default_engine() -> Engine:
    """The calling thread's own engine, made on its first use: an engine serves one thread."""
    engine = getattr(_local, "engine", None)
    if engine is None:
        engine = _local.engine = Engine()
    return engine


def compile(source: str) -> Formula:
    """Compiles source on the calling thread's default engine."""
    return default_engine().compile(source)


def _argument_range(function: Callable[..., Any]) -> tuple[int, int]:
    """The argument counts a callable takes by position: (fewest, most), most -1 for any number."""
    try:
        parameters = inspect.signature(function).parameters.values()
    except (TypeError, ValueError):
        return 0, -1
    positional = [p for p in parameters
                  if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)]
    fewest = sum(1 for p in positional if p.default is p.empty)
    if any(p.kind == p.VAR_POSITIONAL for p in parameters):
        return fewest, -1
    return fewest, len(positional)


def _define_function(self: Engine, name: str, function: Callable[..., Any], *,
                     min_args: Optional[int] = None, max_args: Optional[int] = None) -> None:
    """Defines the host function name, which formulas compiled afterwards call as name(...).

    The callable gets the arguments as Python values and returns a number, a str, a datetime or
    None (the plain empty value); an exception it raises becomes the calculation's error with the
    exception's text. Without min_args and max_args, the range comes from the callable's
    signature; max_args=None (with min_args given) or -1 takes any number.
    """
    if not callable(function):
        raise TypeError(f"a host function must be callable, not {type(function).__name__}")
    if min_args is None and max_args is None:
        min_args, max_args = _argument_range(function)
    self._define_function(name, function, 0 if min_args is None else min_args,
                          -1 if max_args is None else max_args)


def _enter(self: Engine) -> Engine:
    return self


def _exit(self: Engine, *exc: object) -> None:
    self.close()


def _engine_repr(self: Engine) -> str:
    return f"<tarvenix.Engine{' (closed)' if self.closed else ''}>"


def _formula_repr(self: Formula) -> str:
    return f"tarvenix.compile({self.source!r})"


def _reduce(self: Formula):
    # Pickled as its source: compiled again on the default engine where it is unpickled.
    return (compile, (self.source,))


Engine.define_function = _define_function
Engine.__enter__ = _enter
Engine.__exit__ = _exit
Engine.__repr__ = _engine_repr
Formula.__repr__ = _formula_repr
Formula.__reduce__ = _reduce
Engine.__module__ = Formula.__module__ = __name__
CalculationError.__module__ = FormulaSyntaxError.__module__ = __name__
