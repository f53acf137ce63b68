"""Moments between the engine and Python: seconds since 1970 and datetime objects."""
from __future__ import annotations

import datetime as _dt
import math


def moment_of(seconds: int) -> _dt.datetime:
    """The datetime of a moment: aware, in the machine's local time zone, as the engine shows it."""
    return _dt.datetime.fromtimestamp(seconds, _dt.timezone.utc).astimezone()


def seconds_of(value: _dt.date) -> int:
    """The whole seconds since 1970 of a datetime (a naive one in local time) or a date's midnight."""
    if not isinstance(value, _dt.datetime):
        value = _dt.datetime.combine(value, _dt.time())
    return math.floor(value.timestamp())
