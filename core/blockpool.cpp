// core/blockpool.cpp: the size-class pools behind allocateBlock.
#include "core/blockpool.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#if defined(__linux__) && defined(MADV_HUGEPAGE) && __GLIBC_PREREQ(2, 33)  // mallinfo2
#define VELTRA_HUGE_HEAP 1
#endif
#endif

namespace veltra {

#ifndef VELTRA_POOL_OFF

namespace {

constexpr size_t CLASSES = POOLMAXBLOCK / POOLGRANULE;
constexpr size_t SLABBYTES = size_t(1) << 18;  // a slab holds thousands of blocks

// A free block holds the link to the next one.
struct FREEBLOCK {
    FREEBLOCK* next;
};

struct POOL {
    FREEBLOCK* free = nullptr;
    char* slabNext = nullptr;  // unused rest of the newest slab
    char* slabEnd = nullptr;
};

// Never destroyed: atoms in tables with static storage release their blocks
// at exit, after the pools would otherwise be gone.
POOL* pools() {
    static POOL* all = new POOL[CLASSES];
    return all;
}

}  // namespace

void* allocateBlock(size_t bytes) {
    const size_t rounded = (bytes + POOLGRANULE - 1) / POOLGRANULE * POOLGRANULE;
    if (rounded == 0 || rounded > POOLMAXBLOCK) return ::operator new(bytes);
    POOL& pool = pools()[rounded / POOLGRANULE - 1];
    if (FREEBLOCK* block = pool.free) {
        pool.free = block->next;
        return block;
    }
    if (size_t(pool.slabEnd - pool.slabNext) < rounded) {
        // The rest of the old slab (less than one block) stays unused.
        pool.slabNext = static_cast<char*>(::operator new(SLABBYTES));
        pool.slabEnd = pool.slabNext + SLABBYTES;
    }
    void* block = pool.slabNext;
    pool.slabNext += rounded;
    return block;
}

void releaseBlock(void* block, size_t bytes) {
    const size_t rounded = (bytes + POOLGRANULE - 1) / POOLGRANULE * POOLGRANULE;
    if (rounded == 0 || rounded > POOLMAXBLOCK) {
        ::operator delete(block);
        return;
    }
    POOL& pool = pools()[rounded / POOLGRANULE - 1];
    FREEBLOCK* freed = static_cast<FREEBLOCK*>(block);
    freed->next = pool.free;
    pool.free = freed;
}

#else

void* allocateBlock(size_t bytes) { return ::operator new(bytes); }
void releaseBlock(void* block, size_t) { ::operator delete(block); }

#endif

void* allocateLarge(size_t bytes) {
    if (bytes < LARGEBLOCK) return ::operator new(bytes, std::align_val_t(64));
    const size_t rounded = (bytes + LARGEBLOCK - 1) / LARGEBLOCK * LARGEBLOCK;
    void* block = ::operator new(rounded, std::align_val_t(LARGEBLOCK));
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(VELTRA_POOL_OFF)
    madvise(block, rounded, MADV_HUGEPAGE);  // a request only: refused, the pages stay small
#endif
    return block;
}

void preferHugePagesForHeap() {
#if defined(VELTRA_HUGE_HEAP) && !defined(VELTRA_POOL_OFF)
    constexpr uintptr_t huge = LARGEBLOCK;
    // The heap grows by a 64 MB reach at first: address space only, its pages
    // are touched as malloc hands them out, and the advice covers it all.
    // Past it the heap grows in small pages: a huge page is resident whole
    // once touched, and over a large heap the parts of them left untouched
    // (a fifth more on colourings of 100,000 nodes) would cost more memory
    // than the faults they save cost time. Under a limit on address space or
    // data, the reach is an eighth of it, so that what it holds back from
    // mappings stays small.
    uintptr_t reach = uintptr_t(64) << 20;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            reach = std::min<uintptr_t>(reach, uintptr_t(limit.rlim_cur / 8) & ~(huge - 1));
    }
    if (reach < 4 * huge) return;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, int(reach));
    mallopt(M_TOP_PAD, int(reach));
    // A huge page backs only an aligned 2 MB range that no small page maps
    // yet. malloc writes a header where its free top begins: a spacer that
    // ends 16 bytes before a boundary leaves that header below it, and,
    // larger than the free top, makes malloc extend the heap first.
    const uintptr_t end = uintptr_t(sbrk(0));
    const uintptr_t top = end - mallinfo2().keepcost;
    uintptr_t boundary = (top + huge - 1) & ~(huge - 1);
    if (boundary - top < huge / 2) boundary += huge;
    static void* const spacer = malloc(size_t(boundary - top - 24));  // kept: its pages are never touched
    mallopt(M_TOP_PAD, int(huge));
    const uintptr_t after = uintptr_t(sbrk(0));
    if (spacer != nullptr && after > boundary)
        madvise(reinterpret_cast<void*>(boundary), size_t(after - boundary), MADV_HUGEPAGE);
#endif
}

void releaseLarge(void* block, size_t bytes) {
    if (bytes < LARGEBLOCK)
        ::operator delete(block, std::align_val_t(64));
    else
        ::operator delete(block, std::align_val_t(LARGEBLOCK));
}

}  // namespace veltra
