// A host of the engine interface in C++: engines on threads, formulas that give their slots
// back, compile errors with their place, host functions as lambdas, declared names.
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tarvenix_engine.hpp"

// Each thread has an engine of its own.
void enginesOnThreads() {
    std::vector<double> sums(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&sums, t] {
            tarvenix::Engine engine;
            tarvenix::Formula square(engine, "k * k");
            for (int k = 1; k <= 10 * (t + 1); ++k) {
                square.set("k", k);
                sums[t] += square.number();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::cout << "sums: " << sums[0] << " " << sums[1] << " " << sums[2] << " " << sums[3] << "\n";
}

// A formula gives its slot back when it goes.
void releasedExpressions(tarvenix::Engine& engine) {
    for (int k = 0; k < 100000; ++k) tarvenix::Formula temporary(engine, "x + 1");
    tarvenix::Formula kept(engine, "2 + 2");
    std::cout << "100000 temporaries, and the next formula has id " << kept.id() << "\n";
}

// A compile error carries its message and the piece of the source it names.
void errorPositions(tarvenix::Engine& engine) {
    const std::string source = "price * 2 + discount(3) - 1";
    try {
        tarvenix::Formula formula(engine, source);
    } catch (const tarvenix::Error& error) {
        std::cout << error.what() << " at " << error.offset() << ": '"
                  << source.substr(error.offset(), error.length()) << "'\n";
    }
}

// Host functions are lambdas; an exception becomes the calculation's error.
void hostFunctions(tarvenix::Engine& engine) {
    double standardRate = 0.2;
    engine.defineFunction(
        "net", 1, 2,
        [standardRate](const tarvenix::Arguments& args, tarvenix::FunctionResult& result) {
            double rate = args.size() > 1 ? args[1].real() : standardRate;
            if (rate < 0) throw std::invalid_argument("net: the rate is negative");
            result.setReal(args[0].real() * (1 - rate));
        });
    engine.defineConstant("bonus", 50.0);
    engine.defineConstant("currency", "EUR");
    std::cout << tarvenix::Formula(engine, "\"[net(1000) + bonus] [currency]\"").text() << "\n";
    try {
        tarvenix::Formula(engine, "net(1000, -1)").number();
    } catch (const tarvenix::Error& error) {
        std::cout << "error: " << error.what() << "\n";
    }
}

// Only declared names may be input variables.
void declaredNames(tarvenix::Engine& engine) {
    engine.setDeclaredNamesOnly(true);
    engine.declareVariable("width");
    engine.declareVariable("height");
    try {
        tarvenix::Formula area(engine, "width * heigth");
    } catch (const tarvenix::Error& error) {
        std::cout << error.what() << " at " << error.offset() << " (" << error.hint() << ")\n";
    }
}

int main() {
    tarvenix::Engine engine;
    enginesOnThreads();
    releasedExpressions(engine);
    errorPositions(engine);
    hostFunctions(engine);
    declaredNames(engine);
    return 0;
}
