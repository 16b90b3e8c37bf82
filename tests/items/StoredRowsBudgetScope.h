#pragma once

#include "MemoryBudget.h"
#include "RowBlocks.h"

#include <cstdint>
#include <utility>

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
