// Start-up as a user sees it: from exec to the main window being mapped on an X server, for the
// real program and for the least Qt Widgets program showing a window of the same size and title.
#include "ChildProcess.h"
#include "PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int timedStarts = 11;
constexpr auto windowTimeout = std::chrono::seconds(30);

// Starts the program, polls the X server until its window is viewable, closes it and waits for the
// program to end. The time in seconds, or a negative value with the reason in error.
double startToWindowSeconds(PrivateXServer& server, const std::string& program, std::string& error)
{
    ChildProcess::Options options;
    // The benchmark program itself runs offscreen; a user's program finds the display.
    options.environment = EnvironmentWith({"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}, {"DISPLAY=" + server.displayName()});
    const auto start = std::chrono::steady_clock::now();
    ChildProcess child({program}, options);
    unsigned long window = 0;
    while (!(window = server.findViewableWindow("frmMain"))) {
        if (!child.running()) {
            error = "the program ended before its window was mapped: " + child.finish({}).describe();
            return -1;
        }
        if (std::chrono::steady_clock::now() - start > windowTimeout) {
            error = "no window after " + std::to_string(windowTimeout.count()) + " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    server.closeWindow(window);
    const ChildProcess::Outcome outcome = child.finish(std::chrono::seconds(10));
    if (outcome.exitCode != 0) {
        error = "the program did not end cleanly after its window was closed: " + outcome.describe();
        return -1;
    }
    return seconds;
}

// One untimed start warms the caches (fonts, libraries, the session bus); the time is the median of
// the timed starts, with the fastest and slowest as counters.
void measureStartToWindow(benchmark::State& state, const std::string& program)
{
    auto server = PrivateXServer::startOrSkip(state);
    if (!server)
        return;
    std::string error;
    std::vector<double> times;
    for (auto _ : state) {
        for (int run = 0; run <= timedStarts && error.empty(); ++run) {
            const double seconds = startToWindowSeconds(*server, program, error);
            if (run > 0 && seconds >= 0)
                times.push_back(seconds);
        }
        if (!error.empty())
            break;
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2]);
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["fastest_ms"] = times.front() * 1000;
    state.counters["slowest_ms"] = times.back() * 1000;
    state.counters["starts"] = static_cast<double>(times.size());
    state.SetLabel(server->windowManager().empty() ? "no window manager" : "window manager " + server->windowManager());
}

void BM_StartToWindow(benchmark::State& state)
{
    measureStartToWindow(state, LVBENCH_PROGRAM);
}
BENCHMARK(BM_StartToWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer: tests/bench/QtWindowMain.cpp.
void BM_QtWindowStartToWindow(benchmark::State& state)
{
    measureStartToWindow(state, LVBENCH_QT_WINDOW_PROGRAM);
}
BENCHMARK(BM_QtWindowStartToWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
