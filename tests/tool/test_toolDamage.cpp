// Damaged projects of the tool edition (".dare"): every variant of the
// seeds is refused, read with a warning, or read whole
// (project/damageSuite.h).

#include "project/damageSuite.h"

TEST(toolDamage, NoDamagedProjectOpensWithLessThanItHoldsWithoutAWord)
{
    damageSuite::run();
}

TEST(toolDamage, EachSkippedCutOrReplacedPartIsSaidOnce)
{
    damageSuite::runNamedCases();
}
