"""Bulk calculation over NumPy columns: Formula.evaluate for the calls the module leaves."""
from __future__ import annotations

import datetime as _dt
import numbers
from typing import Any, Optional

import numpy as np

from ._errors import CalculationError

_ERROR_MODES = ("nan", "raise")
# The seconds the language reads as no moment: a moment function gives an error for it.
_NO_MOMENT = -1.0


def _fold(name: str) -> str:
    """A name as the language compares names: letters A-Z as a-z."""
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in name)


def _is_scalar(value: Any) -> bool:
    return (isinstance(value, (str, bytes, numbers.Number, _dt.date, np.generic))
            or (isinstance(value, np.ndarray) and value.ndim == 0))


def _column(name: str, value: Any) -> np.ndarray:
    """The values of one variable as an array of reals: datetimes count in seconds since 1970,
    and NaT is -1, which the language reads as no moment."""
    if hasattr(value, "to_numpy") and not isinstance(value, np.ndarray):
        dtype = getattr(value, "dtype", None)
        kind = getattr(dtype, "kind", "O")
        if kind in "biuf":
            return value.to_numpy(dtype=np.float64, na_value=np.nan)
        # Moments with a time zone as their instants in UTC, which is what seconds count from.
        value = value.to_numpy(dtype="datetime64[ns]") if kind == "M" else value.to_numpy()
    array = np.asarray(value)
    kind = array.dtype.kind
    if kind in "biuf":
        return array.astype(np.float64, copy=False)
    if kind == "M":
        seconds = array.astype("datetime64[s]")
        reals = seconds.astype(np.int64).astype(np.float64)
        reals[np.isnat(seconds)] = _NO_MOMENT
        return reals
    if kind == "m":
        return array.astype("timedelta64[ns]").astype(np.int64) / 1e9
    raise TypeError(f"the column for '{name}' holds {array.dtype} values: bulk calculation takes "
                    "numbers and datetimes (calculate texts one call at a time)")


def _assign(formula, args, values) -> list:
    names = formula.variables
    if len(args) > len(names):
        raise TypeError(f"the formula has {len(names)} variables, but {len(args)} values were given")
    slots: list = [None] * len(names)
    given = [False] * len(names)
    index = {_fold(n): k for k, n in enumerate(names)}
    for k, value in enumerate(args):
        slots[k], given[k] = value, True
    for key, value in values.items():
        k = index.get(_fold(key))
        if k is None:
            raise TypeError(f"the formula has no variable '{key}'")
        if given[k]:
            raise TypeError(f"the variable '{key}' is given twice")
        slots[k], given[k] = value, True
    for k, done in enumerate(given):
        if not done:
            raise TypeError(f"no value for the variable '{names[k]}'")
    return slots


def _prepare(formula, slots):
    """The columns (contiguous float64, flat) and scalars by variable, and the points' shape."""
    arrays = {k: _column(formula.variables[k], v) for k, v in enumerate(slots) if not _is_scalar(v)}
    try:
        shape = np.broadcast_shapes(*(a.shape for a in arrays.values()))
    except ValueError:
        lengths = ", ".join(f"{formula.variables[k]}: {a.shape}" for k, a in arrays.items())
        raise ValueError(f"the columns differ in length ({lengths})") from None
    columns = list(slots)
    for k, value in enumerate(slots):
        if k in arrays:
            columns[k] = np.ascontiguousarray(np.broadcast_to(arrays[k], shape)).reshape(-1)
        elif isinstance(value, np.ndarray):
            columns[k] = value.item()
        elif isinstance(value, np.generic):
            columns[k] = value.item()
    return columns, shape


def _output(out: Optional[np.ndarray], shape, columns) -> np.ndarray:
    if out is None:
        return np.empty(shape, dtype=np.float64)
    if not isinstance(out, np.ndarray) or out.dtype != np.float64 or out.shape != tuple(shape):
        raise ValueError(f"out must be a float64 array of shape {tuple(shape)}")
    if not out.flags.c_contiguous or not out.flags.writeable:
        raise ValueError("out must be C-contiguous and writeable")
    if any(isinstance(c, np.ndarray) and np.may_share_memory(out, c) for c in columns):
        raise ValueError("out must not overlap a column")
    return out


def _first_error(formula, columns, flat: np.ndarray) -> None:
    """Raises CalculationError for the first point whose result is an error (not just empty)."""
    for i in np.flatnonzero(np.isnan(flat)):
        point = [c[i] if isinstance(c, np.ndarray) else c for c in columns]
        try:
            formula(*[float(v) if isinstance(v, np.floating) else v for v in point])
        except CalculationError as error:
            raise CalculationError(error.message, int(i)) from error.__cause__


def evaluate(self, /, *args: Any, out: Optional[np.ndarray] = None, threads: Optional[int] = None,
             errors: str = "nan", **values: Any) -> np.ndarray:
    """Formula.evaluate for the calls the module does not take in one step of its own: columns
    to convert or broadcast, pandas Series, errors="raise", and every call that is wrong, which
    it raises for. The module takes contiguous float64 arrays of one length with scalars, and
    gives the same results; Formula.evaluate's own text tells what both do.
    """
    if errors not in _ERROR_MODES:
        raise ValueError(f"errors must be one of {_ERROR_MODES}, not {errors!r}")
    if threads is None:
        threads = 1
    if not isinstance(threads, numbers.Integral) or threads < 1:
        raise ValueError(f"threads must be a whole number of at least 1, not {threads!r}")
    columns, shape = _prepare(self, _assign(self, args, values))
    result = _output(out, shape, columns)
    flat = result.reshape(-1)
    failed = self._bulk(columns, flat, int(threads))
    if failed and errors == "raise":
        _first_error(self, columns, flat)
    return result
