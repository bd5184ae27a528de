// Memory for the text engine's chunks: blocks of one fixed size carved out
// of large regions. Pure C++; used by mle_text.cpp only.
#pragma once

#include <cstddef>

namespace pm::mle {

// Size of every block the pool hands out.
constexpr size_t kChunkBytes = 2048;

// A block of kChunkBytes bytes, aligned to 64 bytes, or nullptr when the
// system has no memory left. Its content is undefined. Called from the
// window system's thread only.
void* ChunkAlloc();

// Gives back a block from ChunkAlloc (nullptr: nothing happens). When the
// last block handed out comes back, the pool returns its regions to the
// system.
void ChunkFree(void* p);

// Gives back n blocks at once when they are every block handed out (the
// caller holds them all, as when the only text goes): the regions return
// to the system without a touch of each block. False, with nothing given
// back, when other blocks are out (or elsewhere, where there are no
// regions); the caller then frees its blocks one by one.
bool ChunkFreeAll(size_t n);

// What the pool holds now: blocks handed out and regions mapped (0 where
// blocks come from the general heap).
struct ChunkPoolState {
    size_t live = 0;
    size_t regions = 0;
};
ChunkPoolState QueryChunkPool();

}  // namespace pm::mle
