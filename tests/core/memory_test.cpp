// The large-page request of big engine blocks: it must cover only whole
// 2 MiB pages lying inside the block, never an address outside it.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"

namespace {

struct SpanCase {
    uintptr_t p;
    size_t bytes;
    uintptr_t begin, end;  // expected; 0, 0 = no request
};

TEST(LargePages, SpanIsTheWholePagesInsideTheBlock) {
    constexpr uintptr_t M2 = 0x200000;
    const SpanCase cases[] = {
        {M2, 2 * M2, M2, 3 * M2},                 // aligned, exactly two pages
        {M2 + 0x10, 2 * M2, 2 * M2, 3 * M2},      // a start inside a page loses it
        {M2 + 0x10, 2 * M2 - 0x20, 0, 0},         // then no whole page is left
        {M2, 2 * M2 - 1, 0, 0},                   // under two pages: no request
        {0, 8 * M2, 0, 0},                        // a refused allocation
        // A 1920 x 1080 layer of 8-byte pixels (16,588,800 bytes = 0xFD2000)
        // starting 4 KiB into a page: ends at 0x...FD3000, whole pages end
        // at 0x...E00000.
        {0x7fff00001000, 16588800, 0x7fff00200000, 0x7fff00E00000},
    };
    for (const SpanCase& c : cases) {
        const mrv::AddressSpan s = mrv::largePageSpan(c.p, c.bytes);
        EXPECT_EQ(s.begin, c.begin) << std::hex << c.p << " + " << c.bytes;
        EXPECT_EQ(s.end, c.end) << std::hex << c.p << " + " << c.bytes;
    }
}

// Large blocks from both allocators stay ordinary memory: fully writable,
// zeroed where asked, and released by the usual free.
TEST(LargePages, LargeBlocksAreUsable) {
    constexpr uint64_t kCount = 3 * 1024 * 1024 + 5;  // about 6 MiB of 16-bit words
    uint16_t* zeroed = mrv::allocZeroedArray<uint16_t>(kCount);
    uint16_t* plain = mrv::allocArray<uint16_t>(kCount);
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(plain, nullptr);
    size_t nonZero = 0;
    for (uint64_t i = 0; i < kCount; ++i) nonZero += zeroed[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    for (uint64_t i = 0; i < kCount; ++i) plain[i] = static_cast<uint16_t>(i * 7);
    std::memcpy(zeroed, plain, kCount * 2);
    EXPECT_EQ(zeroed[kCount - 1], static_cast<uint16_t>((kCount - 1) * 7));
    mrv::releaseBuffer(zeroed);
    mrv::releaseBuffer(plain);
}

}  // namespace
