#pragma once

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A peer that may crash, hang or show the wrong rows, run as a program of its own that shows
// `count` rows, scrolls to the end and prints key=value lines (count_paint_ms, rows_shown,
// scroll_ms, last_row, optionally page_rows, peak_rss_kb, first_frame_ms and runs, done=1; the last
// value of a key counts). Reports the median count-and-paint time as the benchmark's manual time
// with the other values as counters, or, where the peer breaks, an error that starts with "breaks:"
// and says what was seen: the signal, the time limit, no rows, fewer rows than the page held at the
// first count (page_rows), the last row shown against the one asked for. Repetitions of the
// benchmark start a process each; after a break they report the same break without a process, and
// after a process that ran for long they are skipped, "not repeated: ...".
void MeasurePeerProcess(benchmark::State& state, const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment, int count);

// The values of such key=value lines.
std::map<std::string, std::string> KeyValues(const std::string& output);
