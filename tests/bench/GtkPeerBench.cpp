// GTK 4's GtkColumnView as a peer of the owner-data list (gtk/columnview_peer.c), on a private X
// server. Built only for the benchmark report (LVBENCH_BUILD_GTK_PEER), which needs GTK 4 installed.
#include "ChildProcess.h"
#include "PeerProcess.h"
#include "PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <string>

namespace {

void BM_GtkColumnViewOwnerDataCount(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string whyNot;
    auto server = PrivateXServer::start(whyNot);
    if (!server) {
        state.SkipWithError(("skipped: " + whyNot).c_str());
        for (auto _ : state) {
        }
        return;
    }
    MeasurePeerProcess(state, {LVBENCH_GTK_PEER_PROGRAM, std::to_string(count)},
                       EnvironmentWith({"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"},
                                       {"DISPLAY=" + server->displayName(), "GDK_BACKEND=x11"}),
                       count);
}
BENCHMARK(BM_GtkColumnViewOwnerDataCount)
    ->Arg(10000)
    ->Arg(1000000)
    ->Arg(20000000)
    ->Arg(100000000)
    ->Arg(INT_MAX)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
