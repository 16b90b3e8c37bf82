#pragma once

#include <cstdio>

// A failed check stops the run with a crash, which libFuzzer records together with the input that
// caused it; the message says which check it was.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);    \
            __builtin_trap();                                                                      \
        }                                                                                          \
    } while (false)

inline int signOf(long long value) { return (value > 0) - (value < 0); }
