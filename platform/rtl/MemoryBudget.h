#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One limit on the memory this process may take and how much of it is in use, in bytes.
struct MemoryLimit {
    uint64_t limitBytes = 0;
    uint64_t usedBytes = 0;
};

// What the system says about memory at one moment. An absent limit is none (or could not be read).
struct MemoryFigures {
    std::optional<MemoryLimit> addressSpace; // RLIMIT_AS against the process's virtual size
    std::optional<MemoryLimit> dataSegment;  // RLIMIT_DATA against its data and stack
    // Its own cgroup's memory limit against the group's usage less the page cache the kernel would
    // reclaim first (inactive files).
    std::optional<MemoryLimit> controlGroup;
    std::optional<uint64_t> availableBytes; // MemAvailable: what can be had without swapping
    // Free memory inside malloc's heap: counted in the virtual size and the data segment, yet
    // reusable without either growing (rows deleted leave it behind, as the heap rarely shrinks).
    uint64_t heapFreeBytes = 0;
};

// Which limit a reserve is held back from: one of the process's own (ulimit -v, ulimit -d), or one
// it shares with other programs (its control group, the machine's available memory).
enum class MemoryLimitKind { Process, Shared };

// Held back from every limit: room for the error box, repaints and Qt's own needs once a fill stops.
constexpr uint64_t kMemoryOwnReserveBytes = uint64_t(128) << 20;
// Held back besides from a limit shared with other programs: room for their growth while a fill
// runs and for the file pages they run from, which MemAvailable counts as reclaimable. The kernel's
// own margin (its watermarks, min_free_kbytes) is already left out of MemAvailable.
constexpr uint64_t kMemorySharedMarginBytes = uint64_t(128) << 20;

// What the budget, and the check before the program starts, hold back from a limit. A fixed figure,
// whatever the machine's size: the memory the system needs to stay responsive does not grow with it.
constexpr uint64_t MemoryReserveBytes(MemoryLimitKind kind)
{
    return kMemoryOwnReserveBytes + (kind == MemoryLimitKind::Shared ? kMemorySharedMarginBytes : 0);
}

// What may still be taken, in bytes: the least of what each limit leaves (the address space and the
// data segment with the heap's free memory counted as room), each less its MemoryReserveBytes.
// 0 when a reserve takes it all; UINT64_MAX when nothing is known.
uint64_t MemoryHeadroomBytes(const MemoryFigures& figures);

// Where ReadMemoryFigures looks; tests point it at files of their own.
struct MemoryFiles {
    std::string procSelf = "/proc/self";    // statm and cgroup
    std::string meminfo = "/proc/meminfo";
    std::string cgroupRoot = "/sys/fs/cgroup";
};

// The figures of this process now: getrlimit, statm, meminfo, and the memory limit of the process's
// own cgroup (v2 memory.max, else v1 memory.limit_in_bytes) with its usage and memory.stat. A file
// that cannot be read gives no limit.
MemoryFigures ReadMemoryFigures(const MemoryFiles& files = MemoryFiles());

// Memory the process holds for reuse rather than for what it shows (blocks kept after their data was
// deleted): room for any request, given back to the system when a request needs it.
class KeptMemory {
public:
    virtual uint64_t KeptBytes() const noexcept = 0;
    virtual void GiveBackKept() noexcept = 0;

protected:
    ~KeptMemory() = default;
};

// A budget that memory for more data is checked against before the room is made. It reads the
// figures again when 100 ms have passed or 32 MiB have been granted since the last
// reading, and whenever a request does not fit what that reading left; so a fill reads a few times
// a second at most, never per row, and still notices memory that other programs take meanwhile.
class MemoryBudget {
public:
    using Reader = std::function<MemoryFigures()>;
    using Clock = std::function<int64_t()>; // milliseconds, steady

    explicit MemoryBudget(Reader reader = [] { return ReadMemoryFigures(); }, Clock clock = {});

    // Raises EOutOfMemory unless bytes more fit the budget now; when they fit, they count as taken
    // until the next reading. A request that fits only with the kept memory counted has it given
    // back first, and the figures read again.
    void Require(uint64_t bytes);
    // Whether bytes more fit, without taking them; kept memory does not count here.
    bool Fits(uint64_t bytes);
    // What may still be taken, kept memory counted as room.
    uint64_t RoomBytes();

    // The memory held for reuse that counts as room; none by default.
    void SetKeptMemory(KeptMemory* kept) { m_kept = kept; }

    int Readings() const { return m_readings; }

private:
    void readIfDue(uint64_t bytes);
    void read(int64_t now);
    uint64_t keptBytes() const { return m_kept ? m_kept->KeptBytes() : 0; }

    Reader m_reader;
    Clock m_clock;
    int m_readings = 0;
    int64_t m_readAtMs = 0;
    uint64_t m_headroomBytes = 0;
    uint64_t m_grantedBytes = 0; // since the last reading
    KeptMemory* m_kept = nullptr;
};
