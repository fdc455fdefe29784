// Routes every `new` of this test program through the engine's allocation
// failure injector, so that containers and objects the engine creates fail
// at the chosen call just as its null-returning allocator does. Disarmed, the
// operators behave as the standard ones.
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/memory.h"

namespace mrvtest {
// Cleared by sweeps that refuse only the engine's own allocator (see
// effect_alloc_failure_test.cpp); `new` is then neither counted nor refused.
std::atomic<bool> gRefuseNew{true};
}  // namespace mrvtest

namespace {

bool refuseNew() { return mrvtest::gRefuseNew.load(std::memory_order_relaxed) && mrv::injectAllocFailure(); }

void* allocateOrThrow(std::size_t n) {
    if (refuseNew()) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t n, std::align_val_t al) {
    if (refuseNew()) throw std::bad_alloc();
    const std::size_t a = static_cast<std::size_t>(al);
    const std::size_t rounded = (n + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocateOrThrow(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocateOrThrow(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t al) { return allocateAligned(n, al); }
void* operator new[](std::size_t n, std::align_val_t al) { return allocateAligned(n, al); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
