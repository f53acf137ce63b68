"""Host functions and constants written in Python: values in and out, argument ranges, exceptions
that become the calculation's error, and names the engine refuses."""
import datetime as dt

import numpy as np
import pytest

import tarvenix


@pytest.fixture
def engine():
    with tarvenix.Engine() as e:
        yield e


def test_arguments_arrive_as_python_values(engine):
    seen = []
    engine.define_function("look", lambda *values: seen.extend(values) or len(values))
    f = engine.compile('look(1.5, int(2), "ü", DateTime(86400), empty, year("x"))')
    assert f() == 6
    assert seen[:5] == [1.5, 2, "ü", dt.datetime(1970, 1, 2, tzinfo=dt.timezone.utc), None]
    assert isinstance(seen[5], tarvenix.CalculationError)
    assert seen[5].message == "Invalid date or time"


@pytest.mark.parametrize("returned, expected", [
    (2.5, 2.5), (3, 3), (True, 1), (2**40, 2.0**40), ("Grüße", "Grüße"), (None, None),
    (np.float32(0.5), 0.5), (np.int64(7), 7),
    (dt.datetime(1970, 1, 2, tzinfo=dt.timezone.utc), dt.datetime(1970, 1, 2, tzinfo=dt.timezone.utc)),
])
def test_results_go_back_as_values_of_the_language(engine, returned, expected):
    engine.define_function("give", lambda: returned)
    result = engine.compile("give()")()
    assert result == expected and type(result) is type(expected)


def test_the_argument_range_comes_from_the_signature(engine):
    def clip(x, low=0.0, high=1.0):
        return min(max(x, low), high)

    engine.define_function("clip", clip)
    assert engine.compile("clip(5)")() == 1.0
    assert engine.compile("clip(5, 0, 10)")() == 5
    for source in ("clip()", "clip(1, 2, 3, 4)"):
        with pytest.raises(tarvenix.FormulaSyntaxError, match="Wrong number of arguments"):
            engine.compile(source)
    engine.define_function("anything", lambda *a: len(a))
    assert engine.compile("anything(1, 2, 3, 4, 5)")() == 5
    engine.define_function("pair", lambda *a: len(a), min_args=2, max_args=2)
    with pytest.raises(tarvenix.FormulaSyntaxError):
        engine.compile("pair(1)")


def test_an_exception_becomes_the_calculation_error_with_its_text(engine):
    def fail(x):
        raise ValueError(f"no square root of {x}")

    engine.define_function("fail", fail)
    f = engine.compile("fail(x) + 1")
    with pytest.raises(tarvenix.CalculationError, match=r"^no square root of -2\.0$") as raised:
        f(x=-2.0)
    assert isinstance(raised.value.__cause__, ValueError)
    # The error travels as a value: IsEmpty sees it, and the next calculation is clean.
    assert engine.compile("IsEmpty(fail(1))")() == 1
    engine.define_function("quiet", lambda: (_ for _ in ()).throw(KeyError()))
    with pytest.raises(tarvenix.CalculationError, match="KeyError"):
        engine.compile("quiet()")()


def test_an_exception_in_bulk_gives_nan_or_raises_with_the_point(engine):
    def inverse(x):
        if x == 0:
            raise ZeroDivisionError("zero has no inverse")
        return 1 / x

    engine.define_function("inverse", inverse)
    f = engine.compile("inverse(x)")
    out = f.evaluate(x=np.array([2.0, 0.0, 4.0]))
    assert out[0] == 0.5 and np.isnan(out[1]) and out[2] == 0.25
    with pytest.raises(tarvenix.CalculationError, match="at point 1: zero has no inverse") as raised:
        f.evaluate(x=[2.0, 0.0, 4.0], errors="raise")
    assert raised.value.index == 1


def test_a_wrong_return_type_is_the_error(engine):
    engine.define_function("listy", lambda: [1])
    with pytest.raises(tarvenix.CalculationError, match="returned a list"):
        engine.compile("listy()")()


def test_a_host_function_cannot_use_its_own_engine_but_may_use_another(engine):
    other = tarvenix.Engine().compile("x * 10")
    inner = engine.compile("1")
    engine.define_function("outer", lambda x: other(x=x))
    engine.define_function("own", lambda: inner())
    assert engine.compile("outer(2)")() == 20.0
    with pytest.raises(tarvenix.CalculationError, match="own engine"):
        engine.compile("own()")()


def test_keyboard_interrupt_is_raised_itself(engine):
    def stop():
        raise KeyboardInterrupt

    engine.define_function("stop", stop)
    with pytest.raises(KeyboardInterrupt):
        engine.compile("stop()")()


def test_a_definition_again_replaces_the_function(engine):
    engine.define_function("f", lambda: 1)
    g = engine.compile("f()")
    engine.define_function("F", lambda: 2)
    assert g() == 2


def test_constants(engine):
    engine.define_constant("rate", 0.25)
    engine.define_constant("unit", "m²")
    assert engine.compile('x * rate & " " & unit')(x=4) == "1 m²"
    with pytest.raises(ValueError, match="taken"):
        engine.define_constant("rate", 1)
    with pytest.raises(TypeError, match="a number or a str"):
        engine.define_constant("things", [1])


@pytest.mark.parametrize("name, text", [("sin", "taken"), ("pi", "taken"), ("no name", "plain name"),
                                        ("", "plain name")])
def test_refused_names(engine, name, text):
    with pytest.raises(ValueError, match=text):
        engine.define_function(name, lambda: 1)
