"""Dask frames on a real local cluster of two worker processes: the same values as tarvenix.eval
on the whole frame, and one compile per worker, not one per partition."""
import numpy as np
import pandas as pd
import pytest

import tarvenix
import tarvenix.dask

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")

# Bounds of the cluster's life, so that a machine that cannot start it fails in time.
CLUSTER_TIMEOUT = 60
ROWS = 20_000
PARTITIONS = 8
SOURCE = "if(x > 0.5, sqrt(x) * Y, x ^ 3 - y)"


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, timeout=CLUSTER_TIMEOUT)
    with distributed.Client(cluster, timeout=CLUSTER_TIMEOUT) as c:
        yield c
    cluster.close(timeout=CLUSTER_TIMEOUT)


def frame():
    rng = np.random.default_rng(24)
    return pd.DataFrame({"x": rng.random(ROWS), "y": rng.normal(size=ROWS),
                         "other": np.arange(ROWS)},
                        index=pd.RangeIndex(1000, 1000 + ROWS))


def test_the_cluster_gives_what_one_process_gives(client):
    whole = frame()
    expected = tarvenix.eval(whole, SOURCE)
    spread = dd.from_pandas(whole, npartitions=PARTITIONS)
    result = tarvenix.dask.evaluate(spread, SOURCE)
    assert isinstance(result, dd.Series)
    computed = result.compute()
    pd.testing.assert_index_equal(computed.index, whole.index)
    assert np.array_equal(computed.to_numpy(), expected.to_numpy(), equal_nan=True)
    # Both workers calculated, each compiling the formula once for all of its partitions.
    counts = client.run(tarvenix.dask.compiles)
    assert len(counts) == 2
    assert all(count == 1 for count in counts.values()), counts


def test_keywords_reach_the_workers(client):
    spread = dd.from_pandas(frame(), npartitions=PARTITIONS)
    result = tarvenix.dask.evaluate(spread, "x * scale + y", scale=10).compute()
    whole = frame()
    assert np.array_equal(result.to_numpy(), (whole.x * 10 + whole.y).to_numpy())


def test_a_formula_that_does_not_compile_fails_before_the_cluster_works():
    spread = dd.from_pandas(frame(), npartitions=2)
    with pytest.raises(tarvenix.FormulaSyntaxError):
        tarvenix.dask.evaluate(spread, "x +")
