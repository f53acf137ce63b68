"""pandas frames: tarvenix.eval takes the variables from the columns by name, in any letter case,
and returns a Series on the frame's index."""
import numpy as np
import pandas as pd
import pytest

import tarvenix


@pytest.fixture
def frame():
    return pd.DataFrame({"Price": [10.0, 20.0, 30.0], "qty": [1, 2, 3],
                         "when": pd.to_datetime(["2005-07-29", "2010-01-01", None])},
                        index=["a", "b", "c"])


def test_columns_by_name_in_any_case_and_the_frames_index(frame):
    result = tarvenix.eval(frame, "price * QTY")
    assert isinstance(result, pd.Series)
    assert result.dtype == np.float64
    assert list(result.index) == ["a", "b", "c"]
    assert result.tolist() == [10.0, 40.0, 90.0]


def test_keywords_give_variables_and_win_over_columns(frame):
    assert tarvenix.eval(frame, "price * rate", rate=0.5).tolist() == [5.0, 10.0, 15.0]
    assert tarvenix.eval(frame, "price + qty", qty=np.array([1.0, 1.0, 1.0])).tolist() == [
        11.0, 21.0, 31.0]


def test_a_name_that_is_no_column_raises_key_error_naming_it(frame):
    with pytest.raises(KeyError, match="discount"):
        tarvenix.eval(frame, "price - discount")


def test_columns_that_differ_only_in_case_need_the_exact_name():
    frame = pd.DataFrame({"x": [1.0], "X": [2.0]})
    assert tarvenix.eval(frame, "X * 10").tolist() == [20.0]
    with pytest.raises(KeyError, match="matches the columns"):
        tarvenix.eval(pd.DataFrame({"val": [1.0], "VAL": [2.0]}), "Val + 1")


def test_datetime_and_nullable_columns(frame):
    years = tarvenix.eval(frame, "year(when)")
    assert years.tolist()[:2] == [2005.0, 2010.0]
    assert np.isnan(years.iloc[2])
    nullable = pd.DataFrame({"n": pd.array([1, None, 3], dtype="Int64")})
    result = tarvenix.eval(nullable, "n * 2")
    assert result.iloc[0] == 2.0 and np.isnan(result.iloc[1]) and result.iloc[2] == 6.0


def test_moments_with_a_time_zone_count_their_instant():
    instants = pd.Series(pd.to_datetime(["2005-07-29 15:51:51", None]).tz_localize("Europe/Berlin"))
    frame = pd.DataFrame({"t": instants})
    seconds = tarvenix.eval(frame, "t")
    assert seconds.iloc[0] == instants.iloc[0].timestamp()
    assert seconds.iloc[1] == -1.0  # NaT: no moment


def test_a_formula_object_and_threads(frame):
    f = tarvenix.compile("price / qty")
    assert tarvenix.eval(frame, f, threads=2).tolist() == [10.0, 10.0, 10.0]


def test_an_empty_frame_gives_an_empty_series():
    result = tarvenix.eval(pd.DataFrame({"x": pd.Series([], dtype=float)}), "x + 1")
    assert len(result) == 0 and result.dtype == np.float64
