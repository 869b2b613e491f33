// Damaged projects of the laser edition: every variant of the seeds is
// refused, read with a warning, or read whole (project/damageSuite.h).

#include "project/damageSuite.h"

TEST(projectDamage, NoDamagedProjectOpensWithLessThanItHoldsWithoutAWord)
{
    damageSuite::run();
}

TEST(projectDamage, EachSkippedCutOrReplacedPartIsSaidOnce)
{
    damageSuite::runNamedCases();
}
