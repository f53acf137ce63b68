"""Formulas that do not compile: FormulaSyntaxError, its place in characters and its caret text."""
import pickle
import traceback

import pytest

import tarvenix


@pytest.mark.parametrize("source, piece", [
    ("2*+3", "*"),
    ('"Grüße" & ünknown(1)', "ünknown"),
    ("日本 + (1", "(1"),
    ("ä + ö +", "+"),
])
def test_the_place_counts_characters(source, piece):
    with pytest.raises(tarvenix.FormulaSyntaxError) as raised:
        tarvenix.compile(source)
    error = raised.value
    start = error.offset - 1
    assert source[start:start + error.length] == piece
    assert error.source == source
    assert isinstance(error, SyntaxError)


def test_str_shows_the_source_with_a_caret_under_the_piece():
    with pytest.raises(tarvenix.FormulaSyntaxError) as raised:
        tarvenix.compile("1 + foo(2)")
    text = str(raised.value)
    lines = text.split("\n")
    assert lines[0] == raised.value.msg
    assert lines[1] == "  1 + foo(2)"
    assert lines[2].index("^") == lines[1].index("foo")
    assert lines[2].strip() == "^" * raised.value.length


def test_the_caret_of_wide_characters_keeps_to_the_columns():
    with pytest.raises(tarvenix.FormulaSyntaxError) as raised:
        tarvenix.compile('"日本" & *')
    lines = str(raised.value).split("\n")
    # Each of the two wide characters takes two columns on a terminal.
    assert lines[2].index("^") == 2 + len('"日本" & ') + 2


def test_a_traceback_places_the_caret_as_for_any_syntax_error():
    with pytest.raises(tarvenix.FormulaSyntaxError) as raised:
        tarvenix.compile("x + + ")
    shown = "".join(traceback.format_exception_only(type(raised.value), raised.value))
    assert "x + + " in shown
    caret_line = [line for line in shown.splitlines() if "^" in line][0]
    source_line = [line for line in shown.splitlines() if "x + +" in line][0]
    assert caret_line.index("^") - source_line.index("x") == raised.value.offset - 1


def test_an_undeclared_name_is_placed():
    engine = tarvenix.Engine()
    engine.declared_names_only = True
    engine.declare("x")
    assert engine.declared_names_only
    assert engine.compile("x * 2")(x=2) == 4.0
    with pytest.raises(tarvenix.FormulaSyntaxError, match="Undeclared name 'y'") as raised:
        engine.compile("x * y")
    assert raised.value.offset == 5 and raised.value.length == 1


def test_a_syntax_error_pickles():
    with pytest.raises(tarvenix.FormulaSyntaxError) as raised:
        tarvenix.compile("1 +\n 2 *")
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (copy.lineno, copy.offset, copy.length, str(copy)) == (
        raised.value.lineno, raised.value.offset, raised.value.length, str(raised.value))
    assert copy.lineno == 2
