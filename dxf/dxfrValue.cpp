/*
 * Turns a value into a 64-bit integer without an undefined cast.
 */
#include "dxf/dxfrValue.h"

#include <cmath>

int64_t dxfrValue::asInteger() const
{
    if (isInteger())
        return integer;
    // Negated so that NaN enters too and gives 0.
    if (!isReal() || !(std::fabs(real) < 9.2e18))
        return isReal() && real < 0 ? INT64_MIN : (isReal() && real > 0 ? INT64_MAX : 0);
    return static_cast<int64_t>(real);
}
