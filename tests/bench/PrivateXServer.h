#pragma once

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

// A virtual X server (Xvfb) of our own, with a window manager on it when one is installed, and the
// few X calls the start-up benchmarks need. Xlib stays inside the .cpp.
class PrivateXServer {
public:
    // Null, with the reason in whyNot, when Xvfb is not installed or does not start.
    static std::unique_ptr<PrivateXServer> start(std::string& whyNot);
    // The same for a benchmark: null when there is none, the benchmark then marked skipped with
    // the reason.
    static std::unique_ptr<PrivateXServer> startOrSkip(benchmark::State& state);
    ~PrivateXServer();

    const std::string& displayName() const { return m_displayName; }
    const std::string& windowManager() const { return m_windowManager; } // empty: none

    // The id of a viewable window named title, 0 when there is none yet. Polls the server once.
    unsigned long findViewableWindow(const std::string& title);
    // Asks the window to close, as a window manager's close button does.
    void closeWindow(unsigned long window);

private:
    PrivateXServer() = default;
    bool waitForWindowManager(std::chrono::milliseconds timeout);

    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_manager;
    std::string m_displayName;
    std::string m_windowManager;
    void* m_connection = nullptr; // Display*
};
