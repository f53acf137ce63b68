#!/usr/bin/python3
"""Benchmark of the Python package: the ten harness formulas at 10^6 points against NumPy written
as the formula reads, numexpr at 1 and 8 threads and pandas.eval; one scalar call against a plain
Python function; the bit-identity of the results with Python's math; and, with --dask, a Dask
frame of 10^7 rows on a local cluster of two workers against tarvenix.eval in one process.

Run it on the build's package, with Debian's interpreter:

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py [--dask]

It prints markdown tables (medians of repeated runs, ratios Tarvenix / peer) for bench/README.md.
"""
from __future__ import annotations

import argparse
import math
import os
import re
import statistics
import subprocess
import sys
import time
import timeit
from pathlib import Path

import numpy as np
import numexpr
import pandas as pd

import tarvenix

POINTS = 1_000_000
REPEATS = 15           # runs at least of each bulk measurement, taken in turn; the median is taken
SCALAR_CALLS = 200_000 # calls per scalar measurement
SCALAR_REPEATS = 7
DASK_ROWS = 10_000_000
HARNESS = Path(__file__).resolve().parent / "harness.h"

# Each harness formula in the peers' spellings, as the formula reads: NumPy with np.power for ^
# and np.where for if, numexpr and pandas.eval (None where it has no spelling), and Python's
# math for one point (math.pow for ^), which calls the C library as Tarvenix does.
PI = "3.141592653589793"
PEERS = {
    "plus1": (lambda x, y: x + 1, "x+1", "x+1", lambda x, y: x + 1),
    "affine": (lambda x, y: 2 * x + 1, "2*x+1", "2*x+1", lambda x, y: 2 * x + 1),
    "linear": (lambda x, y: x * y + 3 * x - y / 2, "x*y+3*x-y/2", "x*y+3*x-y/2",
               lambda x, y: x * y + 3 * x - y / 2),
    "ratio": (lambda x, y: (x + 1) * (x - 1) / (x * x + 1), "(x+1)*(x-1)/(x*x+1)",
              "(x+1)*(x-1)/(x*x+1)", lambda x, y: (x + 1) * (x - 1) / (x * x + 1)),
    "trig": (lambda x, y: np.power(np.sin(x), 2) + np.power(np.cos(x), 2),
             "sin(x)**2+cos(x)**2", "sin(x)**2+cos(x)**2",
             lambda x, y: math.pow(math.sin(x), 2) + math.pow(math.cos(x), 2)),
    "hypot": (lambda x, y: np.sqrt(x * x + y * y), "sqrt(x*x+y*y)", "sqrt(x*x+y*y)",
              lambda x, y: math.sqrt(x * x + y * y)),
    "gauss": (lambda x, y: np.exp(-x * x / 2) / np.sqrt(2 * np.pi),
              f"exp(-x*x/2)/sqrt(2*{PI})", f"exp(-x*x/2)/sqrt(2*{PI})",
              lambda x, y: math.exp(-(x * x / 2)) / math.sqrt(2 * math.pi)),
    "if": (lambda x, y: np.where(x < 0.7, x * 2, y - x), "where(x<0.7, x*2, y-x)", None,
           lambda x, y: x * 2 if x < 0.7 else y - x),
    "absmax": (lambda x, y: np.abs(x - y) + np.maximum(x, y) - np.minimum(x, y),
               "abs(x-y)+where(x>y, x, y)-where(x<y, x, y)", None,
               lambda x, y: abs(x - y) + max(x, y) - min(x, y)),
    "long47": (lambda x, y: np.sqrt(x * x + y * y) * np.sin(x) + np.cos(y) / (1 + x * x)
               - np.exp(-x / 4) * np.abs(x - y) + np.maximum(x, y) * np.minimum(x, 2 * y)
               - np.log(1 + x * y) + np.power(np.tan(x / 3), 2) + (x + 1) * (y - 1) / (x * y + 2)
               - 3 * np.power(x, 2) + np.power(y, 3) / 7 + np.where(x < y, x, y),
               "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)-exp(-x/4)*abs(x-y)+where(x>y, x, y)"
               "*where(x<2*y, x, 2*y)-log(1+x*y)+tan(x/3)**2+(x+1)*(y-1)/(x*y+2)-3*x**2"
               "+y**3/7+where(x<y, x, y)", None,
               lambda x, y: math.sqrt(x * x + y * y) * math.sin(x) + math.cos(y) / (1 + x * x)
               - math.exp(-(x / 4)) * abs(x - y) + max(x, y) * min(x, 2 * y)
               - math.log(1 + x * y) + math.pow(math.tan(x / 3), 2)
               + (x + 1) * (y - 1) / (x * y + 2) - 3 * math.pow(x, 2) + math.pow(y, 3) / 7
               + (x if x < y else y)),
}


def harness_formulas() -> list[tuple[str, str]]:
    """The label and the Tarvenix text of each harness formula, read from harness.h: the first
    run of adjacent string literals after the label."""
    text = HARNESS.read_text()
    body = text[text.index("#define TARVENIX_BENCH_HARNESS"):text.index("// clang-format on")]
    body = body.replace("\\\n", " ")  # the macro's continued lines
    formulas = []
    for entry in re.finditer(r'X\("(\w+)",\s*((?:"[^"]*"\s*)+)', body):
        formulas.append((entry.group(1), "".join(re.findall(r'"([^"]*)"', entry.group(2)))))
    return formulas


def points() -> tuple[np.ndarray, np.ndarray]:
    """x in [0.5, 1.5) and y in [2, 2.5), as the C++ harness draws them (the same generator)."""
    state = 0x243F6A8885A308D3
    mask = (1 << 64) - 1
    n = POINTS
    # The generator in NumPy: state_k = a^k state + c (a^k - 1)/(a - 1) (mod 2^64), drawn in
    # blocks of uint64 arithmetic that wraps as the C++ does.
    a, c = 6364136223846793005, 1442695040888963407
    draws = np.empty(2 * n, dtype=np.uint64)
    block = 4096
    mults = np.empty(block, dtype=np.uint64)
    adds = np.empty(block, dtype=np.uint64)
    m, s = 1, 0
    for k in range(block):
        m = (m * a) & mask
        s = (s * a + c) & mask
        mults[k], adds[k] = m, s
    with np.errstate(over="ignore"):
        for start in range(0, 2 * n, block):
            count = min(block, 2 * n - start)
            draws[start:start + count] = mults[:count] * np.uint64(state) + adds[:count]
            state = int(draws[start + count - 1])
    unit = (draws >> np.uint64(11)).astype(np.float64) / 9007199254740992.0
    return 0.5 + unit[0::2], 2.0 + 0.5 * unit[1::2]


def columns_of(formula, x, y) -> dict:
    """The columns of the variables the formula has."""
    return {name: {"x": x, "y": y}[name] for name in formula.variables}


def balanced_orders(count: int) -> list[list[int]]:
    """Orders of count methods in which each method comes right after each other one equally
    often (a Williams design: count orders for an even count, twice as many for an odd one)."""
    first, low, high = [0], 1, count - 1
    while len(first) < count:
        first.append(low)
        low += 1
        if len(first) < count:
            first.append(high)
            high -= 1
    orders = [[(k + shift) % count for k in first] for shift in range(count)]
    return orders + [order[::-1] for order in orders] if count % 2 else orders


def interleaved_medians(runs: dict, repeats: int = REPEATS) -> dict:
    """The median time of each run, the runs taken in turn so that a slow spell of a shared
    machine falls on all of them alike."""
    for run in runs.values():
        run()  # once before timing: first-use costs (threads started, pages mapped)
    times = {name: [] for name in runs}
    names = list(runs)
    orders = balanced_orders(len(names))
    # What ran just before a method leaves its own state of the caches, and the memory it freed
    # is what the method's new array is made of: last written by numexpr's eight threads, that
    # memory costs the first writes of x+1 about twice their time, while memory in the core's
    # own cache costs nothing. So the rounds take the methods in orders where each comes after
    # each other one equally often, as many rounds as make the orders whole and at least
    # repeats.
    rounds = -(-repeats // len(orders)) * len(orders)
    for turn in range(rounds):
        for k in orders[turn % len(orders)]:
            name = names[k]
            start = time.perf_counter()
            runs[name]()
            times[name].append(time.perf_counter() - start)
    return {name: statistics.median(values) for name, values in times.items()}


def geomean(values: list[float]) -> float:
    values = [v for v in values if v is not None and v > 0]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def machine() -> str:
    try:
        lines = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "unknown"
    fields = dict(line.split(":", 1) for line in lines.splitlines() if ":" in line)
    keys = ["Model name", "CPU(s)", "Thread(s) per core", "Core(s) per socket", "Socket(s)"]
    return "; ".join(f"{k}: {fields[k].strip()}" for k in keys if k in fields)


def ms(seconds: float) -> str:
    return f"{seconds * 1e3:.2f}"


def bulk_table(formulas, x, y) -> None:
    frame = pd.DataFrame({"x": x, "y": y})
    header = ("| formula | evaluate 1 thr | evaluate 8 thr | 1 thr, out= | NumPy | numexpr 1 thr |"
              " numexpr 8 thr | pandas.eval | /NumPy | /numexpr 1 | /numexpr 8 (at 8) |"
              " /pandas.eval |")
    print(header)
    print("|---" * (header.count("|") - 1) + "|")
    ratios = {"numpy": [], "numpy_identical": [], "ne1": [], "ne8": [], "pandas": []}
    identical_labels = []
    for label, source in formulas:
        numpy_form, numexpr_form, pandas_form, _ = PEERS[label]
        f = tarvenix.compile(source)
        columns = columns_of(f, x, y)
        out = np.empty_like(x)
        local = {"x": x, "y": y}

        def numexpr_at(threads):
            numexpr.set_num_threads(threads)
            return numexpr.evaluate(numexpr_form, local_dict=local)

        # Each peer makes a new array for its result, and so does evaluate here; evaluate into an
        # array of its own (out=) is shown beside.
        runs = {
            "t1": lambda: f.evaluate(**columns),
            "t8": lambda: f.evaluate(**columns, threads=8),
            "t1_out": lambda: f.evaluate(**columns, out=out),
            "tn": lambda: numpy_form(x, y),
            "te1": lambda: numexpr_at(1),
            "te8": lambda: numexpr_at(8),
        }
        if pandas_form is not None:
            runs["tp"] = lambda: pd.eval(pandas_form, local_dict={"x": frame.x, "y": frame.y})
        times = interleaved_medians(runs)
        t1, t8, t1_out, tn, te1, te8 = (times[k] for k in ("t1", "t8", "t1_out", "tn", "te1", "te8"))
        tp = times.get("tp")
        reference = f.evaluate(**columns)
        expected = numpy_form(x, y)
        identical = np.array_equal(reference.view(np.int64), np.asarray(expected).view(np.int64))
        if identical:
            identical_labels.append(label)
            ratios["numpy_identical"].append(t1 / tn)
        ratios["numpy"].append(t1 / tn)
        ratios["ne1"].append(t1 / te1)
        ratios["ne8"].append(t8 / te8)
        ratios["pandas"].append(t1 / tp if tp else None)
        print(f"| {label} | {ms(t1)} | {ms(t8)} | {ms(t1_out)} | {ms(tn)}{'' if identical else ' ≠'} |"
              f" {ms(te1)} |"
              f" {ms(te8)} | {ms(tp) if tp else 'n/a'} | {t1 / tn:.2f} | {t1 / te1:.2f} |"
              f" {t8 / te8:.2f} | {f'{t1 / tp:.2f}' if tp else 'n/a'} |")
    print(f"| geo-mean | | | | | | | | {geomean(ratios['numpy']):.2f} | {geomean(ratios['ne1']):.2f} |"
          f" {geomean(ratios['ne8']):.2f} | {geomean(ratios['pandas']):.2f} |")
    print(f"\nGeo-mean of evaluate / NumPy over the formulas whose NumPy results are bit-identical"
          f" ({', '.join(identical_labels) or 'none'}): {geomean(ratios['numpy_identical']):.2f};"
          f" worst {max(ratios['numpy_identical'], default=float('nan')):.2f}\n")


def identity_table(formulas, x, y) -> None:
    print("| formula | points differing from math | share of points differing from NumPy |")
    print("|---|---|---|")
    for label, source in formulas:
        numpy_form, _, _, math_form = PEERS[label]
        f = tarvenix.compile(source)
        result = f.evaluate(**columns_of(f, x, y))
        by_math = np.fromiter((math_form(a, b) for a, b in zip(x.tolist(), y.tolist())),
                              dtype=np.float64, count=len(x))
        differ_math = int(np.count_nonzero(result.view(np.int64) != by_math.view(np.int64)))
        differ_numpy = np.count_nonzero(result.view(np.int64) != np.asarray(numpy_form(x, y)).view(np.int64))
        print(f"| {label} | {differ_math} of {len(x)} | {differ_numpy / len(x):.4%} |")
    print()


def scalar_table(formulas) -> None:
    print("| formula | formula(x=.., y=..) ns | plain Python function ns | ratio |")
    print("|---|---|---|---|")
    ratios, costs = [], []
    for label, source in formulas:
        f = tarvenix.compile(source)
        plain = PEERS[label][3]
        uses_y = "y" in f.variables
        if uses_y:
            call = lambda: f(x=1.25, y=2.25)
            native = lambda: plain(x=1.25, y=2.25)
        else:
            call = lambda: f(x=1.25)
            native = lambda: plain(x=1.25, y=0)
        # The plain function is called as the formula is, by keywords.
        tf = min(timeit.repeat(call, number=SCALAR_CALLS, repeat=SCALAR_REPEATS)) / SCALAR_CALLS
        tn = min(timeit.repeat(native, number=SCALAR_CALLS, repeat=SCALAR_REPEATS)) / SCALAR_CALLS
        ratios.append(tf / tn)
        costs.append(tf)
        print(f"| {label} | {tf * 1e9:.0f} | {tn * 1e9:.0f} | {tf / tn:.2f} |")
    print(f"| geo-mean | {geomean(costs) * 1e9:.0f} | | {geomean(ratios):.2f} |\n")


def dask_run() -> None:
    import dask.dataframe as dd
    import distributed

    import tarvenix.dask

    rng = np.random.default_rng(24)
    frame = pd.DataFrame({"x": 0.5 + rng.random(DASK_ROWS), "y": 2 + 0.5 * rng.random(DASK_ROWS)})
    source = "sqrt(x*x+y*y)*sin(x)+cos(y)/(1+x*x)"
    start = time.perf_counter()
    whole = tarvenix.eval(frame, source)
    one = time.perf_counter() - start
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        spread = dd.from_pandas(frame, npartitions=16).persist()
        distributed.wait(spread)
        start = time.perf_counter()
        result = tarvenix.dask.evaluate(spread, source).compute()
        two = time.perf_counter() - start
        compiles = client.run(tarvenix.dask.compiles)
    same = np.array_equal(result.to_numpy(), whole.to_numpy())
    print(f"Dask, {DASK_ROWS} rows in 16 partitions on 2 worker processes: {two:.2f} s (the frame"
          f" already on the workers; the result gathered); tarvenix.eval in one process:"
          f" {one:.2f} s; the same values: {same}; compiles per worker: {sorted(compiles.values())}")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dask", action="store_true", help="also the Dask cluster run")
    args = parser.parse_args()
    formulas = harness_formulas()
    assert [label for label, _ in formulas] == list(PEERS), "the peers' table is out of step"
    x, y = points()
    print(f"Machine: {machine()}; load average before: {os.getloadavg()[0]:.1f}")
    print(f"Python {sys.version.split()[0]}, NumPy {np.__version__}, numexpr {numexpr.__version__},"
          f" pandas {pd.__version__}, tarvenix {tarvenix.__version__}\n")
    bulk_table(formulas, x, y)
    identity_table(formulas, x, y)
    scalar_table(formulas)
    if args.dask:
        dask_run()
    print(f"\nLoad average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
