#include "PeerProcess.h"

#include <algorithm>
#include <chrono>
#include <cmath>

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

namespace {

// 99999999 as 99,999,999.
std::string Grouped(long long value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0)
            grouped += ',';
        grouped += digits[at];
    }
    return grouped;
}

// How a finished peer process broke, from what it printed, or empty when it did not.
std::string HowItBroke(const ChildProcess::Outcome& outcome, std::map<std::string, std::string>& values, int count)
{
    if (outcome.timedOut)
        return "killed at the time limit (" + std::to_string(peerTimeout.count()) + " s)";
    if (outcome.signal != 0 || outcome.exitCode != 0 || !values.count("done"))
        return outcome.describe();
    if (values["rows_shown"].empty() || std::stoll(values["rows_shown"]) == 0)
        return "no rows shown";
    if (!values["page_rows"].empty() && std::stoll(values["rows_shown"]) < std::stoll(values["page_rows"]))
        return "shows " + values["rows_shown"] + " rows where its page holds " + values["page_rows"] + " (at 10,000)";
    if (values["last_row"].empty() || std::stoll(values["last_row"]) != count - 1) {
        const std::string last = values["last_row"].empty() || std::stoll(values["last_row"]) < 0
                                     ? "no row shown"
                                     : "the last row shown is " + Grouped(std::stoll(values["last_row"]));
        return "scrolled to the end, " + last + ", not " + Grouped(count - 1);
    }
    return {};
}

// What the first process of a command did, for the repetitions of its benchmark: a peer that broke
// breaks the same way again, and one whose process ran for long is measured once, which keeps the
// report's time in bounds.
struct FirstProcess {
    std::string breaks;
    double seconds = 0;
};
constexpr double longProcessSeconds = 15;

} // namespace

void MeasurePeerProcess(benchmark::State& state, const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment, int count)
{
    static std::map<std::vector<std::string>, FirstProcess> firstProcesses;
    if (const auto first = firstProcesses.find(argv); first != firstProcesses.end()) {
        if (!first->second.breaks.empty()) {
            state.SkipWithError(("breaks: " + first->second.breaks).c_str());
            return;
        }
        if (first->second.seconds > longProcessSeconds) {
            const long seconds = std::lround(first->second.seconds);
            state.SkipWithError(("not repeated: its process ran for " + std::to_string(seconds) + " s").c_str());
            return;
        }
    }
    ChildProcess::Options options;
    options.environment = environment;
    options.addressSpaceBytes = peerAddressSpaceBytes;
    options.captureOutput = true;
    std::string breaks;
    std::map<std::string, std::string> values;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ChildProcess child(argv, options);
        const ChildProcess::Outcome outcome = child.finish(peerTimeout);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        values = KeyValues(outcome.output);
        breaks = HowItBroke(outcome, values, count);
        if (!breaks.empty())
            break;
        state.SetIterationTime(std::stod(values["count_paint_ms"]) / 1000);
    }
    firstProcesses.try_emplace(argv, FirstProcess{breaks, seconds});
    if (!breaks.empty()) {
        state.SkipWithError(("breaks: " + breaks).c_str());
        return;
    }
    state.counters["rows_shown"] = std::stod(values["rows_shown"]);
    state.counters["scroll_to_end_us"] = std::stod(values["scroll_ms"]) * 1000;
    state.counters["last_row"] = std::stod(values["last_row"]);
    if (values.count("peak_rss_kb"))
        state.counters["peak_rss_mb"] = std::stod(values["peak_rss_kb"]) / 1024;
    // What the count set added to the process: resident memory, and heap where the peer can read it.
    if (values.count("start_rss_kb") && values.count("count_rss_kb"))
        state.counters["rss_kib_added"] = std::stod(values["count_rss_kb"]) - std::stod(values["start_rss_kb"]);
    if (values.count("start_heap_bytes") && values.count("count_heap_bytes"))
        state.counters["heap_bytes_added"] = std::stod(values["count_heap_bytes"]) - std::stod(values["start_heap_bytes"]);
    if (values.count("first_frame_ms"))
        state.counters["first_frame_ms"] = std::stod(values["first_frame_ms"]);
    if (values.count("runs"))
        state.counters["runs"] = std::stod(values["runs"]);
}
