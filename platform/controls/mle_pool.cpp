// The text engine's chunk pool. Blocks come from regions of 2 MB aligned
// to 2 MB, which the kernel may back with huge pages: random access to a
// text of a gigabyte then misses the page tables far less often, and
// importing faults once a region rather than once a page. Freed blocks go
// to a list for reuse.
//
// Everything runs on the caller's thread. Most of an import's time is the
// kernel clearing the fresh pages as they are first touched; faulting them
// in on other threads ahead of need saved little wall time and cost more
// CPU time in all (the threads contend for the same address space), so
// regions are mapped and faulted in by the thread that needs them.
//
// Under AddressSanitizer every block sits between poisoned red zones and a
// block is poisoned while it is free, so an overrun of a block or a use
// after it was given back is reported as with the general heap.
#include "mle_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PM_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PM_POOL_ASAN 1
#endif
#endif

#if defined(PM_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pm::mle {

#if !defined(__linux__)
// Elsewhere every block is an allocation of the general heap.
namespace {
size_t g_live = 0;
}
void* ChunkAlloc() {
    void* p = std::aligned_alloc(64, kChunkBytes);
    if (p) ++g_live;
    return p;
}
void ChunkFree(void* p) {
    if (!p) return;
    --g_live;
    std::free(p);
}
bool ChunkFreeAll(size_t) { return false; }
ChunkPoolState QueryChunkPool() { return {g_live, 0}; }
#else

namespace {

constexpr size_t kRegion = size_t(2) << 20;
// Bytes kept poisoned before each block under AddressSanitizer, so that a
// block's neighbours are never next to it.
#if defined(PM_POOL_ASAN)
constexpr size_t kRedZone = 64;
#else
constexpr size_t kRedZone = 0;
#endif
constexpr size_t kStride = kChunkBytes + kRedZone;
constexpr size_t kBlocksPerRegion = (kRegion - kRedZone) / kStride;

// Regions are mapped several at a time, as one range aligned to 2 MB and
// asked to be backed by huge pages: a text of a gigabyte then takes a few
// dozen mappings rather than one (and three more calls to align it) for
// each of its 512 regions. Pages the kernel gives only when first touched,
// so regions mapped ahead cost no memory until blocks are carved from them.
constexpr size_t kMostRegionsAtOnce = 32;

void* MapRegions(size_t n) {
    const size_t bytes = n * kRegion;
    void* m = mmap(nullptr, bytes + kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    uintptr_t a = (reinterpret_cast<uintptr_t>(m) + kRegion - 1) & ~(uintptr_t(kRegion) - 1);
    size_t head = a - reinterpret_cast<uintptr_t>(m);
    if (head) munmap(m, head);
    if (kRegion - head) munmap(reinterpret_cast<char*>(a) + bytes, kRegion - head);
    madvise(reinterpret_cast<void*>(a), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(a);
}

struct ChunkPool {
    void* freeList = nullptr;
    char* region = nullptr;  // the region blocks are being carved from
    size_t next = 0;  // index of its next unused block
    size_t live = 0;
    std::vector<void*> regions;  // the regions blocks were carved from
    // The ranges mapped, and the regions of the last not yet carved from.
    struct Range {
        char* at;
        size_t regions;
    };
    std::vector<Range> ranges;
    char* ahead = nullptr;
    size_t aheadLeft = 0;
    size_t nextRange = 1;  // regions the next range maps: a small text maps one

    // A fresh region; a new range once the last is used up, twice as large
    // as the last up to kMostRegionsAtOnce (a single region when a larger
    // range cannot be had).
    char* NewRegion() {
        if (!aheadLeft) {
            size_t n = nextRange;
            void* a = MapRegions(n);
            if (!a && n > 1) a = MapRegions(n = 1);
            if (!a) return nullptr;
            ranges.push_back({static_cast<char*>(a), n});
            ahead = static_cast<char*>(a);
            aheadLeft = n;
            nextRange = std::min(2 * nextRange, kMostRegionsAtOnce);
        }
        char* r = ahead;
        ahead += kRegion;
        --aheadLeft;
        return r;
    }

    void* Get() {
        void* p = Take();
        if (p) ++live;
        return p;
    }
    void* Take() {
        if (freeList) {
            void* p = freeList;
            POOL_UNPOISON(p, kChunkBytes);
            freeList = *static_cast<void**>(p);
            return p;
        }
        if (!region || next == kBlocksPerRegion) {
            char* a = NewRegion();
            if (!a) return nullptr;
            regions.push_back(a);
            POOL_POISON(a, kRegion);
            region = a;
            next = 0;
        }
        void* p = region + kRedZone + next++ * kStride;
        POOL_UNPOISON(p, kChunkBytes);
        return p;
    }
    // When the last block comes back (the last text is gone, as when the
    // editor replaces its control), the regions go back to the system.
    void Put(void* p) {
        *static_cast<void**>(p) = freeList;
        freeList = p;
        POOL_POISON(p, kChunkBytes);
        if (--live == 0) Reset();
    }
    // All blocks handed out come back at once (n of them): the regions go
    // without a walk over the blocks.
    bool PutAll(size_t n) {
        if (n == 0 || n != live) return false;
        live = 0;
        Reset();
        return true;
    }
    void Reset() {
        for (void* r : regions) POOL_UNPOISON(r, kRegion);
        for (const Range& g : ranges) munmap(g.at, g.regions * kRegion);
        regions.clear();
        ranges.clear();
        ahead = nullptr;
        aheadLeft = 0;
        nextRange = 1;
        freeList = nullptr;
        region = nullptr;
        next = 0;
    }
};
ChunkPool& Pool() {
    static ChunkPool pool;
    return pool;
}

}  // namespace

void* ChunkAlloc() { return Pool().Get(); }
void ChunkFree(void* p) {
    if (p) Pool().Put(p);
}
bool ChunkFreeAll(size_t n) { return Pool().PutAll(n); }
ChunkPoolState QueryChunkPool() { return {Pool().live, Pool().regions.size()}; }
#endif

}  // namespace pm::mle
