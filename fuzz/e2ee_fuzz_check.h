#pragma once

#include <cstdio>
#include <cstdlib>

// What the chat encryption's fuzz targets share: a property that must hold
// for every input, stopping the run with the target's words when it fails.
namespace vesk::fuzz {

inline void require(bool condition, const char* target, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s fuzz: %s\n", target, what);
        std::abort();
    }
}

} // namespace vesk::fuzz
