// Tagged blocks on the standard heap. Each block is a header followed by the caller's bytes; the
// header is padded to the strictest alignment so the caller's bytes suit any type. Blocks of a
// tag form a doubly linked list from the newest (the tag's head) to the oldest.

#include "core/z_zone.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/i_system.h"

namespace
{

struct MemoryBlock {
    uint32_t zone_id;
    int tag;
    int size;
    void **owner;
    MemoryBlock *newer;
    MemoryBlock *older;
};

constexpr size_t header_size = (sizeof(MemoryBlock) + alignof(std::max_align_t) - 1) /
                               alignof(std::max_align_t) * alignof(std::max_align_t);

constexpr int tag_count = 9;

MemoryBlock *zone_heads[tag_count];

void *(*heap_allocate)(size_t) = malloc;

MemoryBlock *HeaderOf(void *ptr)
{
    return reinterpret_cast<MemoryBlock *>(static_cast<unsigned char *>(ptr) - header_size);
}

void *BytesOf(MemoryBlock *block)
{
    return reinterpret_cast<unsigned char *>(block) + header_size;
}

void RemoveBlock(MemoryBlock *block)
{
    if (block->newer != nullptr) {
        if (block->newer->older != block) {
            I_Error("Z_RemoveBlock: Doubly-linked list corrupted!");
        }
        block->newer->older = block->older;
    } else {
        zone_heads[block->tag] = block->older;
    }
    if (block->older != nullptr) {
        if (block->older->newer != block) {
            I_Error("Z_RemoveBlock: Doubly-linked list corrupted!");
        }
        block->older->newer = block->newer;
    }
}

// Releases purgable blocks from the oldest on until at least wanted bytes came back or none is
// left.
void PurgeCache(size_t wanted)
{
    MemoryBlock *oldest = zone_heads[PU_CACHE];
    while (oldest != nullptr && oldest->older != nullptr) {
        oldest = oldest->older;
    }
    size_t released = 0;
    while (oldest != nullptr && released < wanted) {
        MemoryBlock *next = oldest->newer;
        RemoveBlock(oldest);
        if (oldest->owner != nullptr) {
            *oldest->owner = nullptr;
        }
        released += header_size + static_cast<size_t>(oldest->size);
        free(oldest);
        oldest = next;
    }
}

} // namespace

void *Z_Malloc(int size, int tag, void **owner)
{
    if (tag > PU_CACHE || tag == 4 || tag < 0) {
        I_Error("Z_Malloc: attempted to allocate a block with an invalid tag: %i", tag);
    }
    if (owner == nullptr && tag >= PU_PURGELEVEL) {
        I_Error("Z_Malloc: an owner is required for purgable blocks");
    }
    if (size < 0) {
        I_Error("Z_Malloc: failed on allocation of %i bytes", size);
    }

    size_t wanted = header_size + static_cast<size_t>(size);
    MemoryBlock *block;
    while ((block = static_cast<MemoryBlock *>(heap_allocate(wanted))) == nullptr) {
        if (zone_heads[PU_CACHE] == nullptr) {
            I_Error("Z_Malloc: failed on allocation of %i bytes", size);
        }
        PurgeCache(wanted);
    }

    block->zone_id = ZONEID;
    block->tag = tag;
    block->size = size;
    block->owner = owner;
    block->newer = nullptr;
    block->older = zone_heads[tag];
    if (block->older != nullptr) {
        block->older->newer = block;
    }
    zone_heads[tag] = block;

    void *result = BytesOf(block);
    if (owner != nullptr) {
        *owner = result;
    }
    return result;
}

void Z_Free(void *ptr)
{
    MemoryBlock *block = HeaderOf(ptr);
    if (block->zone_id != ZONEID) {
        I_Error("Z_Free: freed a pointer without ZONEID");
    }
    if (block->tag != 4 && block->owner != nullptr) {
        *block->owner = nullptr;
    }
    RemoveBlock(block);
    free(block);
}

size_t Z_HeaderSize(void)
{
    return header_size;
}

void Z_SetHeapForTest(void *(*allocate)(size_t))
{
    heap_allocate = allocate != nullptr ? allocate : malloc;
}
