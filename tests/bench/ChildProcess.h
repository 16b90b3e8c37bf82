#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A program the benchmarks start and watch from outside: it runs under an address-space limit, is
// killed when it outlives its time, and may crash without taking the benchmark program along.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> environment;  // NAME=value for each variable, the whole environment
        size_t addressSpaceBytes = size_t(4) << 30;
        bool captureOutput = false;            // stdout into a pipe, read by finish(); else /dev/null
    };

    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();

    // How the child ended: the exit code or the signal, or that it was killed after the time ran out.
    struct Outcome {
        bool timedOut = false;
        int exitCode = -1;  // -1 when it did not exit by itself
        int signal = 0;     // the signal that ended it, 0 when it exited
        std::string output; // what it wrote to stdout, when captured
        std::string describe() const;
    };
    // Waits up to timeout for the child to end, then kills it.
    Outcome finish(std::chrono::milliseconds timeout);

private:
    void readOutput(int timeoutMs);

    pid_t m_pid = -1;
    int m_outputFd = -1;
    std::string m_output;
    std::optional<int> m_status;
};

// The environment of this process less the named variables, plus the given NAME=value ones.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& remove, const std::vector<std::string>& add);

// The full path of a program on the PATH, empty when there is none.
std::string FindOnPath(const std::string& program);
