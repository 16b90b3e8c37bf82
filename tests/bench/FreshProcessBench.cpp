// A user's first "Populate!" in a program just started, against a process just started writing
// 144 bytes a row into fresh memory: each repetition a new process (tests/bench/FreshProcessMain.cpp),
// as a first fill pays for what no earlier fill of the same process has warmed (page faults, the
// allocator's first blocks, code not run before).
#include "ChildProcess.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace {

constexpr auto freshProcessTimeout = std::chrono::seconds(120);
// 10,000,000 rows take about 1 GiB of it, filled twice.
constexpr size_t freshProcessAddressSpace = size_t(6) << 30;

// One process of lvbench_fresh a repetition; its timeKey value is the repetition's time and the
// other numbers it prints are counters (those of the last process).
void measureFreshProcess(benchmark::State& state, const char* mode, const std::string& timeKey)
{
    ChildProcess::Options options;
    options.environment = EnvironmentWith({"WAYLAND_DISPLAY"}, {"QT_QPA_PLATFORM=offscreen"});
    options.addressSpaceBytes = freshProcessAddressSpace;
    options.captureOutput = true;
    const std::vector<std::string> argv = {LVBENCH_FRESH_PROGRAM, mode, std::to_string(state.range(0))};
    std::map<std::string, std::string> values;
    for (auto _ : state) {
        ChildProcess child(argv, options);
        const ChildProcess::Outcome outcome = child.finish(freshProcessTimeout);
        values = KeyValues(outcome.output);
        if (outcome.timedOut || outcome.exitCode != 0 || !values.count("done") || !values.count(timeKey)) {
            state.SkipWithError(("breaks: " + outcome.describe()).c_str());
            return;
        }
        state.SetIterationTime(std::stod(values[timeKey]) / 1000);
    }
    for (const auto& [key, value] : values) {
        if (key != timeKey && key != "done")
            state.counters[key] = std::stod(value);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FreshProcessPopulate(benchmark::State& state)
{
    measureFreshProcess(state, "populate", "populate_ms");
}
BENCHMARK(BM_FreshProcessPopulate)->Arg(1000000)->Arg(10000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FreshProcessWriteLimit(benchmark::State& state)
{
    measureFreshProcess(state, "write", "write_ms");
}
BENCHMARK(BM_FreshProcessWriteLimit)->Arg(1000000)->Arg(10000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
