#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct SpawnArguments {
    char** argv;
    char** env;
    int stdinFd;
    int stdoutFd;
    struct rlimit addressSpace;
};

int startChild(void* arguments)
{
    const auto* spawn = static_cast<const SpawnArguments*>(arguments);
    setrlimit(RLIMIT_AS, &spawn->addressSpace);
    dup2(spawn->stdinFd, STDIN_FILENO);
    dup2(spawn->stdoutFd, STDOUT_FILENO);
    dup2(spawn->stdinFd, STDERR_FILENO);
    execve(spawn->argv[0], spawn->argv, spawn->env);
    _exit(127);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options)
{
    // Everything the child touches is prepared here: between clone and exec it only makes system calls.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& variable : options.environment)
        env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    int pipeFds[2] = {-1, -1};
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    SpawnArguments spawn{args.data(), env.data(), devNull, options.captureOutput ? pipeFds[1] : devNull,
                         {options.addressSpaceBytes, options.addressSpaceBytes}};
    // The child shares our memory until exec, as with vfork, so the start is cheap however large
    // this process has grown; it runs on a stack of its own.
    std::vector<char> stack(64 * 1024);
    m_pid = clone(startChild, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &spawn);
    close(devNull);
    if (options.captureOutput) {
        close(pipeFds[1]);
        m_outputFd = pipeFds[0];
    }
    if (m_pid < 0) {
        if (m_outputFd >= 0)
            close(m_outputFd);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
    }
}

ChildProcess::~ChildProcess()
{
    if (running()) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    if (m_outputFd >= 0)
        close(m_outputFd);
}

bool ChildProcess::running()
{
    if (m_status || m_pid <= 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_status = status;
    return !m_status;
}

void ChildProcess::readOutput(int timeoutMs)
{
    if (m_outputFd < 0)
        return;
    struct pollfd readable = {m_outputFd, POLLIN, 0};
    if (poll(&readable, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    const ssize_t got = read(m_outputFd, buffer, sizeof buffer);
    if (got > 0) {
        m_output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
        close(m_outputFd);
        m_outputFd = -1;
    }
}

ChildProcess::Outcome ChildProcess::finish(std::chrono::milliseconds timeout)
{
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline) {
        if (m_outputFd >= 0)
            readOutput(5);
        else
            usleep(1000);
    }
    if (running()) {
        outcome.timedOut = true;
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_status = status;
    }
    // What is left in the pipe after the child's end; a grandchild holding it open is not waited for.
    while (m_outputFd >= 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(1))
        readOutput(100);
    if (!outcome.timedOut) {
        if (WIFEXITED(*m_status))
            outcome.exitCode = WEXITSTATUS(*m_status);
        else if (WIFSIGNALED(*m_status))
            outcome.signal = WTERMSIG(*m_status);
    }
    outcome.output = m_output;
    return outcome;
}

std::string ChildProcess::Outcome::describe() const
{
    if (timedOut)
        return "timeout";
    if (signal != 0)
        return std::string("crash (") + (sigabbrev_np(signal) ? "SIG" + std::string(sigabbrev_np(signal)) : "signal " + std::to_string(signal)) + ")";
    return "exit code " + std::to_string(exitCode);
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& remove, const std::vector<std::string>& add)
{
    std::vector<std::string> result;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry(*variable);
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const std::string& gone : remove)
            dropped = dropped || name == gone;
        for (const std::string& replaced : add)
            dropped = dropped || replaced.substr(0, replaced.find('=')) == name;
        if (!dropped)
            result.push_back(entry);
    }
    result.insert(result.end(), add.begin(), add.end());
    return result;
}

std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size()) {
        const size_t end = std::min(directories.find(':', start), directories.size());
        const std::string candidate = directories.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}
