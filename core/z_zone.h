// z_zone: the small tagged allocator the network code allocates through. Each block carries a
// header (check value, tag, size, owner) and sits in its tag's doubly linked list, newest first;
// tag 8 blocks are released when the heap runs out.
#pragma once

#include <cstddef>

enum {
    PU_STATIC = 1,     // kept until freed
    PU_PURGELEVEL = 7, // tags at or above this need an owner
    PU_CACHE = 8,      // released when memory runs out
};

constexpr unsigned ZONEID = 0x1D4A11;

// size usable bytes (not cleared), aligned for any type. When owner is given, *owner is set to the
// block and cleared again when the block is freed or purged. Fatal errors: an invalid tag (above 8
// or 4), a purgable tag without owner, or no memory to be had.
void *Z_Malloc(int size, int tag, void **owner);
// Releases a block from Z_Malloc; a pointer without the check value is a fatal error.
void Z_Free(void *ptr);

// Bytes of header before each block: the six header fields padded to alignof(std::max_align_t)
// (24 on 32-bit systems, 48 on 64-bit ones).
size_t Z_HeaderSize(void);
// Test support: the heap request Z_Malloc makes (a malloc-compatible routine whose blocks free()
// releases; NULL restores malloc), so that a refusing heap can be simulated.
void Z_SetHeapForTest(void *(*allocate)(size_t));
