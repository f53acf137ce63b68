#!/usr/bin/python3
"""Instructions per calculation of the harness formulas, counted by callgrind: the FC_ road (a
setter call per input, then FC_CalcNumber) and the bound road (TVX_BindNumber once, then
TVX_CalcNumber), each with the host's loop around it, as the benchmark's harness/…/fc and
harness/…/bound run them; muparser's and fparser's Eval beside them where Debian's packages are
installed; the steps road (the bound road of an engine that keeps every plan's steps, as they
run before a slot's machine code is written); the instructions of a build and its first
calculation with the steps kept and with the machine code written at that calculation, whose
difference is the writing of the code (the system's calls that map and seal its pages are not
counted); and the missing-value cases of missing/ (2*x+1 with every other x a NaN, sqrt(x-1)
with about half its roots NaN) beside the same formulas over numbers, on both roads. Unlike
times, the counts do not move with the load of the machine.

Run it after a Release build of the libraries (it is a script, not a test):

    bench/callgrind_counts.py [--build build/release] [--calculations 200000]

It compiles a small driver over bench/harness.h and the build's shared libraries, calculates each
formula 4096 times first (so that a plan of several steps has its machine code), then counts,
with callgrind collecting only inside the measured loop, the instructions of N calculations
cycling through the first 1024 points (a build's count is over one build in a thousand
calculations), and prints three markdown tables.
"""
from __future__ import annotations

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

BENCH = Path(__file__).resolve().parent
ROOT = BENCH.parent

# The driver: argv[1] the road, argv[2] the formula's label, argv[3] the number of calculations.
DRIVER = r"""
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "tarvenix.h"
#include "tarvenix_engine.h"
#if defined(WITH_MUPARSER)
#include <muParser.h>
#endif
#if defined(WITH_FPARSER)
#include <fparser.hh>
#endif

namespace {

constexpr int kSlot = 200;
constexpr std::size_t kMask = 1023;
constexpr long kWarmUp = 4096;

struct Texts { const char* label; const char* tarvenix; const char* muparser; const char* fparser; };
#define ENTRY(label, tarvenix, muparser, fparser, expression) Texts{label, tarvenix, muparser, fparser},
const Texts kTexts[] = {TARVENIX_BENCH_HARNESS(ENTRY)};

inline void keep(double value) { asm volatile("" : : "r,m"(value) : "memory"); }

const double* xs;
const double* ys;

}  // namespace

static void loopFc(long n, int vx, int vy) {
    for (long i = 0; i < n; ++i) {
        std::size_t at = static_cast<std::size_t>(i) & kMask;
        FC_SetVarNumber(kSlot, vx, xs[at]);
        if (vy >= 0) FC_SetVarNumber(kSlot, vy, ys[at]);
        double result;
        FC_CalcNumber(kSlot, &result);
        keep(result);
    }
}
extern "C" __attribute__((noinline)) void measuredFc(long n, int vx, int vy) { loopFc(n, vx, vy); }

static void loopBound(long n, TVX_Engine* e, double* x, double* y) {
    for (long i = 0; i < n; ++i) {
        std::size_t at = static_cast<std::size_t>(i) & kMask;
        *x = xs[at];
        *y = ys[at];
        double result = 0.0;
        TVX_CalcNumber(e, kSlot, &result);
        keep(result);
    }
}
extern "C" __attribute__((noinline)) void measuredBound(long n, TVX_Engine* e, double* x, double* y) {
    loopBound(n, e, x, y);
}

// A build and its first calculation, n times: the slot compiled again, its variables set, one
// calculation, which writes the machine code where the engine writes it at once.
static void buildOnce(TVX_Engine* e, const char* text) {
    TVX_Compile(e, kSlot, text);
    TVX_SetVarNumber(e, kSlot, 0, xs[0]);
    if (TVX_GetTableSize(e, kSlot) > 1) TVX_SetVarNumber(e, kSlot, 1, ys[0]);
    double result = 0.0;
    TVX_CalcNumber(e, kSlot, &result);
    keep(result);
}
extern "C" __attribute__((noinline)) void measuredBuild(long n, TVX_Engine* e, const char* text) {
    for (long i = 0; i < n; ++i) buildOnce(e, text);
}

#if defined(WITH_MUPARSER)
static void loopMuparser(long n, mu::Parser* parser, double* x, double* y) {
    for (long i = 0; i < n; ++i) {
        std::size_t at = static_cast<std::size_t>(i) & kMask;
        *x = xs[at];
        *y = ys[at];
        keep(parser->Eval());
    }
}
extern "C" __attribute__((noinline)) void measuredMuparser(long n, mu::Parser* parser, double* x, double* y) {
    loopMuparser(n, parser, x, y);
}
#endif

#if defined(WITH_FPARSER)
static void loopFparser(long n, FunctionParser* parser) {
    double value[2];
    for (long i = 0; i < n; ++i) {
        std::size_t at = static_cast<std::size_t>(i) & kMask;
        value[0] = xs[at];
        value[1] = ys[at];
        keep(parser->Eval(value));
    }
}
extern "C" __attribute__((noinline)) void measuredFparser(long n, FunctionParser* parser) {
    loopFparser(n, parser);
}
#endif


// The missing-value cases of the benchmark: 2*x+1 over the harness's x, and over the same x with
// every other point a NaN; sqrt(x-1) over x + 1, and over the harness's x, where about half the
// roots are NaN.
const Texts kMissing[] = {{"affine", "2*x+1", "", ""}, {"root", "sqrt(x-1)", "", ""}};

const double* missingColumn(const char* label, bool nans) {
    static std::vector<double> column;
    column = bench::harnessPoints().x;
    if (std::strcmp(label, "affine") == 0 && nans) {
        for (std::size_t i = 0; i < column.size(); i += 2) column[i] = std::nan("");
    }
    if (std::strcmp(label, "root") == 0 && !nans) {
        for (double& v : column) v += 1.0;
    }
    return column.data();
}

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    std::string road = argv[1];
    const Texts* texts = nullptr;
    long n = std::atol(argv[argc - 1]);
    xs = bench::harnessPoints().x.data();
    ys = bench::harnessPoints().y.data();
    if (argc == 5) {  // road, missing-value case, numbers or nans, count
        for (const Texts& t : kMissing) if (std::strcmp(t.label, argv[2]) == 0) texts = &t;
        if (texts == nullptr) return 2;
        xs = missingColumn(texts->label, std::strcmp(argv[3], "nans") == 0);
    } else {
        for (const Texts& t : kTexts) if (std::strcmp(t.label, argv[2]) == 0) texts = &t;
    }
    if (texts == nullptr || n <= 0) return 2;
    if (road == "fc") {
        if (FC_Start() != FC_OK || FC_Compile(kSlot, texts->tarvenix) != FC_OK) return 3;
        int vx = FC_GetVarID(kSlot, "x");
        int vy = FC_GetVarID(kSlot, "y");
        loopFc(kWarmUp, vx, vy);
        measuredFc(n, vx, vy);
        FC_Finish();
    } else if (road == "translate-steps" || road == "translate-machine") {
        // Builds with the steps kept, and with the machine code written at the first
        // calculation, beside a slot whose code stays.
        TVX_Engine* e = TVX_NewEngine();
        TVX_SetMachineCodeAfter(e, road == "translate-machine" ? 1 : 0);
        TVX_Compile(e, kSlot + 1, "x*y+3*x-y/2");
        TVX_SetVarNumber(e, kSlot + 1, 0, 1.0);
        TVX_SetVarNumber(e, kSlot + 1, 1, 2.0);
        double result = 0.0;
        TVX_CalcNumber(e, kSlot + 1, &result);
        for (int i = 0; i < 16; ++i) buildOnce(e, texts->tarvenix);
        measuredBuild(n, e, texts->tarvenix);
        TVX_FreeEngine(e);
    } else if (road == "bound" || road == "steps") {
        // steps: the bound road of an engine that keeps the steps of its plans.
        TVX_Engine* e = TVX_NewEngine();
        if (road == "steps") TVX_SetMachineCodeAfter(e, 0);
        double x = 0.0, y = 0.0;
        if (TVX_Compile(e, kSlot, texts->tarvenix) != TVX_OK) return 3;
        int vx = TVX_GetVarID(e, kSlot, "x");
        int vy = TVX_GetVarID(e, kSlot, "y");
        if (vx >= 0) TVX_BindNumber(e, kSlot, vx, &x);
        if (vy >= 0) TVX_BindNumber(e, kSlot, vy, &y);
        loopBound(kWarmUp, e, &x, &y);
        measuredBound(n, e, &x, &y);
        TVX_FreeEngine(e);
#if defined(WITH_MUPARSER)
    } else if (road == "muparser") {
        mu::Parser parser;
        double x = 0.0, y = 0.0;
        parser.DefineVar("x", &x);
        parser.DefineVar("y", &y);
        parser.SetExpr(texts->muparser);
        loopMuparser(kWarmUp, &parser, &x, &y);
        measuredMuparser(n, &parser, &x, &y);
#endif
#if defined(WITH_FPARSER)
    } else if (road == "fparser" || road == "fparser-opt") {
        FunctionParser parser;
        if (parser.Parse(texts->fparser, "x,y") >= 0) return 3;
        if (road == "fparser-opt") parser.Optimize();
        loopFparser(kWarmUp, &parser);
        measuredFparser(n, &parser);
#endif
    } else {
        return 2;
    }
    return 0;
}
"""

# The measured loop of each road: callgrind collects only inside it.
MEASURED = {"fc": "measuredFc", "bound": "measuredBound", "steps": "measuredBound",
            "translate-steps": "measuredBuild", "translate-machine": "measuredBuild",
            "muparser": "measuredMuparser",
            "fparser": "measuredFparser", "fparser-opt": "measuredFparser"}


def harness_labels() -> list[str]:
    """The labels of the harness formulas, in the order of bench/harness.h."""
    text = (BENCH / "harness.h").read_text()
    body = text[text.index("#define TARVENIX_BENCH_HARNESS"):text.index("// clang-format on")]
    return re.findall(r'X\("(\w+)"', body)


def compile_driver(build: Path, folder: Path) -> tuple[Path, list[str]]:
    """The driver built against the build's shared libraries, with the peers that are installed."""
    source = folder / "driver.cpp"
    source.write_text(DRIVER)
    binary = folder / "driver"
    library = build / "library"
    command = ["g++", "-std=c++20", "-O3", f"-I{ROOT / 'include'}", f"-I{BENCH}", str(source),
               f"-L{library}", f"-Wl,-rpath,{library}", "-ltarvenix", "-ltarvenix_engine"]
    roads = ["fc", "bound", "steps"]
    if Path("/usr/include/muParser.h").exists():
        command += ["-DWITH_MUPARSER", "-lmuparser"]
        roads.append("muparser")
    if Path("/usr/include/fparser.hh").exists():
        command += ["-DWITH_FPARSER", "-lfparser"]
        roads += ["fparser", "fparser-opt"]
    subprocess.run(command + ["-o", str(binary)], check=True)
    return binary, roads


def count(binary: Path, road: str, label: str, calculations: int, folder: Path,
          values: str = "") -> float:
    """Instructions per calculation: callgrind's count inside the measured loop, over N; values
    (numbers or nans) picks a missing-value case in place of a harness formula."""
    out = folder / f"callgrind.{road}.{label}.{values}"
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--collect-atstart=no",
         f"--toggle-collect={MEASURED[road]}", f"--callgrind-out-file={out}",
         str(binary), road, label] + ([values] if values else []) + [str(calculations)],
        capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{road} {label}: exit {result.returncode}\n{result.stderr}")
    found = re.search(r"Collected\s*:\s*(\d+)", result.stderr)
    if not found:
        raise RuntimeError(f"{road} {label}: no count in\n{result.stderr}")
    return int(found.group(1)) / calculations


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    parser.add_argument("--calculations", type=int, default=200_000)
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        print("valgrind is not installed (Debian's valgrind package)", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as folder:
        binary, roads = compile_driver(args.build.resolve(), Path(folder))
        print("| formula | " + " | ".join(roads) + " |")
        print("|---|" + "---:|" * len(roads))
        for label in harness_labels():
            cells = [f"{count(binary, road, label, args.calculations, Path(folder)):.1f}"
                     for road in roads]
            print(f"| {label} | " + " | ".join(cells) + " |", flush=True)
        builds = max(1, args.calculations // 1000)
        print(f"\n| build and first calculation ({builds} builds) | steps kept | machine code "
              "written | writing it |\n|---|---:|---:|---:|")
        for label in harness_labels():
            kept, written = (count(binary, road, label, builds, Path(folder))
                             for road in ("translate-steps", "translate-machine"))
            print(f"| {label} | {kept:.0f} | {written:.0f} | {written - kept:.0f} |", flush=True)
        print("\n| missing values | road | numbers | every other point NaN |\n|---|---|---:|---:|")
        for label, text in (("affine", "2*x+1"), ("root", "sqrt(x-1)")):
            for road in ("fc", "bound"):
                cells = [f"{count(binary, road, label, args.calculations, Path(folder), v):.1f}"
                         for v in ("numbers", "nans")]
                print(f"| `{text}` | {road} | " + " | ".join(cells) + " |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
