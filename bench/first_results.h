// First results: the compile and first calculation of a new formula by every engine.
#pragma once

namespace bench {

// Checks each engine's first results against native code and registers first/<formula>/<engine>
// for the engines that agree; answers the number of engine-formula pairs that did not.
int registerFirstResults();

}  // namespace bench
