#pragma once

#include <cstdint>

// Milliseconds from a monotonic clock as a 32-bit counter that wraps about every 49.7 days.
uint32_t GetTickCount();

// Elapsed ticks from start to end, correct across one wrap of the counter.
inline int32_t TicksBetween(uint32_t startTicks, uint32_t endTicks)
{
    return static_cast<int32_t>(endTicks - startTicks);
}
