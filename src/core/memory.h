// Allocation helpers. Long-lived engine buffers come from a null-returning
// allocator (malloc/free) so that callers can survive a refusal; where a
// null buffer would then be used, allocOrThrow turns the refusal into a fault
// that the export guard reports through LastError.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace mrv {

// Raised inside an export when an operation cannot go on; the guard of the
// export catches it like any other fault.
struct EngineFault {};

[[noreturn]] inline void throwFault() { throw EngineFault{}; }

// Allocation-failure injection, for the reliability tests: while armed, the
// allocation that brings `calls` up to `failAt` is refused (and, when
// `failAfter` is set, every one after it too), as if the system had no memory
// left. The test harness routes `new` through the same counter. Disarmed
// (failAt 0), the check is one predictable branch per allocation.
struct AllocFaultInjector {
    std::atomic<uint64_t> failAt{0};
    std::atomic<uint64_t> calls{0};
    std::atomic<bool> failAfter{false};
    std::atomic<uint64_t> refused{0};
};

inline AllocFaultInjector gAllocFaults;

// True when this allocation is to be refused. Worker threads of a parallel
// loop may allocate too, hence the atomics.
inline bool injectAllocFailure() {
    if (gAllocFaults.failAt.load(std::memory_order_relaxed) == 0) return false;
    const uint64_t n = gAllocFaults.calls.fetch_add(1, std::memory_order_relaxed) + 1;
    const uint64_t at = gAllocFaults.failAt.load(std::memory_order_relaxed);
    if (n == at || (gAllocFaults.failAfter.load(std::memory_order_relaxed) && n > at)) {
        gAllocFaults.refused.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

// Pixel planes are read end to end by the view, the merges and the effects,
// several at a time. On 4 KiB pages a 1920 x 1080 layer spans about 4,000
// pages, more than the translation caches hold, so every pass walks the page
// tables afresh every 512 pixels of every layer; under a hypervisor each of
// those walks is itself several memory reads. Large blocks therefore ask
// the kernel for 2 MiB pages over the part of them that spans whole ones
// (only a request: where the kernel has them off, nothing changes). The
// block's edges stay on small pages, so a block never holds more than it
// asked for beyond rounding inside it.
struct AddressSpan {
    uintptr_t begin, end;  // empty when begin == end
};

constexpr uintptr_t kLargePageBytes = uintptr_t{2} << 20;

// The whole 2 MiB pages inside [p, p + bytes); empty for blocks under two
// such pages, where the rounding would leave at most one.
constexpr AddressSpan largePageSpan(uintptr_t p, size_t bytes) {
    if (p == 0 || bytes < 2 * kLargePageBytes) return {0, 0};
    const uintptr_t begin = (p + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const uintptr_t end = (p + bytes) & ~(kLargePageBytes - 1);
    return end > begin ? AddressSpan{begin, end} : AddressSpan{0, 0};
}

inline void preferLargePages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const AddressSpan span = largePageSpan(reinterpret_cast<uintptr_t>(p), bytes);
    if (span.end > span.begin) madvise(reinterpret_cast<void*>(span.begin), span.end - span.begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Null on failure or on a size that does not fit in size_t.
inline void* engineAlloc(uint64_t bytes) {
    if (bytes > std::numeric_limits<size_t>::max() / 2) return nullptr;
    if (injectAllocFailure()) return nullptr;
    void* p = std::malloc(bytes == 0 ? 1 : static_cast<size_t>(bytes));
    preferLargePages(p, static_cast<size_t>(bytes));
    return p;
}

template <class T>
inline T* allocArray(uint64_t count) {
    if (count > std::numeric_limits<uint64_t>::max() / sizeof(T)) return nullptr;
    return static_cast<T*>(engineAlloc(count * sizeof(T)));
}

// Zero-filled; large blocks come straight from the kernel as untouched pages.
template <class T>
inline T* allocZeroedArray(uint64_t count) {
    if (count > std::numeric_limits<size_t>::max() / 2 / sizeof(T)) return nullptr;
    if (injectAllocFailure()) return nullptr;
    T* p = static_cast<T*>(std::calloc(count == 0 ? 1 : static_cast<size_t>(count), sizeof(T)));
    preferLargePages(p, static_cast<size_t>(count) * sizeof(T));
    return p;
}

template <class T>
inline T* allocZeroedArrayOrThrow(uint64_t count) {
    T* p = allocZeroedArray<T>(count);
    if (!p) throwFault();
    return p;
}

template <class T>
inline T* allocArrayOrThrow(uint64_t count) {
    T* p = allocArray<T>(count);
    if (!p) throwFault();
    return p;
}

// Frees and nulls an engine buffer.
template <class T>
inline void releaseBuffer(T*& p) {
    std::free(p);
    p = nullptr;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using UniqueBuffer = std::unique_ptr<T[], FreeDeleter>;

}  // namespace mrv
