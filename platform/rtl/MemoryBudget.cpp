#include "MemoryBudget.h"

#include "Exception.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>

namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
// cgroup v1 writes "no limit" as the largest page-aligned signed 64-bit number.
constexpr uint64_t kCgroupV1NoLimit = uint64_t(1) << 62;
constexpr int64_t kReadEveryMs = 100;
constexpr uint64_t kReadEveryBytes = uint64_t(32) << 20;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// A small file whole; empty when it cannot be read.
std::string readFile(const std::string& path)
{
    std::string text;
    const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "re"));
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, got);
    return text;
}

std::optional<uint64_t> parseNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The number after "name" and the separator on a line of its own, as /proc/meminfo ("Name:   123 kB")
// and a cgroup's memory.stat ("name 123") write them.
std::optional<uint64_t> fieldOf(std::string_view text, std::string_view name, char separator)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == separator)
            return parseNumber(line.substr(name.size() + 1));
        at = end + 1;
    }
    return std::nullopt;
}

// A field of /proc/meminfo, in bytes.
std::optional<uint64_t> meminfoField(std::string_view meminfo, std::string_view name)
{
    const auto kiB = fieldOf(meminfo, name, ':');
    if (kiB && *kiB <= kNoLimit / 1024)
        return *kiB * 1024;
    return std::nullopt;
}

std::optional<uint64_t> rlimitBytes(int resource)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<uint64_t>(limit.rlim_cur);
}

// The process's own cgroup directory for the memory controller: the v2 entry "0::/path", else the
// v1 entry whose controller list names memory.
struct CgroupPaths {
    std::string v2;
    std::string v1;
};

CgroupPaths ownCgroup(const MemoryFiles& files)
{
    CgroupPaths paths;
    const std::string table = readFile(files.procSelf + "/cgroup");
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos)
            end = table.size();
        const std::string_view line(table.data() + at, end - at);
        const size_t first = line.find(':');
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second != std::string_view::npos) {
            const std::string_view id = line.substr(0, first);
            const std::string_view controllers = line.substr(first + 1, second - first - 1);
            const std::string_view path = line.substr(second + 1);
            if (id == "0" && controllers.empty()) {
                paths.v2 = files.cgroupRoot + std::string(path);
                if (path.empty() || path == "/")
                    paths.v2 = files.cgroupRoot;
            }
            size_t from = 0;
            while (from <= controllers.size()) {
                size_t comma = controllers.find(',', from);
                if (comma == std::string_view::npos)
                    comma = controllers.size();
                if (controllers.substr(from, comma - from) == "memory")
                    paths.v1 = files.cgroupRoot + "/memory" + (path == "/" ? std::string() : std::string(path));
                from = comma + 1;
            }
        }
        at = end + 1;
    }
    return paths;
}

// A group's usage counts its page cache; the kernel reclaims the inactive files among it before it
// ends anything in the group, so they are room (what container tools call the working set).
MemoryLimit groupLimit(uint64_t limit, uint64_t usage, uint64_t inactiveFile)
{
    return MemoryLimit{limit, usage - std::min(usage, inactiveFile)};
}

std::optional<MemoryLimit> cgroupLimit(const MemoryFiles& files)
{
    const CgroupPaths paths = ownCgroup(files);
    // v2 first: "max" there is no limit, and a hybrid system's v1 memory controller is then unused.
    if (!paths.v2.empty()) {
        const std::string max = readFile(paths.v2 + "/memory.max");
        if (!max.empty()) {
            const auto limit = parseNumber(max);
            const auto used = parseNumber(readFile(paths.v2 + "/memory.current"));
            if (limit && used)
                return groupLimit(*limit, *used, fieldOf(readFile(paths.v2 + "/memory.stat"), "inactive_file", ' ').value_or(0));
            return std::nullopt;
        }
    }
    if (!paths.v1.empty()) {
        const auto limit = parseNumber(readFile(paths.v1 + "/memory.limit_in_bytes"));
        const auto used = parseNumber(readFile(paths.v1 + "/memory.usage_in_bytes"));
        if (limit && used && *limit < kCgroupV1NoLimit)
            return groupLimit(*limit, *used,
                              fieldOf(readFile(paths.v1 + "/memory.stat"), "total_inactive_file", ' ').value_or(0));
    }
    return std::nullopt;
}

uint64_t leftUnder(uint64_t limitBytes, uint64_t usedBytes, MemoryLimitKind kind)
{
    const uint64_t reserve = MemoryReserveBytes(kind);
    if (usedBytes >= limitBytes || limitBytes - usedBytes <= reserve)
        return 0;
    return limitBytes - usedBytes - reserve;
}

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

uint64_t MemoryHeadroomBytes(const MemoryFigures& figures)
{
    uint64_t headroom = kNoLimit;
    for (const auto& limit : {figures.addressSpace, figures.dataSegment}) {
        if (limit) {
            const uint64_t used = limit->usedBytes - std::min(limit->usedBytes, figures.heapFreeBytes);
            headroom = std::min(headroom, leftUnder(limit->limitBytes, used, MemoryLimitKind::Process));
        }
    }
    if (const auto& limit = figures.controlGroup)
        headroom = std::min(headroom, leftUnder(limit->limitBytes, limit->usedBytes, MemoryLimitKind::Shared));
    if (figures.availableBytes)
        headroom = std::min(headroom, leftUnder(*figures.availableBytes, 0, MemoryLimitKind::Shared));
    return headroom;
}

MemoryFigures ReadMemoryFigures(const MemoryFiles& files)
{
    MemoryFigures figures;
    // statm: size resident shared text lib data dt, in pages; "data" is data plus stack, what
    // RLIMIT_DATA counts.
    const std::string statm = readFile(files.procSelf + "/statm");
    uint64_t sizePages = 0;
    uint64_t dataPages = 0;
    const bool statmRead = std::sscanf(statm.c_str(), "%lu %*u %*u %*u %*u %lu", &sizePages, &dataPages) == 2;
    const uint64_t pageBytes = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    if (statmRead) {
        const struct mallinfo2 heap = mallinfo2();
        figures.heapFreeBytes = heap.fordblks + heap.fsmblks;
        if (const auto limit = rlimitBytes(RLIMIT_AS))
            figures.addressSpace = MemoryLimit{*limit, sizePages * pageBytes};
        if (const auto limit = rlimitBytes(RLIMIT_DATA))
            figures.dataSegment = MemoryLimit{*limit, dataPages * pageBytes};
    }
    figures.controlGroup = cgroupLimit(files);
    const std::string meminfo = readFile(files.meminfo);
    figures.availableBytes = meminfoField(meminfo, "MemAvailable");
    return figures;
}

MemoryBudget::MemoryBudget(Reader reader, Clock clock)
    : m_reader(std::move(reader))
    , m_clock(clock ? std::move(clock) : Clock(steadyMs))
{
}

void MemoryBudget::readIfDue(uint64_t bytes)
{
    const int64_t now = m_clock();
    const bool fitsLastReading = m_grantedBytes <= m_headroomBytes && bytes <= m_headroomBytes - m_grantedBytes;
    if (m_readings > 0 && fitsLastReading && m_grantedBytes < kReadEveryBytes && now - m_readAtMs < kReadEveryMs)
        return;
    read(now);
}

void MemoryBudget::read(int64_t now)
{
    m_headroomBytes = MemoryHeadroomBytes(m_reader());
    m_grantedBytes = 0;
    m_readAtMs = now;
    ++m_readings;
}

bool MemoryBudget::Fits(uint64_t bytes)
{
    readIfDue(bytes);
    return m_grantedBytes <= m_headroomBytes && bytes <= m_headroomBytes - m_grantedBytes;
}

void MemoryBudget::Require(uint64_t bytes)
{
    if (!Fits(bytes)) {
        if (keptBytes() == 0)
            throw EOutOfMemory();
        m_kept->GiveBackKept();
        read(m_clock());
        if (!Fits(bytes))
            throw EOutOfMemory();
    }
    m_grantedBytes += bytes;
}

uint64_t MemoryBudget::RoomBytes()
{
    readIfDue(0);
    const uint64_t free = m_grantedBytes <= m_headroomBytes ? m_headroomBytes - m_grantedBytes : 0;
    const uint64_t kept = keptBytes();
    return free > kNoLimit - kept ? kNoLimit : free + kept;
}
