"""Formulas for one set of values: every kind of result, variables, texts, moments, errors, and the
formula's life with its engine."""
import datetime as dt
import pickle
import threading

import pytest

import tarvenix


@pytest.mark.parametrize("source, values, expected", [
    ("2*x + y", {"x": 1.5, "y": 2}, 5.0),
    ("x / 4", {"x": 1}, 0.25),
    ("int(x)", {"x": 7.9}, 7),
    ("x > y", {"x": 3, "y": 2}, 1),
    ('t & "!"', {"t": "abc"}, "abc!"),
    ("len(t)", {"t": "abc"}, 3),
    ("empty", {}, None),
    ("x", {"x": True}, 1),
    ("x + 1", {"x": 2**40}, 2.0**40 + 1),
])
def test_results_come_back_as_python_values(source, values, expected):
    result = tarvenix.compile(source)(**values)
    assert result == expected
    assert type(result) is type(expected)


def test_arithmetic_is_real_as_the_language_reads_it():
    # Sums and products are reals in the language, also of integers.
    assert repr(tarvenix.compile("2*x+1")(x=3)) == "7.0"


def test_variables_are_named_in_the_formula_order_and_taken_in_any_case():
    f = tarvenix.compile("Beta * 10 + alpha")
    assert f.variables == ("Beta", "alpha")
    assert f(2, 3) == 23.0
    assert f(alpha=3, BETA=2) == 23.0
    assert f(2, alpha=3) == 23.0


@pytest.mark.parametrize("args, kwargs, text", [
    ((), {"x": 1}, "no value for the variable 'y'"),
    ((), {"x": 1, "y": 2, "z": 3}, "no variable 'z'"),
    ((1,), {"X": 2, "y": 3}, "given twice"),
    ((1, 2, 3), {}, "2 variables, but 3 values"),
    ((), {"x": [1], "y": 2}, "takes a number, a str or a datetime, not list"),
    ((), {"x": None, "y": 2}, "not NoneType"),
])
def test_wrong_values_raise_type_error(args, kwargs, text):
    f = tarvenix.compile("x + y")
    with pytest.raises(TypeError, match=text):
        f(*args, **kwargs)


def test_texts_beyond_ascii_go_in_and_out_unchanged():
    f = tarvenix.compile('"Grüße, " & name & " ✓"')
    assert f(name="Zoë 日本") == "Grüße, Zoë 日本 ✓"
    # The language counts bytes: a cut through a character keeps its bytes as surrogates, and
    # such a text goes back in as the same bytes.
    half = tarvenix.compile('left("ö", 1)')()
    assert half.encode("utf-8", "surrogateescape") == "ö".encode()[:1]
    assert tarvenix.compile("t & t")(t=half).encode("utf-8", "surrogateescape") == b"\xc3\xc3"


def test_a_nul_in_a_text_is_refused():
    with pytest.raises(ValueError, match="NUL"):
        tarvenix.compile("t")(t="a\0b")
    with pytest.raises(ValueError, match="NUL"):
        tarvenix.compile("1\0+2")


def test_moments_are_aware_datetimes_and_datetimes_go_in_as_seconds():
    moment = tarvenix.compile("DateTime(86400 * 366 + 61)")()
    assert isinstance(moment, dt.datetime)
    assert moment == dt.datetime(1971, 1, 2, 0, 1, 1, tzinfo=dt.timezone.utc)
    assert moment.tzinfo is not None
    aware = dt.datetime(2005, 7, 29, 15, 51, 51, tzinfo=dt.timezone.utc)
    assert tarvenix.compile("x")(x=aware) == int(aware.timestamp())
    assert tarvenix.compile("DateTime(x)")(x=aware) == aware
    # A naive datetime is local time, as datetime.timestamp reads it.
    naive = dt.datetime(2005, 7, 29, 15, 51, 51)
    assert tarvenix.compile("x")(x=naive) == int(naive.timestamp())
    assert tarvenix.compile("x")(x=dt.date(2005, 7, 29)) == int(dt.datetime(2005, 7, 29).timestamp())
    with pytest.raises(ValueError, match="1970 and 2038"):
        tarvenix.compile("x")(x=dt.datetime(1960, 1, 1))


def test_an_error_result_raises_calculation_error_with_the_message():
    f = tarvenix.compile("year(t) + 1")
    with pytest.raises(tarvenix.CalculationError, match="^Invalid date or time$") as raised:
        f(t="abc")
    assert raised.value.message == "Invalid date or time"
    assert raised.value.index is None
    assert f(t="2005/07/29") == 2006.0
    # A moment that holds no moment shows as that message too.
    with pytest.raises(tarvenix.CalculationError, match="Invalid date or time"):
        tarvenix.compile('date("abc")')()


def test_listing_shows_the_pseudocode():
    listing = tarvenix.compile("sin(x) + 1").listing()
    assert "sin" in listing.lower()


def test_a_formula_keeps_its_engine_alive():
    f = tarvenix.Engine().compile("x * 2")
    assert f(x=4) == 8.0
    assert isinstance(f.engine, tarvenix.Engine)


def test_a_closed_engine_refuses_its_formulas():
    with tarvenix.Engine() as engine:
        f = engine.compile("x + 1")
        assert f(x=1) == 2.0
    assert engine.closed
    with pytest.raises(RuntimeError, match="closed"):
        f(x=1)
    with pytest.raises(RuntimeError, match="closed"):
        engine.compile("1")


def test_formulas_of_one_engine_have_slots_of_their_own_and_give_them_back():
    engine = tarvenix.Engine()
    formulas = [engine.compile(f"x + {k}") for k in range(50)]
    assert [f(x=1) for f in formulas] == [1.0 + k for k in range(50)]
    del formulas
    again = [engine.compile(f"x * {k}") for k in range(50)]
    assert again[7](x=2) == 14.0


def test_formulas_pickle_as_their_source():
    f = tarvenix.compile("x ^ 2 + 1")
    copy = pickle.loads(pickle.dumps(f))
    assert copy.source == f.source
    assert copy(x=3) == f(x=3) == 10.0
    assert repr(copy) == "tarvenix.compile('x ^ 2 + 1')"


def test_each_thread_has_a_default_engine_of_its_own():
    seen = {}

    def work(name):
        seen[name] = (tarvenix.default_engine(), tarvenix.compile("x + 1")(x=1))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=30)
    engines = {id(e) for e, _ in seen.values()}
    assert len(engines) == 4
    assert all(result == 2.0 for _, result in seen.values())


def test_one_engine_used_from_many_threads_gives_each_its_own_result():
    engine = tarvenix.Engine()
    f = engine.compile("x * 3")
    results = {}

    def work(k):
        results[k] = [f(x=k + i) for i in range(200)]

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=30)
    assert results == {k: [3.0 * (k + i) for i in range(200)] for k in range(4)}


def test_a_memory_budget_makes_a_growing_text_the_error():
    engine = tarvenix.Engine()
    assert engine.memory_limit == 0
    double = engine.compile("t & t")
    assert len(double(t="a" * 5000)) == 10_000
    engine.memory_limit = 4096
    assert engine.memory_limit == 4096
    with pytest.raises(tarvenix.CalculationError, match="Engine memory budget exceeded"):
        double(t="a" * 5000)
    assert double(t="ab") == "abab"
    with pytest.raises(ValueError, match="bytes"):
        engine.memory_limit = -1
