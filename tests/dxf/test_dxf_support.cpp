// Memory pool, string table, vectors and matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "dxf/dxfrInsert.h"
#include "dxf/dxfrMatrix4.h"
#include "dxf/dxfrMemoryPool.h"
#include "dxf/dxfrStringTable.h"

// The first request takes offset 0 and uses 5 bytes. The next wants a multiple of 8, so 5 rounds
// up to 8 and the two pointers lie 8 apart.
TEST(DxfMemoryPool, BlocksAndAlignment)
{
    dxfrMemoryPool pool;
    EXPECT_EQ(pool.ordinaryBlockCount(), 1u);
    auto *a = static_cast<unsigned char *>(pool.allocate(5, 1));
    auto *b = static_cast<unsigned char *>(pool.allocate(16, 8));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);

    // 32,768 bytes is the largest request served from an ordinary block. One byte more gets a
    // block of its own, which is counted separately.
    ASSERT_NE(pool.allocate(32768, 1), nullptr); // still an ordinary block
    EXPECT_EQ(pool.largeBlockCount(), 0u);
    ASSERT_NE(pool.allocate(32769, 1), nullptr);
    EXPECT_EQ(pool.largeBlockCount(), 1u);

    dxfrMemoryPool fresh;
    ASSERT_NE(fresh.allocate(30000, 1), nullptr);
    ASSERT_NE(fresh.allocate(30000, 1), nullptr);
    EXPECT_EQ(fresh.ordinaryBlockCount(), 1u);
    ASSERT_NE(fresh.allocate(10000, 1), nullptr); // 60,000 used: a new 64 KB block
    EXPECT_EQ(fresh.ordinaryBlockCount(), 2u);

    // Any alignment up to the blocks' own rounds the offset up to its
    // multiple; 0 and 1 leave it; a larger one cannot be met.
    dxfrMemoryPool odd;
    // Each offset follows from the bytes used so far: 1 rounds up to 3 and 4 bytes end at 7; one
    // byte at 7 ends at 8; one at 8 ends at 9, which rounds up to 12 for a multiple of 6.
    auto *base = static_cast<unsigned char *>(odd.allocate(1, 0));
    EXPECT_EQ(static_cast<unsigned char *>(odd.allocate(4, 3)) - base, 3);
    EXPECT_EQ(static_cast<unsigned char *>(odd.allocate(1, 0)) - base, 7);
    EXPECT_EQ(static_cast<unsigned char *>(odd.allocate(1, 1)) - base, 8);
    EXPECT_EQ(static_cast<unsigned char *>(odd.allocate(2, 6)) - base, 12);
    EXPECT_EQ(odd.allocate(8, alignof(std::max_align_t) * 2), nullptr);
    // A size this large would wrap round when added to an offset, so the pool has to answer null
    // instead of comparing the wrapped sum.
    EXPECT_EQ(fresh.allocate(SIZE_MAX, 1), nullptr);

    const char *copy = fresh.duplicate("text");
    EXPECT_STREQ(copy, "text");
    fresh.release();
    EXPECT_EQ(fresh.ordinaryBlockCount(), 0u);
    EXPECT_NE(fresh.allocate(10, 1), nullptr); // usable again
}

// Inserting a name again replaces its value but keeps the first key copy, so key pointers handed
// out earlier stay good. The second member of the result tells whether the name was new.
TEST(DxfStringTable, InsertFindAndReplace)
{
    dxfrStringTable t(101);
    int one = 1, two = 2;
    auto first = t.insert("BLOCK", &one);
    EXPECT_TRUE(first.second);
    auto again = t.insert("BLOCK", &two);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first, first.first); // the same key copy
    void *v = nullptr;
    ASSERT_TRUE(t.lookupValue("BLOCK", v));
    EXPECT_EQ(v, &two);
    EXPECT_EQ(t.findKey("block"), nullptr); // case-sensitive
    EXPECT_FALSE(t.lookupValue("", v));
    t.insert("", nullptr);
    EXPECT_NE(t.findKey(""), nullptr);
    t.clear();
    EXPECT_EQ(t.findKey("BLOCK"), nullptr);
}

TEST(DxfStringTable, ManyNamesKeepTheirKeys)
{
    // Far more names than buckets: every key copy stays valid and is found.
    dxfrStringTable t(101);
    std::vector<const char *> keys;
    for (int i = 0; i < 20000; ++i)
        keys.push_back(t.insert(("L" + std::to_string(i)).c_str(), nullptr).first);
    // This compares addresses, not text. The string passed to insert was a temporary, so the
    // pointer returned has to be the table's own copy and must not move as more names arrive.
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(t.findKey(("L" + std::to_string(i)).c_str()), keys[static_cast<size_t>(i)]);
    EXPECT_STREQ(keys[123], "L123");
}

TEST(DxfVectors, NormaliseAndAngle)
{
    dxfrVec3 zero{0, 0, 0};
    zero.normalise();
    EXPECT_EQ(zero, (dxfrVec3{0, 0, 0}));
    dxfrVec3 v{3, 0, 4};
    v.normalise();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.z, 0.8);
    // A cosine computed for equal vectors can round to just above 1, where std::acos gives NaN, so
    // an exact 0 is asked for.
    EXPECT_EQ(dxfrVec3::angleBetween({1, 2, 3}, {1, 2, 3}), 0);
    EXPECT_EQ(dxfrVec3::angleBetween({0, 0, 0}, {1, 0, 0}), 0);
    EXPECT_NEAR(dxfrVec3::angleBetween({1, 0, 0}, {0, -1, 0}), M_PI / 2, 1e-15);
    EXPECT_NEAR(dxfrVec3::angleBetween({1, 0, 0}, {-1, 0, 0}), M_PI, 1e-15);
}

TEST(DxfMatrix, ComposeRotatesScalesAndTranslates)
{
    dxfrMatrix4 m;
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved last, to (1, 4, 3). The
    // degree factor leaves x about 9e-8 off, hence its wider tolerance.
    m.compose({1, 2, 3}, {2, 2, 2}, {0, 0, 90});
    dxfrVec3 p = m.apply({1, 0, 0});
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 4, 1e-12);
    EXPECT_NEAR(p.z, 3, 1e-12);
    // The single-precision degree factor, as drawings have always been read.
    dxfrMatrix4 r = dxfrMatrix4::identity();
    r.rotationZ({0, 0, 90});
    EXPECT_EQ(r.at(0, 0), std::cos(90 * 0.017453293005625408));
}

TEST(DxfMatrix, ArbitraryAxis)
{
    dxfrMatrix4 up = dxfrInsert::arbitraryAxis({0, 0, 1});
    EXPECT_EQ(up.apply({1, 0, 0}), (dxfrVec3{1, 0, 0}));
    EXPECT_EQ(up.apply({0, 1, 0}), (dxfrVec3{0, 1, 0}));
    dxfrMatrix4 down = dxfrInsert::arbitraryAxis({0, 0, -1});
    // The new x axis agrees with Y cross the direction: (0, 1, 0) × (0, 0, -1) = (-1, 0, 0).
    EXPECT_EQ(down.apply({1, 0, 0}), (dxfrVec3{-1, 0, 0}));
    EXPECT_EQ(down.apply({0, 1, 0}), (dxfrVec3{0, 1, 0}));
    // A zero direction gives a degenerate matrix, not a division by zero.
    dxfrMatrix4 none = dxfrInsert::arbitraryAxis({0, 0, 0});
    dxfrVec3 q = none.apply({1, 1, 1});
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
}
