#include "core/z_zone.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/m_argv.h"
#include "tests/support/fixtures.h"

namespace
{

constexpr int kFatal = fixtures::kFatalExit;

void NoGui()
{
    const char *args[] = {"setup", "-nogui"};
    M_SetArguments(2, args);
}

TEST(Zone, HeaderFitsTheSixFieldsAndKeepsBytesAlignedForAnyType)
{
    size_t fields = 3 * sizeof(int) + 3 * sizeof(void *);
    EXPECT_GE(Z_HeaderSize(), fields);
    EXPECT_EQ(Z_HeaderSize() % alignof(std::max_align_t), 0u);
    if (sizeof(void *) == 4) {
        EXPECT_EQ(Z_HeaderSize(), 24u);
    }

    std::vector<void *> blocks;
    for (int size : {1, 3, 17, 100, 4096}) {
        void *p = Z_Malloc(size, PU_STATIC, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
        memset(p, 0xAB, static_cast<size_t>(size)); // the whole size is usable
        blocks.push_back(p);
    }
    for (void *p : blocks) {
        Z_Free(p);
    }
}

TEST(Zone, OwnerHoldsTheBlockUntilItIsFreed)
{
    void *owner = nullptr;
    void *p = Z_Malloc(32, PU_CACHE, &owner);
    EXPECT_EQ(owner, p);
    Z_Free(p);
    EXPECT_EQ(owner, nullptr);

    void *static_owner = reinterpret_cast<void *>(1);
    void *q = Z_Malloc(8, 6, &static_owner);
    EXPECT_EQ(static_owner, q);
    Z_Free(q);
    EXPECT_EQ(static_owner, nullptr);
}

TEST(Zone, FreeingBlocksInAnyOrderKeepsTheListLinked)
{
    // Freeing the newest of three leaves the others linked with the middle one as the head;
    // freeing from the middle and the oldest exercises the other unlink paths. A broken link
    // would be reported as a corrupted list by a later free.
    void *a = Z_Malloc(10, PU_STATIC, nullptr);
    void *b = Z_Malloc(10, PU_STATIC, nullptr);
    void *c = Z_Malloc(10, PU_STATIC, nullptr);
    Z_Free(c);
    void *d = Z_Malloc(10, PU_STATIC, nullptr);
    Z_Free(b);
    Z_Free(a);
    Z_Free(d);
}

TEST(Zone, InvalidTagsAndOwnerlessPurgableBlocksAreFatal)
{
    struct Case {
        int tag;
        const char *message;
    } cases[] = {
        {4, "Z_Malloc: attempted to allocate a block with an invalid tag: 4\n\n"},
        {9, "Z_Malloc: attempted to allocate a block with an invalid tag: 9\n\n"},
        {-1, "Z_Malloc: attempted to allocate a block with an invalid tag: -1\n\n"},
        {7, "Z_Malloc: an owner is required for purgable blocks\n\n"},
        {8, "Z_Malloc: an owner is required for purgable blocks\n\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                NoGui();
                Z_Malloc(16, c.tag, nullptr);
            },
            ::testing::ExitedWithCode(kFatal), c.message)
            << c.tag;
    }
    void *p = Z_Malloc(16, 6, nullptr);
    EXPECT_NE(p, nullptr) << "tag 6 needs no owner";
    Z_Free(p);
}

TEST(Zone, FreeingAForeignPointerIsFatal)
{
    alignas(std::max_align_t) unsigned char foreign[256] = {};
    void *inside = foreign + 128;
    EXPECT_EXIT(
        {
            NoGui();
            Z_Free(inside);
        },
        ::testing::ExitedWithCode(kFatal), "Z_Free: freed a pointer without ZONEID\n\n");
}

TEST(Zone, BrokenLinksAreReportedAsCorruption)
{
    EXPECT_EXIT(
        {
            NoGui();
            void *a = Z_Malloc(8, PU_STATIC, nullptr);
            void *b = Z_Malloc(8, PU_STATIC, nullptr);
            // Overwrite a's "newer" field (the fifth header field) so it no longer names b.
            unsigned char *header = static_cast<unsigned char *>(a) - Z_HeaderSize();
            size_t newer_offset =
                (3 * sizeof(int) + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *) +
                sizeof(void *);
            void *bogus = header; // any block but b
            memcpy(header + newer_offset, &bogus, sizeof(bogus));
            Z_Free(b);
        },
        ::testing::ExitedWithCode(kFatal), "Z_RemoveBlock: Doubly-linked list corrupted!\n\n");
}

// A heap that refuses a set number of requests, then serves them.
int refusals_left = 0;
void *RefusingHeap(size_t size)
{
    if (refusals_left > 0) {
        --refusals_left;
        return nullptr;
    }
    return malloc(size);
}

TEST(Zone, RefusedHeapReleasesCacheBlocksFromTheOldestUntilEnoughCameBack)
{
    void *oldest = nullptr, *middle = nullptr, *newest = nullptr;
    Z_Malloc(100, PU_CACHE, &oldest);
    Z_Malloc(100, PU_CACHE, &middle);
    Z_Malloc(100, PU_CACHE, &newest);

    Z_SetHeapForTest(RefusingHeap);
    refusals_left = 1;
    // 150 bytes: the oldest block (100 bytes and its header) is not enough, the next one makes it.
    void *p = Z_Malloc(150, PU_STATIC, nullptr);
    Z_SetHeapForTest(nullptr);

    ASSERT_NE(p, nullptr);
    EXPECT_EQ(oldest, nullptr);
    EXPECT_EQ(middle, nullptr);
    EXPECT_NE(newest, nullptr) << "released no more than needed";
    Z_Free(p);
    Z_Free(newest);
    EXPECT_EQ(newest, nullptr);
}

TEST(Zone, RefusedHeapWithNoCacheBlocksIsFatal)
{
    EXPECT_EXIT(
        {
            NoGui();
            Z_SetHeapForTest(RefusingHeap);
            refusals_left = 1000;
            Z_Malloc(1234, PU_STATIC, nullptr);
        },
        ::testing::ExitedWithCode(kFatal), "Z_Malloc: failed on allocation of 1234 bytes\n\n");
    EXPECT_EXIT(
        {
            NoGui();
            void *cached = nullptr;
            Z_Malloc(10, PU_CACHE, &cached);
            Z_SetHeapForTest(RefusingHeap);
            refusals_left = 1000; // still refused once the cache is empty
            Z_Malloc(77, PU_STATIC, nullptr);
        },
        ::testing::ExitedWithCode(kFatal), "Z_Malloc: failed on allocation of 77 bytes\n\n");
}

} // namespace
