"""Formulas over Dask frames: tarvenix.dask.evaluate, partition by partition on the workers.

Each worker process has one engine, made on the first partition it calculates, and compiles each
formula once, however many partitions it calculates. Dask's worker processes import the main
module again when they start, so a script keeps its cluster code under
``if __name__ == "__main__":``.
"""
from __future__ import annotations

import functools
import threading
from typing import Any, Optional

from . import Engine, Formula, compile as _compile
from ._frame import series_of

_lock = threading.Lock()
_engine: Optional[Engine] = None
_formulas: dict = {}
_compiles = 0


def _formula(source: str) -> Formula:
    """This process's formula of source, compiled on its first use."""
    global _engine, _compiles
    with _lock:
        formula = _formulas.get(source)
        if formula is None:
            if _engine is None:
                _engine = Engine()
            formula = _formulas[source] = _engine.compile(source)
            _compiles += 1
        return formula


def compiles() -> int:
    """How many formulas this process has compiled for Dask partitions."""
    return _compiles


def _partition(frame, *, source: str, threads: Optional[int], errors: str, values: dict):
    return series_of(frame, _formula(source), threads, errors, values)


def evaluate(frame, source, *, threads: Optional[int] = None, errors: str = "nan",
             **values: Any):
    """A Dask Series of the formula (a text, or a Formula, sent as its text) for every row of a
    Dask DataFrame, calculated partition by partition with map_partitions.

    Columns and keywords are taken as tarvenix.eval takes them; the formula is compiled here once
    first, so that a formula that does not compile raises FormulaSyntaxError at once.
    """
    import pandas as pd

    text = source.source if isinstance(source, Formula) else source
    _compile(text)
    work = functools.partial(_partition, source=text, threads=threads, errors=errors,
                             values=values)
    return frame.map_partitions(work, meta=pd.Series(dtype="float64"))
