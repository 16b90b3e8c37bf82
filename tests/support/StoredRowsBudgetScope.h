#pragma once

#include "MemoryBudget.h"
#include "RowBlocks.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include <unistd.h>

// Stands in for the stored rows' budget while it lives, with the room a test sets, read anew for
// every request; the process's own budget is back afterwards.
class StoredRowsBudgetScope {
public:
    static constexpr uint64_t Plenty = uint64_t(1) << 36;

    StoredRowsBudgetScope()
        : m_saved(std::move(StoredRowsBudget()))
    {
        StoredRowsBudget() = MemoryBudget([this] { return figures(); }, [this] { return m_clockMs += 1000; });
        StoredRowsBudget().SetKeptMemory(&StoredRowBlocks());
    }
    ~StoredRowsBudgetScope() { StoredRowsBudget() = std::move(m_saved); }
    StoredRowsBudgetScope(const StoredRowsBudgetScope&) = delete;
    StoredRowsBudgetScope& operator=(const StoredRowsBudgetScope&) = delete;

    // What the budget leaves from its next reading on (blocks kept for reuse count as room too).
    void setRoom(uint64_t bytes) { m_roomBytes = bytes; }

private:
    // An address-space limit that leaves m_roomBytes once its reserve is taken.
    MemoryFigures figures() const
    {
        constexpr uint64_t limit = uint64_t(1) << 40;
        constexpr uint64_t reserve = MemoryReserveBytes(MemoryLimitKind::Process);
        MemoryFigures figures;
        figures.addressSpace = MemoryLimit{limit, limit - reserve - m_roomBytes};
        return figures;
    }

    MemoryBudget m_saved;
    uint64_t m_roomBytes = Plenty;
    int64_t m_clockMs = 0;
};

// The stored rows' budget of a whole test program or fuzz target while it lives: the process may
// grow by RoomBytes beyond the size it had when this was made, whatever the machine has free. So no
// test depends on the machine's free memory, and a fill that never ends still stops. A test that
// needs other figures sets its own (StoredRowsBudgetScope) for its time.
class TestProgramBudget {
public:
    static constexpr uint64_t RoomBytes = uint64_t(4) << 30;

    TestProgramBudget()
        : m_saved(std::move(StoredRowsBudget()))
        , m_limitBytes(virtualBytes() + RoomBytes + MemoryReserveBytes(MemoryLimitKind::Process))
    {
        StoredRowsBudget() = MemoryBudget([this] {
            MemoryFigures figures;
            figures.addressSpace = MemoryLimit{m_limitBytes, virtualBytes()};
            return figures;
        });
        StoredRowsBudget().SetKeptMemory(&StoredRowBlocks());
    }
    ~TestProgramBudget() { StoredRowsBudget() = std::move(m_saved); }
    TestProgramBudget(const TestProgramBudget&) = delete;
    TestProgramBudget& operator=(const TestProgramBudget&) = delete;

private:
    // The process's virtual size, the first figure of /proc/self/statm.
    static uint64_t virtualBytes()
    {
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
            if (std::fscanf(statm, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    }

    MemoryBudget m_saved;
    uint64_t m_limitBytes;
};
