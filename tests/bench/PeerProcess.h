#pragma once

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A peer that may crash, hang or show the wrong rows, run as a program of its own that shows
// `count` rows, scrolls to the end and prints key=value lines (count_paint_ms, rows_shown,
// scroll_ms, last_row, optionally peak_rss_kb and first_frame_ms, done=1; the last value of a key
// counts). Reports the median count-and-paint
// time as the benchmark's manual time with the other values as counters, or, where the peer breaks,
// an error that starts with "breaks:" and says how: a crash, a timeout, no rows, the wrong last row.
void MeasurePeerProcess(benchmark::State& state, const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment, int count);

// The values of such key=value lines.
std::map<std::string, std::string> KeyValues(const std::string& output);
