#pragma once

#include <string>
#include <vector>

// A peer program of another toolkit, as the build describes it (ToolkitPeers.h, generated).
struct ToolkitPeer {
    std::string name;                     // the benchmarks are BM_<name>...
    std::vector<std::string> command;     // before the measurement's own arguments
    bool needsX;                          // runs on the private X server
    std::vector<std::string> environment; // NAME=value set for it
    bool ownerData;                       // has an owner-data list
};
