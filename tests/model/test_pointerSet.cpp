// The pointer filter that the element operations ask before any exact
// check: it never rules out a pointer it was given, and rules out most of
// the rest.
#include "model/pointerSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(pointerFilterTest, NeverRulesOutAnAddedPointerAndRulesOutMostOthers)
{
    for (size_t count : {size_t{1}, size_t{100}, size_t{5000}, size_t{100000}}) {
        SCOPED_TRACE(count);
        // Addresses as the heap hands them out: objects side by side.
        std::unique_ptr<char[]> block(new char[count * 2 * 48]);
        pointerFilter filter(count);
        for (size_t i = 0; i < count; ++i)
            filter.add(block.get() + 2 * i * 48);
        size_t missed = 0, doubtful = 0;
        for (size_t i = 0; i < count; ++i) {
            missed += !filter.mayContain(block.get() + 2 * i * 48);
            doubtful += filter.mayContain(block.get() + (2 * i + 1) * 48);
        }
        EXPECT_EQ(missed, 0u);
        EXPECT_LE(doubtful, count / 8 + 2);
        EXPECT_FALSE(filter.mayContain(nullptr));
        EXPECT_FALSE(filter.add(nullptr));
    }
}

TEST(pointerFilterTest, AddTellsAPointerSeenBefore)
{
    int a = 0, b = 0;
    pointerFilter filter(2);
    EXPECT_TRUE(filter.add(&a));
    EXPECT_FALSE(filter.add(&a));
    EXPECT_TRUE(filter.mayContain(&a));
    filter.add(&b);
    EXPECT_TRUE(filter.mayContain(&b));
}
