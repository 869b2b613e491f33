// Damaged projects of the laser edition: every variant of the seeds is
// refused, read with the warning, or read whole (project/damageSuite.h).

#include "project/damageSuite.h"

TEST(projectDamage, NoDamagedProjectLosesElementsWithoutAWord)
{
    damageSuite::run();
}
