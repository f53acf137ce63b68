// A host in C++: the same through the header-only C++ layer.
#include <iostream>

#include "tarvenix.hpp"

int main() {
    tarvenix::EngineGuard engine;
    try {
        tarvenix::Expression price("\"Total: [net * (1 + rate) %.2f] EUR\"");
        price.set("net", 80.0);
        price.set("rate", 0.25);
        std::cout << price.text() << "\n";
    } catch (const tarvenix::Error& error) {
        std::cout << "error " << error.code() << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
