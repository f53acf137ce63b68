// First results: a new formula's compile and first calculation, engine by engine, into a free
// slot of the running process-wide engine and of a running engine of its own, a new fparser
// object, a new muparser parser and a new expression of a kept ExprTk parser.
#include "first_results.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "exprtk_peer.h"
#include "formulas.h"
#include "tarvenix.h"
#include "tarvenix_engine.h"

#if defined(TARVENIX_BENCH_MUPARSER)
#include <muParser.h>
#endif
#if defined(TARVENIX_BENCH_FPARSER)
#include <fparser.hh>
#endif

namespace bench {

namespace {

// The formulas made between two pauses of the timing, in which they are all given back: a
// pause costs about a microsecond, spread over the batch.
constexpr std::size_t kBatch = 512;
// The batch's slots in both engines: apart from the other benchmarks' slots, and below 1024, where
// a slot's plan is reached through the quick tables.
constexpr int32_t kFirstSlot = 400;
constexpr std::size_t kInputMask = kInputCount - 1;
constexpr const char* kNames[3] = {"x", "y", "z"};
// The start-up check compares the first result at a few inputs.
constexpr std::size_t kCheckedInputs = 16;

// Which of x, y and z the formula reads, found once: a host knows the variables it gives.
struct Reads {
    int32_t count = 0;
    int32_t component[3] = {};
};

Reads readsOf(const char* text) {
    Reads reads;
    FC_Start();
    if (FC_Compile(kFirstSlot, text) == FC_OK) {
        for (int32_t c = 0; c < 3; ++c) {
            if (FC_GetVarID(kFirstSlot, kNames[c]) >= 0) reads.component[reads.count++] = c;
        }
    }
    FC_Compile(kFirstSlot, "");
    FC_Finish();
    return reads;
}

// Times make(k, input), the first result of the k-th formula of the batch, and gives the batch
// back with clear() while the timing pauses.
template <typename Make, typename Clear>
void timeBatches(benchmark::State& state, Make make, Clear clear) {
    const Input* in = inputs().data();
    std::size_t i = 0;
    std::size_t made = 0;
    for (auto _ : state) {
        double result = make(made, in[i++ & kInputMask]);
        benchmark::DoNotOptimize(result);
        if (++made == kBatch) {
            state.PauseTiming();
            clear(made);
            made = 0;
            state.ResumeTiming();
        }
    }
    clear(made);
}

// The FC_ road as a host takes it: compile into a free slot, look its variables up and set
// them, calculate; the slot goes back by a compile of the empty text, as Expression gives it.
double firstFc(int32_t id, const char* text, const Reads& reads, const Input& in) {
    FC_Compile(id, text);
    for (int32_t k = 0; k < reads.count; ++k) {
        int32_t c = reads.component[k];
        FC_SetVarNumber(id, FC_GetVarID(id, kNames[c]), in.value[c]);
    }
    double result = 0.0;
    FC_CalcNumber(id, &result);
    return result;
}

void releaseFc(std::size_t made) {
    for (std::size_t k = 0; k < made; ++k) FC_Compile(kFirstSlot + static_cast<int32_t>(k), "");
}

void timeFc(benchmark::State& state, const char* text, Reads reads) {
    FC_Start();
    timeBatches(
        state,
        [&](std::size_t k, const Input& in) {
            return firstFc(kFirstSlot + static_cast<int32_t>(k), text, reads, in);
        },
        releaseFc);
    FC_Finish();
}

double firstOwn(TVX_Engine* e, int32_t id, const char* text, const Reads& reads, const Input& in) {
    TVX_Compile(e, id, text);
    for (int32_t k = 0; k < reads.count; ++k) {
        int32_t c = reads.component[k];
        TVX_SetVarNumber(e, id, TVX_GetVarID(e, id, kNames[c]), in.value[c]);
    }
    double result = 0.0;
    TVX_CalcNumber(e, id, &result);
    return result;
}

void timeOwn(benchmark::State& state, const char* text, Reads reads) {
    TVX_Engine* e = TVX_NewEngine();
    timeBatches(
        state,
        [&](std::size_t k, const Input& in) {
            return firstOwn(e, kFirstSlot + static_cast<int32_t>(k), text, reads, in);
        },
        [&](std::size_t made) {
            for (std::size_t k = 0; k < made; ++k)
                TVX_FreeExpr(e, kFirstSlot + static_cast<int32_t>(k));
        });
    TVX_FreeEngine(e);
}

#if defined(TARVENIX_BENCH_FPARSER)
// A new object per formula, as fparser holds one formula per object.
struct FparserBatch {
    std::vector<std::optional<FunctionParser>> parsers{kBatch};
    double first(std::size_t k, const char* text, const Input& in) {
        FunctionParser& parser = parsers[k].emplace();
        if (parser.Parse(text, "x,y,z") != -1) return NAN;
        return parser.Eval(in.value);
    }
    void clear(std::size_t made) {
        for (std::size_t k = 0; k < made; ++k) parsers[k].reset();
    }
};

void timeFparser(benchmark::State& state, const char* text) {
    FparserBatch batch;
    timeBatches(
        state, [&](std::size_t k, const Input& in) { return batch.first(k, text, in); },
        [&](std::size_t made) { batch.clear(made); });
}
#endif

#if defined(TARVENIX_BENCH_MUPARSER)
// A new parser per formula with its variables defined, as muparser holds one formula per parser;
// it parses at the first evaluation.
struct MuparserBatch {
    double value[3] = {};
    std::vector<std::optional<mu::Parser>> parsers{kBatch};
    double first(std::size_t k, const char* text, const Input& in) {
        mu::Parser& parser = parsers[k].emplace();
        for (int c = 0; c < 3; ++c) parser.DefineVar(kNames[c], &value[c]);
        parser.SetExpr(text);
        for (int c = 0; c < 3; ++c) value[c] = in.value[c];
        return parser.Eval();
    }
    void clear(std::size_t made) {
        for (std::size_t k = 0; k < made; ++k) parsers[k].reset();
    }
};

void timeMuparser(benchmark::State& state, const char* text) {
    MuparserBatch batch;
    timeBatches(
        state, [&](std::size_t k, const Input& in) { return batch.first(k, text, in); },
        [&](std::size_t made) { batch.clear(made); });
}
#endif

void timeExprtk(benchmark::State& state, const char* text) {
    ExprtkFirstResults batch(kBatch);
    timeBatches(
        state,
        [&](std::size_t, const Input& in) {
            double result = NAN;
            batch.first(text, in.value, result);
            return result;
        },
        [&](std::size_t) { batch.clear(); });
}

// The first results at the first inputs against native code, as the other groups check theirs.
template <typename First>
bool check(const Formula& formula, const char* engine, First first) {
    for (std::size_t i = 0; i < kCheckedInputs; ++i) {
        const Input& in = inputs()[i];
        double expected = formula.native(in.value[0], in.value[1], in.value[2]);
        double value = first(i, in);
        bool same = std::isnan(expected)
                        ? std::isnan(value)
                        : std::fabs(value - expected) <= 1e-12 * std::max(1.0, std::fabs(expected));
        if (!same) {
            std::fprintf(stderr, "MISMATCH first result of %s on %s: %.17g, native %.17g\n", engine,
                         formula.label, value, expected);
            return false;
        }
    }
    return true;
}

std::string name(const Formula& formula, const char* engine) {
    return std::string("first/") + formula.label + "/" + engine;
}

template <typename Time, typename... Arguments>
void add(const Formula& formula, const char* engine, Time time, Arguments... arguments) {
    benchmark::RegisterBenchmark(name(formula, engine).c_str(), time, arguments...)
        ->Unit(benchmark::kMicrosecond);
}

int registerTarvenix(const Formula& formula, const Reads& reads) {
    int failures = 0;
    FC_Start();
    bool fc = check(formula, "fc", [&](std::size_t k, const Input& in) {
        return firstFc(kFirstSlot + static_cast<int32_t>(k), formula.tarvenix, reads, in);
    });
    releaseFc(kCheckedInputs);
    FC_Finish();
    if (fc) add(formula, "fc", timeFc, formula.tarvenix, reads);
    failures += fc ? 0 : 1;
    TVX_Engine* e = TVX_NewEngine();
    bool own = check(formula, "engine", [&](std::size_t k, const Input& in) {
        return firstOwn(e, kFirstSlot + static_cast<int32_t>(k), formula.tarvenix, reads, in);
    });
    TVX_FreeEngine(e);
    if (own) add(formula, "engine", timeOwn, formula.tarvenix, reads);
    return failures + (own ? 0 : 1);
}

int registerPeers(const Formula& formula) {
    int failures = 0;
#if defined(TARVENIX_BENCH_FPARSER)
    {
        FparserBatch batch;
        bool ok = check(formula, "fparser", [&](std::size_t k, const Input& in) {
            return batch.first(k, formula.fparser, in);
        });
        if (ok) add(formula, "fparser", timeFparser, formula.fparser);
        failures += ok ? 0 : 1;
    }
#endif
#if defined(TARVENIX_BENCH_MUPARSER)
    try {
        MuparserBatch batch;
        bool ok = check(formula, "muparser", [&](std::size_t k, const Input& in) {
            return batch.first(k, formula.muparser, in);
        });
        if (ok) add(formula, "muparser", timeMuparser, formula.muparser);
        failures += ok ? 0 : 1;
    } catch (const mu::Parser::exception_type& error) {
        std::fprintf(stderr, "MISMATCH first result of muparser on %s: %s\n", formula.label,
                     error.GetMsg().c_str());
        ++failures;
    }
#endif
    if (exprtkBuilt()) {
        ExprtkFirstResults batch(kCheckedInputs);
        bool ok = check(formula, "exprtk", [&](std::size_t, const Input& in) {
            double result = NAN;
            batch.first(formula.fparser, in.value, result);
            return result;
        });
        if (ok) add(formula, "exprtk", timeExprtk, formula.fparser);
        failures += ok ? 0 : 1;
    }
    return failures;
}

}  // namespace

int registerFirstResults() {
    int failures = 0;
    for (const Formula& formula : formulas()) {
        failures += registerTarvenix(formula, readsOf(formula.tarvenix));
        failures += registerPeers(formula);
    }
    return failures;
}

}  // namespace bench
