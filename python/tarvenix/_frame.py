"""Formulas over pandas frames: tarvenix.eval."""
from __future__ import annotations

from typing import Any, Optional

from ._bulk import _fold


def columns_for(frame, formula, values: dict) -> dict:
    """The value of each of the formula's variables: a keyword's, else the frame's column of that
    name, in its own spelling first, then in any letter case as the language reads names."""
    folded: dict = {}
    for column in frame.columns:
        if isinstance(column, str):
            folded.setdefault(_fold(column), []).append(column)
    given = {_fold(k): v for k, v in values.items()}
    chosen = {}
    for name in formula.variables:
        key = _fold(name)
        if key in given:
            chosen[name] = given[key]
        elif name in frame.columns:
            chosen[name] = frame[name]
        elif len(folded.get(key, ())) == 1:
            chosen[name] = frame[folded[key][0]]
        elif key in folded:
            raise KeyError(f"'{name}' matches the columns {folded[key]}: name one of them "
                           "as a keyword")
        else:
            raise KeyError(name)
    return chosen


def series_of(frame, formula, threads: Optional[int], errors: str, values: dict):
    import pandas as pd

    results = formula.evaluate(threads=threads, errors=errors, **columns_for(frame, formula, values))
    return pd.Series(results, index=frame.index, dtype="float64")


def eval(frame, source, *, threads: Optional[int] = None, errors: str = "nan", **values: Any):
    """Calculates the formula (a text, or a Formula) for every row of a pandas DataFrame and
    returns a float64 Series on the frame's index.

    Each variable is the column of its name (in any letter case, as formulas read names) unless a
    keyword gives it (an array of the frame's length, or a scalar for every row); a variable that
    is neither raises KeyError naming it. threads and errors are those of Formula.evaluate.
    """
    from . import Formula, compile

    formula = source if isinstance(source, Formula) else compile(source)
    return series_of(frame, formula, threads, errors, values)
