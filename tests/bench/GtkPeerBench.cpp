// GTK 4's GtkColumnView as a peer of the owner-data list (gtk/columnview_peer.c), on a private X
// server. Built only for the benchmark report (LVBENCH_BUILD_GTK_PEER), which needs GTK 4 installed.
#include "ChildProcess.h"
#include "Measure.h"
#include "PeerProcess.h"
#include "PrivateXServer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_GtkColumnViewOwnerDataCount(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto server = PrivateXServer::startOrSkip(state);
    if (!server)
        return;
    MeasurePeerProcess(state, {LVBENCH_GTK_PEER_PROGRAM, std::to_string(count)},
                       EnvironmentWith({"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"},
                                       {"DISPLAY=" + server->displayName(), "GDK_BACKEND=x11"}),
                       count);
}
BENCHMARK(BM_GtkColumnViewOwnerDataCount)
    ->Apply(OwnerDataCounts)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
