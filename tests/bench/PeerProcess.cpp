#include "PeerProcess.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr auto peerTimeout = std::chrono::seconds(120);
// Enough for every peer at every count that works; one that needs more breaks, out of memory.
constexpr size_t peerAddressSpaceBytes = size_t(6) << 30;

} // namespace

std::map<std::string, std::string> KeyValues(const std::string& output)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return values;
}

void MeasurePeerProcess(benchmark::State& state, const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment, int count)
{
    ChildProcess::Options options;
    options.environment = environment;
    options.addressSpaceBytes = peerAddressSpaceBytes;
    options.captureOutput = true;
    std::string breaks;
    std::map<std::string, std::string> values;
    for (auto _ : state) {
        ChildProcess child(argv, options);
        const ChildProcess::Outcome outcome = child.finish(peerTimeout);
        values = KeyValues(outcome.output);
        if (outcome.timedOut)
            breaks = "timeout (" + std::to_string(peerTimeout.count()) + " s)";
        else if (outcome.signal != 0 || outcome.exitCode != 0 || !values.count("done"))
            breaks = outcome.describe();
        else if (values["rows_shown"].empty() || std::stoll(values["rows_shown"]) == 0)
            breaks = "no rows";
        else if (values["last_row"].empty() || std::stoll(values["last_row"]) != count - 1)
            breaks = "wrong last row (" + (values["last_row"].empty() ? std::string("none") : values["last_row"]) + ")";
        if (!breaks.empty())
            break;
        state.SetIterationTime(std::stod(values["count_paint_ms"]) / 1000);
    }
    if (!breaks.empty()) {
        state.SkipWithError(("breaks: " + breaks).c_str());
        return;
    }
    state.counters["rows_shown"] = std::stod(values["rows_shown"]);
    state.counters["scroll_to_end_ms"] = std::stod(values["scroll_ms"]);
    state.counters["last_row"] = std::stod(values["last_row"]);
    if (values.count("peak_rss_kb"))
        state.counters["peak_rss_mb"] = std::stod(values["peak_rss_kb"]) / 1024;
    if (values.count("first_frame_ms"))
        state.counters["first_frame_ms"] = std::stod(values["first_frame_ms"]);
}
