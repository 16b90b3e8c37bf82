#pragma once

// LVBENCH_ASAN is defined in a build with AddressSanitizer, which then has its interface headers
// included: memory mapped by hand is made known to the leak checker, and kept memory is poisoned.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LVBENCH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LVBENCH_ASAN 1
#endif

#ifdef LVBENCH_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif
