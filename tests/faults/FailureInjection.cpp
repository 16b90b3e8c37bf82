#include "FailureInjection.h"

#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>

namespace {

struct Range {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    bool contains(uintptr_t address) const { return address >= begin && address < end; }
};

// The executable segments of the program and of the C++ library.
Range g_ranges[8];
int g_rangeCount = 0;

bool g_armed = false;
bool g_failed = false;
long g_count = 0;
long g_failAt = 0;
pthread_t g_thread;

int addRanges(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    // The program itself comes first, with the empty name.
    const bool program = name[0] == '\0';
    const bool cxxLibrary = std::strstr(name, "libstdc++") != nullptr;
    if (!program && !cxxLibrary)
        return 0;
    for (int i = 0; i < info->dlpi_phnum && g_rangeCount < 8; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_X)) {
            const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
            g_ranges[g_rangeCount++] = Range{begin, begin + header.p_memsz};
        }
    }
    return 0;
}

bool fromOurCode(const void* returnAddress)
{
    const auto address = reinterpret_cast<uintptr_t>(returnAddress);
    for (int i = 0; i < g_rangeCount; ++i) {
        if (g_ranges[i].contains(address))
            return true;
    }
    return false;
}

// Whether this allocation is the one to fail.
bool failHere(const void* returnAddress)
{
    if (!g_armed || g_failed || !pthread_equal(pthread_self(), g_thread) || !fromOurCode(returnAddress))
        return false;
    if (++g_count < g_failAt)
        return false;
    g_failed = true;
    // LVBENCH_FAULTS_TRACE=1 prints where each failure is thrown (addr2line -Cfe turns it into lines).
    static const bool trace = [] {
        const char* text = std::getenv("LVBENCH_FAULTS_TRACE");
        return text && *text == '1';
    }();
    if (trace) {
        void* frames[24];
        const int depth = backtrace(frames, 24);
        backtrace_symbols_fd(frames, depth, STDERR_FILENO);
        (void)!write(STDERR_FILENO, "----\n", 5);
    }
    return true;
}

void* allocate(std::size_t size)
{
    void* memory = std::malloc(size ? size : 1);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, static_cast<std::size_t>(alignment), size ? size : 1) != 0)
        throw std::bad_alloc();
    return memory;
}

} // namespace

namespace FailureInjection {

void FailAt(long k)
{
    if (g_rangeCount == 0)
        dl_iterate_phdr(addRanges, nullptr);
    g_count = 0;
    g_failAt = k;
    g_failed = false;
    g_thread = pthread_self();
    g_armed = true;
}

bool Disarm()
{
    g_armed = false;
    return g_failed;
}

long Counted()
{
    return g_count;
}

} // namespace FailureInjection

// noinline, so that the return address is the caller's.
#define LVB_CALLER __builtin_return_address(0)

__attribute__((noinline)) void* operator new(std::size_t size)
{
    if (failHere(LVB_CALLER))
        throw std::bad_alloc();
    return allocate(size);
}

__attribute__((noinline)) void* operator new[](std::size_t size)
{
    if (failHere(LVB_CALLER))
        throw std::bad_alloc();
    return allocate(size);
}

__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (failHere(LVB_CALLER))
        return nullptr;
    return std::malloc(size ? size : 1);
}

__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (failHere(LVB_CALLER))
        return nullptr;
    return std::malloc(size ? size : 1);
}

__attribute__((noinline)) void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (failHere(LVB_CALLER))
        throw std::bad_alloc();
    return allocateAligned(size, alignment);
}

__attribute__((noinline)) void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (failHere(LVB_CALLER))
        throw std::bad_alloc();
    return allocateAligned(size, alignment);
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
