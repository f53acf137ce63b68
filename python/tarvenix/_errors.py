"""The exceptions of tarvenix: formulas that do not compile, and results that are errors."""
from __future__ import annotations

import unicodedata
from typing import Optional


class CalculationError(Exception):
    """A calculation whose result is an error value; ``message`` is the engine's message.

    ``index`` is the point of a bulk calculation that failed (``errors="raise"``), else None.
    """

    def __init__(self, message: str, index: Optional[int] = None) -> None:
        super().__init__(message)
        self.message = message
        self.index = index

    def __str__(self) -> str:
        if self.index is None:
            return self.message
        return f"at point {self.index}: {self.message}"

    def __reduce__(self):
        return (type(self), (self.message, self.index))


def _columns(text: str) -> int:
    """The width of text on a terminal: wide East Asian characters take two columns."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


class FormulaSyntaxError(SyntaxError):
    """A formula that does not compile.

    As for every SyntaxError, ``lineno`` and ``offset`` place the piece the message names: the line
    from 1 and the column in that line from 1, counted in characters; ``end_offset`` is the column
    after the piece and ``length`` its length in characters. ``msg`` is the engine's message,
    ``source`` the whole formula and ``text`` its line. ``str()`` shows the message, the line and
    a caret line under the piece.
    """

    def __init__(self, message: str, source: str, start: int, length: int) -> None:
        line_start = source.rfind("\n", 0, start) + 1
        line_end = source.find("\n", start)
        if line_end < 0:
            line_end = len(source)
        lineno = source.count("\n", 0, start) + 1
        column = start - line_start + 1
        end = column + max(min(length, line_end - start), 1)
        super().__init__(message, ("<formula>", lineno, column, source[line_start:line_end],
                                   lineno, end))
        self.source = source
        self.length = length

    def __str__(self) -> str:
        line = self.text or ""
        start = (self.offset or 1) - 1
        width = max(_columns(line[start:(self.end_offset or start + 2) - 1]), 1)
        return f"{self.msg}\n  {line}\n  {' ' * _columns(line[:start])}{'^' * width}"

    def __reduce__(self):
        lines = self.source.split("\n")
        start = sum(len(line) + 1 for line in lines[: (self.lineno or 1) - 1]) + (self.offset or 1) - 1
        return (type(self), (self.msg, self.source, start, self.length))
