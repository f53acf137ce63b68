"""Bulk calculation over NumPy columns: bit-identity with one call per point, scalars, broadcasting,
dtypes and strides, NaN for empty and error results, errors="raise", out=, and threads."""
import threading

import numpy as np
import pytest

import tarvenix

# Formulas of every kind of step: numeric plans, branches, calls, and one the plan leaves to the
# pseudocode (a text).
FORMULAS = [
    "x * y + 1",
    "sin(x) * cos(y) + exp(-x)",
    "x ^ 2.5 - sqrt(abs(y))",
    "if(x > y, x / y, y - x)",
    "max(x, y, 0.5) + min(x, 2)",
    "len(string(x)) + y",
]


@pytest.mark.parametrize("source", FORMULAS)
@pytest.mark.parametrize("threads", [None, 4])
def test_evaluate_is_bit_identical_to_one_call_per_point(source, threads):
    rng = np.random.default_rng(7)
    x = rng.normal(scale=3, size=2000)
    y = rng.normal(scale=3, size=2000)
    x[::97] = 0.0
    f = tarvenix.compile(source)
    bulk = f.evaluate(x=x, y=y, threads=threads)
    single = np.array([f(x=float(a), y=float(b)) for a, b in zip(x, y)], dtype=np.float64)
    assert bulk.dtype == np.float64
    assert np.array_equal(bulk.view(np.int64), single.view(np.int64))


def test_scalars_hold_for_every_point_and_shapes_broadcast():
    f = tarvenix.compile("a * 10 + b")
    a = np.arange(6, dtype=np.float64).reshape(2, 3)
    assert np.array_equal(f.evaluate(a=a, b=1), a * 10 + 1)
    assert np.array_equal(f.evaluate(a=a, b=np.array([1.0, 2.0, 3.0])), a * 10 + [1, 2, 3])
    assert f.evaluate(a=2, b=3).shape == ()
    assert float(f.evaluate(a=2, b=3)) == 23.0
    # Scalars of every kind, texts too.
    assert np.array_equal(tarvenix.compile("x + len(t)").evaluate(x=[1, 2], t="abc"), [4.0, 5.0])
    with pytest.raises(ValueError, match="differ in length"):
        f.evaluate(a=[1, 2, 3], b=[1, 2])


@pytest.mark.parametrize("column", [
    np.arange(10, dtype=np.int32),
    np.arange(10, dtype=np.float32),
    np.arange(20, dtype=np.float64)[::2],
    list(range(10)),
    np.arange(10) > 4,
])
def test_other_dtypes_and_strides_are_converted(column):
    f = tarvenix.compile("x * 2")
    expected = np.asarray(column, dtype=np.float64) * 2
    assert np.array_equal(f.evaluate(x=column), expected)


def test_contiguous_float64_columns_are_read_in_place_and_out_is_written():
    f = tarvenix.compile("x + 1")
    x = np.arange(1000, dtype=np.float64)
    out = np.empty_like(x)
    assert f.evaluate(x=x, out=out) is out
    assert np.array_equal(out, x + 1)
    for bad in (np.empty(999), np.empty(1000, dtype=np.float32), np.empty(2000)[::2]):
        with pytest.raises(ValueError, match="out must"):
            f.evaluate(x=x, out=bad)
    with pytest.raises(ValueError, match="overlap"):
        f.evaluate(x=x, out=x)


# x itself above 0, the empty value down to -5, and below an error.
MIXED = 'if(x < -5, year("abc"), if(x > 0, x, empty))'


def test_empty_and_error_points_give_nan():
    f = tarvenix.compile(MIXED)
    out = f.evaluate(x=[1.0, -1.0, -10.0, 2.0])
    assert out[0] == 1.0 and out[3] == 2.0
    assert np.isnan(out[1]) and np.isnan(out[2])


def test_errors_raise_stops_at_the_first_error_not_at_an_empty_point():
    f = tarvenix.compile(MIXED)
    with pytest.raises(tarvenix.CalculationError) as raised:
        f.evaluate(x=[1.0, -1.0, -10.0, 2.0], errors="raise")
    assert raised.value.index == 2
    assert raised.value.message == "Invalid date or time"
    assert str(raised.value) == "at point 2: Invalid date or time"
    # Without an error, empty points stay NaN.
    out = f.evaluate(x=[1.0, -1.0], errors="raise")
    assert out[0] == 1.0 and np.isnan(out[1])
    with pytest.raises(ValueError, match="errors must be"):
        f.evaluate(x=[1.0], errors="ignore")


def test_datetime_columns_count_in_seconds_and_nat_is_no_moment():
    assert tarvenix.compile("t")(t=-1) == -1
    f = tarvenix.compile("year(t)")
    t = np.array(["2005-07-29T15:51:51", "1999-12-31T12:00:00", "NaT"], dtype="datetime64[s]")
    out = f.evaluate(t=t)
    assert out[:2].tolist() == [2005.0, 1999.0]
    assert np.isnan(out[2])


def test_texts_are_no_columns():
    with pytest.raises(TypeError, match="one call at a time"):
        tarvenix.compile("len(t)").evaluate(t=np.array(["a", "b"]))


@pytest.mark.parametrize("threads", [0, -1, 1.5, "2"])
def test_threads_must_be_a_positive_whole_number(threads):
    with pytest.raises(ValueError, match="threads"):
        tarvenix.compile("x").evaluate(x=[1.0], threads=threads)


def test_the_gil_is_released_so_threads_calculate_side_by_side():
    # Two Python threads, each with a formula of its own engine, over a long column: while one
    # calculates without the GIL the other runs; both give the results of one thread.
    x = np.linspace(0, 10, 400_000)
    formulas = [tarvenix.Engine().compile("sin(x) * x ^ 1.5 + sqrt(x)") for _ in range(2)]
    expected = formulas[0].evaluate(x=x)
    results = [None, None]
    inside = threading.Barrier(2, timeout=30)

    def work(k):
        inside.wait()
        results[k] = formulas[k].evaluate(x=x)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    assert all(np.array_equal(r, expected) for r in results)


def test_a_long_bulk_call_lets_another_thread_run():
    # While the engine calculates without the GIL, a thread that needs only the GIL gets on. A
    # machine too busy to run the thread in one call gets a few more calls.
    f = tarvenix.compile("sin(x) ^ 2 + cos(x) ^ 2")
    x = np.linspace(0, 1, 3_000_000)
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            stop.wait(0.0005)

    ticker = threading.Thread(target=tick)
    ticker.start()
    during = 0
    try:
        for _ in range(ATTEMPTS):
            before = len(ticks)
            f.evaluate(x=x)
            during = len(ticks) - before
            if during > 0:
                break
    finally:
        stop.set()
        ticker.join(timeout=30)
    assert during > 0


ATTEMPTS = 10


@pytest.mark.parametrize("column", [np.arange(3), np.zeros((3, 1)), np.zeros(6)[::2]])
def test_the_module_reads_no_column_but_contiguous_float64(column):
    # evaluate converts every column; the module beneath refuses what it would misread.
    with pytest.raises(TypeError, match="contiguous one-dimensional float64"):
        tarvenix.compile("x + 1")._bulk([column], np.empty(3), 1)


# evaluate takes the common call (contiguous float64 columns of one length, scalars, out=,
# threads) in one step in the module, and leaves every other call to the road in Python: each
# call below, on either road, gives what one call per point gives.
N = 50
_rng = np.random.default_rng(11)
X = _rng.normal(size=N)
Y = _rng.normal(size=N)
TWO_D = np.arange(12, dtype=np.float64).reshape(3, 4)
READ_ONLY = X.copy()
READ_ONLY.flags.writeable = False


@pytest.mark.parametrize("args, values, shape", [
    ((), {"x": X, "y": Y}, (N,)),
    ((X,), {"y": Y}, (N,)),
    ((), {"X": X, "Y": Y}, (N,)),
    ((), {"x": X[::2], "y": Y[::2]}, (N // 2,)),
    ((), {"x": X.astype(np.float32), "y": Y.astype(np.int64)}, (N,)),
    ((), {"x": X.astype(">f8"), "y": Y}, (N,)),
    ((), {"x": X, "y": 2.5}, (N,)),
    ((), {"x": X, "y": 3}, (N,)),
    ((), {"x": X, "y": True}, (N,)),
    ((), {"x": X, "y": np.float64(2.5)}, (N,)),
    ((), {"x": X, "y": Y[:1]}, (N,)),
    ((), {"x": TWO_D, "y": TWO_D.T.copy().T}, (3, 4)),
    ((), {"x": READ_ONLY, "y": Y}, (N,)),
    ((), {"x": X[:0], "y": Y[:0]}, (0,)),
    ((), {"x": X, "y": Y, "threads": 3}, (N,)),
    ((), {"x": X, "y": Y, "errors": "nan", "threads": None, "out": None}, (N,)),
])
def test_every_kind_of_call_gives_one_call_per_point(args, values, shape):
    f = tarvenix.compile("x * y - x / 3")
    result = f.evaluate(*args, **values)
    assert result.shape == shape and result.dtype == np.float64
    x = np.broadcast_to(np.asarray(args[0] if args else values.get("x", values.get("X")),
                                   dtype=np.float64), shape)
    y = np.broadcast_to(np.asarray(values.get("y", values.get("Y")), dtype=np.float64), shape)
    single = np.array([f(x=float(a), y=float(b)) for a, b in zip(x.flat, y.flat)])
    assert np.array_equal(result.reshape(-1).view(np.int64), single.view(np.int64))


def test_a_text_scalar_holds_for_every_point_of_a_float64_column():
    f = tarvenix.compile("x + len(t)")
    assert np.array_equal(f.evaluate(x=np.array([1.0, 2.0]), t="abc"), [4.0, 5.0])


BUFFER = np.arange(2 * N, dtype=np.float64)


@pytest.mark.parametrize("args, values, error, match", [
    ((), {"x": X, "y": Y[:-1]}, ValueError, "differ in length"),
    ((), {"x": X, "y": Y, "out": X}, ValueError, "overlap"),
    ((), {"x": BUFFER[:N], "y": Y, "out": BUFFER[N - 1:2 * N - 1]}, ValueError, "overlap"),
    ((), {"x": X, "y": Y, "out": np.empty(N - 1)}, ValueError, "out must"),
    ((), {"x": X, "y": Y, "out": READ_ONLY}, ValueError, "out must"),
    ((), {"x": X, "y": Y, "out": np.empty(N, dtype=np.float32)}, ValueError, "out must"),
    ((), {"x": X, "y": Y, "threads": 0}, ValueError, "threads"),
    ((), {"x": X, "y": Y, "threads": -2}, ValueError, "threads"),
    ((), {"x": X, "y": Y, "errors": "ignore"}, ValueError, "errors must"),
    ((), {"x": X, "y": Y, "z": X}, TypeError, "no variable 'z'"),
    ((X,), {"x": X, "y": Y}, TypeError, "given twice"),
    ((), {"x": X}, TypeError, "no value for the variable 'y'"),
    ((X, Y, X), {}, TypeError, "2 variables, but 3"),
])
def test_a_call_that_is_wrong_raises_on_either_road(args, values, error, match):
    f = tarvenix.compile("x * y - x / 3")
    with pytest.raises(error, match=match):
        f.evaluate(*args, **values)


def test_out_receives_the_results_and_is_returned_on_either_road():
    f = tarvenix.compile("x * y - x / 3")
    expected = f.evaluate(x=X, y=Y)
    for out, values in [(np.empty(N), {"x": X, "y": Y}), (np.empty(N), {"x": list(X), "y": Y})]:
        assert f.evaluate(**values, out=out) is out
        assert np.array_equal(out.view(np.int64), expected.view(np.int64))


def test_errors_raise_stops_at_the_first_error_of_float64_columns():
    f = tarvenix.compile(MIXED)
    with pytest.raises(tarvenix.CalculationError) as raised:
        f.evaluate(x=np.array([1.0, -1.0, -10.0, 2.0]), errors="raise")
    assert raised.value.index == 2
