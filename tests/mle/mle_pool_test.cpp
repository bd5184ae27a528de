// The text engine's chunk pool: blocks that do not overlap and keep what is
// written to them across many regions, reuse of freed blocks, regions given
// back with the last block or all at once, and, under AddressSanitizer,
// overruns and uses after free caught.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "mle_pool.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using pm::mle::ChunkAlloc;
using pm::mle::ChunkFree;
using pm::mle::kChunkBytes;
using pm::mle::QueryChunkPool;

namespace {

// Fills a block with a pattern of its number, and checks it.
void Fill(void* p, uint32_t n) {
    auto* w = static_cast<uint32_t*>(p);
    for (size_t i = 0; i < kChunkBytes / 4; ++i) w[i] = n * 2654435761u + uint32_t(i);
}
bool Holds(const void* p, uint32_t n) {
    auto* w = static_cast<const uint32_t*>(p);
    for (size_t i = 0; i < kChunkBytes / 4; ++i)
        if (w[i] != n * 2654435761u + uint32_t(i)) return false;
    return true;
}

// How many of the blocks' pages are still mapped (the kernel knows them).
size_t MappedPages(const std::vector<void*>& blocks) {
    size_t mapped = 0;
#if defined(__linux__)
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    for (void* p : blocks) {
        unsigned char in = 0;
        if (mincore(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~(page - 1)), 1, &in) == 0) ++mapped;
    }
#endif
    return mapped;
}

TEST(ChunkPool, BlocksKeepTheirBytesAcrossManyRegionsAndGoBackWithTheLast) {
    ASSERT_EQ(QueryChunkPool().live, 0u);
    // Up to 40 MB: many regions.
    struct Case {
        size_t blocks;
    } cases[] = {{1}, {1023}, {1025}, {20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        std::vector<void*> v;
        for (size_t i = 0; i < c.blocks; ++i) {
            void* p = ChunkAlloc();
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
            Fill(p, uint32_t(i));
            v.push_back(p);
        }
        EXPECT_EQ(QueryChunkPool().live, c.blocks);
        for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(Holds(v[i], uint32_t(i))) << "block " << i;
        // Every second block back, then taken again: the freed ones are reused.
        for (size_t i = 0; i + 1 < v.size(); i += 2) ChunkFree(v[i]);
        size_t regions = QueryChunkPool().regions;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            v[i] = ChunkAlloc();
            ASSERT_NE(v[i], nullptr);
            Fill(v[i], uint32_t(i));
        }
        EXPECT_EQ(QueryChunkPool().regions, regions) << "freed blocks are reused before new regions";
        for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(Holds(v[i], uint32_t(i))) << "block " << i;
        for (void* p : v) ChunkFree(p);
        EXPECT_EQ(QueryChunkPool().live, 0u);
        EXPECT_EQ(QueryChunkPool().regions, 0u) << "the last block takes the regions with it";
        EXPECT_EQ(MappedPages(v), 0u) << "the regions went back to the system";
    }
    ChunkFree(nullptr);
    EXPECT_EQ(QueryChunkPool().live, 0u);
}

// Giving back every block at once happens only when they are all the
// blocks handed out; otherwise nothing is given back and every block keeps
// its bytes.
TEST(ChunkPool, AllBlocksGoBackAtOnceOnlyWhenTheyAreAll) {
    ASSERT_EQ(QueryChunkPool().live, 0u);
    const struct {
        size_t blocks;
        size_t asked;  // the count given to ChunkFreeAll
        bool freed;
    } kCases[] = {
        {0, 0, false},       {1, 1, true},         {1025, 1025, true}, {1025, 1024, false},
        {1025, 1026, false}, {20000, 20000, true}, {20000, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks, " << c.asked << " asked");
        std::vector<void*> v;
        for (size_t i = 0; i < c.blocks; ++i) {
            v.push_back(ChunkAlloc());
            ASSERT_NE(v.back(), nullptr);
            Fill(v.back(), uint32_t(i));
        }
        EXPECT_EQ(pm::mle::ChunkFreeAll(c.asked), c.freed);
        if (c.freed) {
            EXPECT_EQ(QueryChunkPool().live, 0u);
            EXPECT_EQ(QueryChunkPool().regions, 0u);
            // The pool starts afresh.
            void* p = ChunkAlloc();
            ASSERT_NE(p, nullptr);
            Fill(p, 7);
            EXPECT_TRUE(Holds(p, 7));
            EXPECT_EQ(QueryChunkPool().regions, 1u);
            ChunkFree(p);
        } else {
            EXPECT_EQ(QueryChunkPool().live, c.blocks);
            for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(Holds(v[i], uint32_t(i))) << "block " << i;
            for (void* p : v) ChunkFree(p);
        }
        EXPECT_EQ(QueryChunkPool().live, 0u);
        EXPECT_EQ(QueryChunkPool().regions, 0u);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_TEST_ASAN 1
#endif
#endif

#ifdef POOL_TEST_ASAN
// Touches a block out of bounds or after it was given back; under
// AddressSanitizer each of them ends the process with a report.
void WritePastTheEnd() {
    std::vector<void*> v;
    for (int i = 0; i < 3; ++i) v.push_back(ChunkAlloc());
    static_cast<volatile char*>(v[1])[kChunkBytes] = 1;
}
void WriteBeforeTheStart() {
    std::vector<void*> v;
    for (int i = 0; i < 3; ++i) v.push_back(ChunkAlloc());
    static_cast<volatile char*>(v[1])[-1] = 1;
}
void ReadAfterFree() {
    void* keep = ChunkAlloc();  // so that the region stays mapped
    void* p = ChunkAlloc();
    ChunkFree(p);
    volatile char c = static_cast<volatile char*>(p)[100];
    (void)c;
    ChunkFree(keep);
}

#endif

TEST(ChunkPoolDeathTest, AddressSanitizerCatchesOverrunsAndUseAfterFree) {
#ifndef POOL_TEST_ASAN
    GTEST_SKIP() << "needs AddressSanitizer";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        void (*touch)();
    } cases[] = {
        {"write one byte past the end", WritePastTheEnd},
        {"write one byte before the start", WriteBeforeTheStart},
        {"read after free", ReadAfterFree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.touch(), "AddressSanitizer: use-after-poison");
    }
#endif
}

}  // namespace
