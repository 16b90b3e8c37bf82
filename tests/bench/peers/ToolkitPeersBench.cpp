// The other toolkits' owner-data lists (the programs of this folder), each count in processes of its
// own on a private X server where the peer needs one. Built only for the benchmark report.
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "Measure.h"
#include "PeerProcess.h"
#include "PrivateXServer.h"
#include "ToolkitPeers.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// One X server for all the peers' processes, started when the first needs it.
PrivateXServer* SharedXServer(benchmark::State& state)
{
    static std::unique_ptr<PrivateXServer> server;
    if (!server) {
        server = PrivateXServer::startOrSkip(state);
        if (server)
            AtBenchmarksEnd([] { server.reset(); });
    }
    return server.get();
}

void MeasureToolkitPeer(benchmark::State& state, const ToolkitPeer& peer)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> add = peer.environment;
    if (peer.needsX) {
        PrivateXServer* server = SharedXServer(state);
        if (!server)
            return;
        add.push_back("DISPLAY=" + server->displayName());
    }
    std::vector<std::string> argv = peer.command;
    argv.push_back("ownerdata");
    argv.push_back(std::to_string(count));
    MeasurePeerProcess(state, argv, EnvironmentWith({"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}, add), count);
}

const bool registered = [] {
    for (const ToolkitPeer& peer : ToolkitPeers())
        if (peer.ownerData)
            benchmark::RegisterBenchmark(("BM_" + peer.name + "OwnerDataCount").c_str(),
                                         [&peer](benchmark::State& state) { MeasureToolkitPeer(state, peer); })
                ->Apply(OwnerDataCounts)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
