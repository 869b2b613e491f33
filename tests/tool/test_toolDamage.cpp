// Damaged projects of the tool edition (".dare"): every variant of the
// seeds is refused, read with the warning, or read whole
// (project/damageSuite.h).

#include "project/damageSuite.h"

TEST(toolDamage, NoDamagedProjectLosesElementsWithoutAWord)
{
    damageSuite::run();
}
