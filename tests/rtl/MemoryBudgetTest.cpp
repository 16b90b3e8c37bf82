/*
 * Checks three layers against known figures: the arithmetic that turns memory limits into
 * headroom, the parser that reads those limits from system files, and the budget that hands the
 * headroom out request by request. The arithmetic runs on figures built in memory, and the parser
 * on a small tree of files written to a temporary directory for each case. The budget gets its
 * figures and its clock through callbacks, so a test changes a field and the next reading sees it.
 * One test reads the real system, and so checks relations rather than exact values.
 */
#include "Exception.h"
#include "MemoryBudget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t GiB = uint64_t(1) << 30;
// What the headroom is when no figure is known: the largest value, so that a missing figure never
// wins when the tightest one is sought.
constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

// The reserves come from the code under test, so most expected values follow a change of them.
// Cases with fixed sizes do not: 100 MiB left must give 0, which needs a process reserve of at
// least that much.
constexpr uint64_t kOwn = MemoryReserveBytes(MemoryLimitKind::Process);
constexpr uint64_t kShared = MemoryReserveBytes(MemoryLimitKind::Shared);

// What a limit of limitBytes leaves when usedBytes of it are taken.
uint64_t left(uint64_t limitBytes, uint64_t usedBytes, uint64_t reserve)
{
    // The subtraction is unsigned and does not stop at zero: it wraps round to a huge number when
    // usage and reserve exceed the limit. Cases where nothing is left therefore state 0
    // themselves.
    return limitBytes - usedBytes - reserve;
}

// An empty optional means that the figure is unknown or that there is no such limit. The heap's
// free memory keeps its default here; withHeapFree sets it.
MemoryFigures figures(std::optional<MemoryLimit> addressSpace, std::optional<MemoryLimit> dataSegment,
                      std::optional<MemoryLimit> controlGroup, std::optional<uint64_t> availableBytes)
{
    MemoryFigures result;
    result.addressSpace = addressSpace;
    result.dataSegment = dataSegment;
    result.controlGroup = controlGroup;
    result.availableBytes = availableBytes;
    return result;
}

// Works on its own copy, so it can wrap a call of figures within a table row. With 3 GiB allowed,
// 2 GiB used and 1 GiB of that free in the heap, the address space counts as 1 GiB used.
MemoryFigures withHeapFree(MemoryFigures figures, uint64_t heapFreeBytes)
{
    figures.heapFreeBytes = heapFreeBytes;
    return figures;
}

struct HeadroomCase {
    const char* name;
    MemoryFigures figures;
    uint64_t expected;
};

TEST(MemoryHeadroom, TheTightestLimitLessItsReserve)
{
    // Leaves 63 GiB before the reserve, far more than the other figures in the table, so the limit
    // named by a case is the one that decides.
    const MemoryLimit roomy{64 * GiB, 1 * GiB};
    // One nullopt serves both kinds of parameter, the optional limits and the optional byte count.
    const auto none = std::nullopt;
    const HeadroomCase cases[] = {
        {"nothing known", figures(none, none, none, none), kNone},
        {"no limit, 8 GiB available", figures(none, none, none, 8 * GiB), 8 * GiB - kShared},
        // The reserve is the same whatever the machine's size: a busy machine still fills.
        {"no limit, 400 MiB available", figures(none, none, none, 400 * MiB), 400 * MiB - kShared},
        {"address space the tightest", figures(MemoryLimit{3 * GiB, 1 * GiB}, roomy, roomy, 20 * GiB),
         left(3 * GiB, 1 * GiB, kOwn)},
        {"data segment the tightest", figures(roomy, MemoryLimit{2 * GiB, 512 * MiB}, roomy, 20 * GiB),
         left(2 * GiB, 512 * MiB, kOwn)},
        {"control group the tightest", figures(roomy, roomy, MemoryLimit{4 * GiB, 3 * GiB}, 20 * GiB),
         left(4 * GiB, 3 * GiB, kShared)},
        {"available memory the tightest", figures(roomy, roomy, roomy, 1 * GiB), 1 * GiB - kShared},
        {"reserve larger than what is left", figures(MemoryLimit{2 * GiB, 2 * GiB - 100 * MiB}, none, none, none), 0},
        {"more in use than the limit", figures(none, none, MemoryLimit{1 * GiB, 2 * GiB}, none), 0},
        {"available less than the reserve", figures(none, none, none, kShared - 1), 0},
        {"the heap's free memory is room in the address space and the data segment",
         withHeapFree(figures(MemoryLimit{3 * GiB, 2 * GiB}, MemoryLimit{3 * GiB, 2 * GiB}, none, none), 1 * GiB),
         left(3 * GiB, 1 * GiB, kOwn)},
        {"but not in the control group, whose usage counts what is resident",
         withHeapFree(figures(none, none, MemoryLimit{3 * GiB, 2 * GiB}, none), 1 * GiB),
         left(3 * GiB, 2 * GiB, kShared)},
    };
    // EXPECT and not ASSERT: a failing case does not hide the ones after it.
    for (const HeadroomCase& c : cases)
        EXPECT_EQ(MemoryHeadroomBytes(c.figures), c.expected) << c.name;
}

// A /proc/self, /proc/meminfo and /sys/fs/cgroup of the test's own making.
class FakeSystem {
public:
    // Must be constructed while a test runs, since the directory is named after the current test
    // and there is no test info outside one.
    FakeSystem()
    {
        m_root = std::filesystem::temp_directory_path() /
                 ("lvbench-memory-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before its destructor may have left; old files would
        // otherwise be read as part of the new case.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "self");
        files.procSelf = (m_root / "self").string();
        files.meminfo = (m_root / "meminfo").string();
        files.cgroupRoot = (m_root / "cgroup").string();
        // MemFree differs widely from MemAvailable, so that taking the wrong line shows. The
        // values are in kB, and the tests expect bytes: 8000000 * 1024.
        write("meminfo", "MemTotal:       16000000 kB\nMemFree:  1 kB\nMemAvailable:    8000000 kB\n");
    }
    ~FakeSystem() { std::filesystem::remove_all(m_root); }

    void write(const std::string& path, const std::string& text)
    {
        const auto full = m_root / path;
        // Control group paths are several levels deep, and an ofstream does not create
        // directories.
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before anything reads it.
        std::ofstream(full) << text;
    }
    // A directory in a file's place exists but cannot be read as text, which gives an unreadable
    // file even to a user whom permissions would not stop.
    void makeDirectory(const std::string& path) { std::filesystem::create_directories(m_root / path); }

    MemoryFiles files;

private:
    std::filesystem::path m_root;
};

struct CgroupCase {
    const char* name;
    // Keys are paths below the system's root, values the files' whole text.
    std::map<std::string, std::string> files; // "-" makes a directory in place of a file
    // Empty when no control group limit must be found, be it absent, unlimited or unreadable.
    std::optional<MemoryLimit> expected;
};

TEST(ReadMemoryFigures, OwnControlGroupsLimitAndUnreadableLimitsAsNone)
{
    const std::string v2 = "0::/user.slice/app-1.scope\n";
    // A mixed setup: the memory controller has its own v1 line, while the v2 line names the root
    // group. The reader must take the limit from the v1 group /box/7.
    const std::string v1 = "4:memory:/box/7\n3:cpuset:/\n0::/\n";
    // In v1 the total_ line counts, not the plain one: 1073741824 used less 73741824 gives
    // 1000000000, though inactive_file says 1. Inactive files beyond the usage, 5000 against 1000,
    // give 0 and do not wrap round.
    const CgroupCase cases[] = {
        {"v2 limit",
         {{"self/cgroup", v2},
          {"cgroup/user.slice/app-1.scope/memory.max", "3000000000\n"},
          {"cgroup/user.slice/app-1.scope/memory.current", "1000000000\n"}},
         MemoryLimit{3000000000, 1000000000}},
        {"v2 limit, the inactive files of its page cache not counted as used",
         {{"self/cgroup", v2},
          {"cgroup/user.slice/app-1.scope/memory.max", "3000000000\n"},
          {"cgroup/user.slice/app-1.scope/memory.current", "1000000000\n"},
          {"cgroup/user.slice/app-1.scope/memory.stat", "anon 500\nfile 700000000\ninactive_file 600000000\n"}},
         MemoryLimit{3000000000, 400000000}},
        {"v2 without a limit", {{"self/cgroup", v2}, {"cgroup/user.slice/app-1.scope/memory.max", "max\n"},
                                {"cgroup/user.slice/app-1.scope/memory.current", "5\n"}},
         std::nullopt},
        {"v2 limit file missing", {{"self/cgroup", v2}}, std::nullopt},
        {"v2 usage unreadable", {{"self/cgroup", v2}, {"cgroup/user.slice/app-1.scope/memory.max", "3000\n"},
                                 {"cgroup/user.slice/app-1.scope/memory.current", "-"}},
         std::nullopt},
        {"v1 limit, the root v2 group without memory.max",
         {{"self/cgroup", v1},
          {"cgroup/memory/box/7/memory.limit_in_bytes", "2147483648\n"},
          {"cgroup/memory/box/7/memory.usage_in_bytes", "1073741824\n"}},
         MemoryLimit{2147483648, 1073741824}},
        {"v1 limit, the group's inactive files not counted as used",
         {{"self/cgroup", v1},
          {"cgroup/memory/box/7/memory.limit_in_bytes", "2147483648\n"},
          {"cgroup/memory/box/7/memory.usage_in_bytes", "1073741824\n"},
          {"cgroup/memory/box/7/memory.stat", "cache 900000000\ninactive_file 1\ntotal_inactive_file 73741824\n"}},
         MemoryLimit{2147483648, 1000000000}},
        {"v1 inactive files beyond the usage",
         {{"self/cgroup", v1},
          {"cgroup/memory/box/7/memory.limit_in_bytes", "2147483648\n"},
          {"cgroup/memory/box/7/memory.usage_in_bytes", "1000\n"},
          {"cgroup/memory/box/7/memory.stat", "total_inactive_file 5000\n"}},
         MemoryLimit{2147483648, 0}},
        {"v1 among other controllers",
         {{"self/cgroup", "5:cpu,memory:/box\n"},
          {"cgroup/memory/box/memory.limit_in_bytes", "4096\n"},
          {"cgroup/memory/box/memory.usage_in_bytes", "1024\n"}},
         MemoryLimit{4096, 1024}},
        {"v1 without a limit",
         {{"self/cgroup", v1},
          {"cgroup/memory/box/7/memory.limit_in_bytes", "9223372036854771712\n"},
          {"cgroup/memory/box/7/memory.usage_in_bytes", "1073741824\n"}},
         std::nullopt},
        {"v1 limit unreadable", {{"self/cgroup", v1}, {"cgroup/memory/box/7/memory.limit_in_bytes", "-"},
                                 {"cgroup/memory/box/7/memory.usage_in_bytes", "1\n"}},
         std::nullopt},
        {"no cgroup table", {}, std::nullopt},
    };
    for (const CgroupCase& c : cases) {
        // Made anew for each case and removed at the end of the round, so no file of one case
        // reaches the next.
        FakeSystem system;
        for (const auto& [path, text] : c.files) {
            if (text == "-")
                system.makeDirectory(path);
            else
                system.write(path, text);
        }
        const MemoryFigures figures = ReadMemoryFigures(system.files);
        // Ends the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(figures.controlGroup.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(figures.controlGroup->limitBytes, c.expected->limitBytes) << c.name;
            EXPECT_EQ(figures.controlGroup->usedBytes, c.expected->usedBytes) << c.name;
        }
        // Checked in each case: trouble with the control group must not cost the machine's own
        // figure.
        EXPECT_EQ(figures.availableBytes, uint64_t(8000000) * 1024) << c.name;
    }
}

TEST(ReadMemoryFigures, ThisProcess)
{
    // The real files: the machine's available memory is there, and what this process uses of its
    // address space is below any limit it has (else the test could not run).
    const MemoryFigures figures = ReadMemoryFigures();
    // Stops here when the figure is absent, before the next line dereferences it.
    ASSERT_TRUE(figures.availableBytes.has_value());
    EXPECT_GT(*figures.availableBytes, 0u);
    // Absent where the process has no address space limit, which is no failure.
    if (figures.addressSpace) {
        EXPECT_LT(figures.addressSpace->usedBytes, figures.addressSpace->limitBytes);
    }
}

// A system whose headroom the test sets, on a clock the test moves.
struct FakeReadings {
    uint64_t availableBytes = 0;
    int64_t nowMs = 1000;

    // Both callbacks hold this object's address, so it must outlive the budget and stay where it
    // is. As the other figures are empty, the headroom is availableBytes less kShared, or 0 if
    // that is larger.
    MemoryBudget budget()
    {
        return MemoryBudget([this] { return figures(std::nullopt, std::nullopt, std::nullopt, availableBytes); },
                            [this] { return nowMs; });
    }
};

TEST(MemoryBudget, ReadsAFewTimesWhileAFillTakesLittleAtATime)
{
    // 1 GiB of headroom is well above the 250 MiB taken, and the clock stands still in the loop,
    // so neither a shortage nor elapsed time causes a reading. 32 MiB are 512 blocks: the first
    // request reads, then about every 512th, which makes 8 for 4000 blocks.
    FakeReadings system{.availableBytes = kShared + 1 * GiB};
    MemoryBudget budget = system.budget();
    // 4000 blocks of 64 KiB, as a fill of a million rows asks: 250 MiB in all.
    for (int i = 0; i < 4000; ++i)
        budget.Require(64 * 1024);
    EXPECT_EQ(budget.Readings(), 8) << "one reading for every 32 MiB taken";

    system.nowMs += 100;
    budget.Require(1);
    EXPECT_EQ(budget.Readings(), 9) << "read again when 100 ms have passed";
    budget.Require(1);
    // The reading just made restarted both the time and the amount, so a further byte needs none.
    EXPECT_EQ(budget.Readings(), 9);
}

TEST(MemoryBudget, ARequestBeyondItRaisesOutOfMemoryAfterReadingAgain)
{
    FakeReadings system{.availableBytes = kShared + 100 * MiB};
    MemoryBudget budget = system.budget();
    // The first reading finds 100 MiB, and this request leaves 90 of them.
    budget.Require(10 * MiB);
    EXPECT_EQ(budget.Readings(), 1);

    // Another program took memory since: the next request that no longer fits what the last
    // reading left reads again and sees it.
    system.availableBytes = kShared + 50 * MiB;
    EXPECT_TRUE(budget.Fits(50 * MiB));
    EXPECT_EQ(budget.Readings(), 1) << "fits what the last reading left: no reading";
    try {
        // 95 MiB exceed the 90 left, which forces a second reading; that finds 50 MiB, still too
        // few, so the request raises.
        budget.Require(95 * MiB);
        ADD_FAILURE() << "no exception";
    } catch (const EOutOfMemory& e) {
        EXPECT_EQ(e.Message(), "Out of memory");
    }
    EXPECT_EQ(budget.Readings(), 2);
    EXPECT_FALSE(budget.Fits(51 * MiB));
    // The refused 95 MiB were not counted as taken: the whole 50 MiB can still be had.
    EXPECT_TRUE(budget.Fits(50 * MiB));
    budget.Require(50 * MiB);
    // Brings the system down to kShared exactly, so even a fresh reading leaves nothing for one
    // more byte.
    system.availableBytes -= 50 * MiB; // the rows it was asked for are made
    EXPECT_THROW(budget.Require(1), EOutOfMemory) << "all taken";

    // Memory freed meanwhile (the rows deleted): the budget sees it at the next reading.
    system.availableBytes = kShared + 1 * GiB;
    // Nothing is left of the last reading, so this request reads again, finds 1 GiB and fits.
    budget.Require(900 * MiB);
}

TEST(MemoryBudget, NoneWhenTheReserveTakesAll)
{
    // Less than the reserve: the headroom must stop at 0, as a wrapped subtraction would let any
    // request through.
    FakeReadings system{.availableBytes = kShared / 2};
    MemoryBudget budget = system.budget();
    EXPECT_THROW(budget.Require(1), EOutOfMemory);
    // A request for nothing fits even when nothing is left.
    EXPECT_TRUE(budget.Fits(0));
}

} // namespace
