#include "app/penRules.h"

#if !QV_EDITION_TOOL

#include "model/penData.h"
#include "model/projectData.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr double INT32_LOW = -2147483648.0;
constexpr double INT32_HIGH = 2147483647.0;
// The delay fields hold up to 100000 ms.
constexpr double DELAY_FIELD_MAX_US = 100000.0 * 1000.0;

int32_t saturate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= INT32_LOW)
        return std::numeric_limits<int32_t>::min();
    if (value >= INT32_HIGH)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Differences of two delays in 64 bits: the delays may be negative.
int64_t offMinusOn(const penData &pen)
{
    return int64_t(pen.laserOffDelay) - pen.laserOnDelay;
}

penLimitPair usablePair(int32_t lo, int32_t hi, penLimitPair builtin)
{
    // A minimum below 1 would let a pen take a frequency or speed of 0.
    if (lo < 1)
        lo = 1;
    if (hi <= lo)
        return builtin;
    return {lo, hi};
}

} // namespace

int32_t nearestInt(double value)
{
    return saturate(std::round(value));
}

int32_t truncInt(double value)
{
    return saturate(std::trunc(value));
}

int32_t truncTyped(double value, double factor)
{
    const double product = value * factor;
    // Beyond 2^53 / 10^6 the product has no decimals left to settle.
    if (!(std::fabs(product) < 9.0e9))
        return truncInt(product);
    return truncInt(std::round(product * 1e6) / 1e6);
}

bool applyLaserOnDelayRule(penData *pen)
{
    if (pen->laserOffDelay > pen->laserOnDelay)
        return false;
    pen->laserOnDelay =
        pen->laserOffDelay == std::numeric_limits<int32_t>::min() ? pen->laserOffDelay : pen->laserOffDelay - 1;
    return true;
}

bool applyLaserOffDelayRule(penData *pen)
{
    if (pen->laserOffDelay > pen->laserOnDelay)
        return false;
    pen->laserOffDelay =
        pen->laserOnDelay == std::numeric_limits<int32_t>::max() ? pen->laserOnDelay : pen->laserOnDelay + 1;
    return true;
}

bool applyMarkDelayRule(penData *pen)
{
    if (pen->penFlags & PEN_FLAG_PILOT)
        return false;
    const int64_t gap = offMinusOn(*pen);
    if (pen->markDelay > gap)
        return false;
    pen->markDelay = saturate(double(gap + 1));
    return true;
}

delayCheckResult checkPenDelays(const penData &pen)
{
    if (pen.penFlags & PEN_FLAG_PILOT)
        return delayCheckResult::passed;
    if (pen.laserOffDelay <= pen.laserOnDelay)
        return delayCheckResult::offNotAfterOn;
    if (pen.markDelay <= offMinusOn(pen))
        return delayCheckResult::markTooShort;
    return delayCheckResult::passed;
}

bool parseTimeLag(const char *text, double *milliseconds)
{
    if (!text || !*text)
        return false;
    // The answer's leading decimal number, whatever the process locale: a
    // point is the decimal separator, and what follows the number (a
    // comma with more digits, a unit) is not read. Text that starts with
    // no number reads as 0.
    const char *at = text;
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f' || *at == '\v')
        ++at;
    bool negative = false;
    if (*at == '+' || *at == '-') {
        negative = *at == '-';
        ++at;
    }
    const bool digitFirst = (*at >= '0' && *at <= '9') || (*at == '.' && at[1] >= '0' && at[1] <= '9');
    double value = 0.0;
    if (digitFirst) {
        const char *end = at + std::strlen(at);
        const std::from_chars_result read = std::from_chars(at, end, value, std::chars_format::general);
        if (read.ec == std::errc::result_out_of_range) {
            // Beyond a double: beyond every field when large, nothing when
            // tiny (a negative exponent, or no whole part).
            const char *exponent = read.ptr - 1;
            while (exponent > at && *exponent != 'e' && *exponent != 'E')
                --exponent;
            bool tiny;
            if (*exponent == 'e' || *exponent == 'E') {
                tiny = exponent[1] == '-';
            } else {
                const char *digit = at;
                while (*digit == '0')
                    ++digit;
                tiny = *digit == '.' || digit == read.ptr;
            }
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        } else if (read.ec != std::errc()) {
            value = 0.0;
        }
    }
    *milliseconds = negative ? -value : value;
    return true;
}

timeLagResult calculateDelays(penData *pen, double timeLagMs)
{
    if (std::isnan(timeLagMs) || !(timeLagMs > 0.05))
        return timeLagResult::ignored;
    const double t = timeLagMs * 1000.0;
    // The longest of the five is the jump delay: what its field cannot
    // hold is refused as a whole.
    if (!std::isfinite(t) || std::round(1.975 * t) > DELAY_FIELD_MAX_US)
        return timeLagResult::tooLong;
    pen->laserOnDelay = nearestInt(0.6 * t);
    pen->laserOffDelay = nearestInt(1.2 * t);
    pen->markDelay = nearestInt(0.975 * t);
    pen->inPolygonDelay = nearestInt(0.5 * t);
    pen->jumpDelay = nearestInt(1.975 * t);
    return timeLagResult::changed;
}

void setBitmapDefaults(penData *pen, int32_t workingAreaWidth)
{
    pen->frequency = 5000;
    pen->laserOnDelay = 1;
    pen->laserOffDelay = 2;
    pen->markDelay = 10;
    pen->inPolygonDelay = 10;
    if (workingAreaWidth > 0)
        pen->jumpSpeed = nearestInt(2500000.0 / double(workingAreaWidth) * 65535.0);
}

penLimits usablePenLimits(const projectRecord &project)
{
    penLimits limits;
    limits.frequency = usablePair(project.frequencyMin, project.frequencyMax, {PEN_FREQUENCY_MIN, PEN_FREQUENCY_MAX});
    limits.jumpSpeed = usablePair(project.jumpSpeedMin, project.jumpSpeedMax, {1, 100000});
    limits.markSpeed = usablePair(project.markSpeedMin, project.markSpeedMax, {1, 100000});
    return limits;
}

sliderScale::sliderScale(penLimitPair pair, bool logScale)
    : limits(pair), logarithmic(logScale && pair.lo >= 1 && pair.hi > pair.lo)
{
    if (logarithmic) {
        a = std::log(float(limits.lo));
        const float b = std::log(float(limits.hi));
        k = (b - a) / float(int64_t(limits.hi) - limits.lo);
    }
}

int32_t sliderScale::positionOf(double value) const
{
    if (!logarithmic)
        return nearestInt(value);
    // Below the minimum (also 0) maps to the bottom instead of ln 0.
    if (!(value >= limits.lo))
        return limits.lo;
    if (value >= limits.hi)
        return limits.hi;
    return nearestInt((std::log(value) - a) / k + limits.lo);
}

int32_t sliderScale::valueAt(int32_t position) const
{
    if (!logarithmic)
        return position;
    // The ends map onto each other exactly, whatever the float rounding.
    if (position <= limits.lo)
        return limits.lo;
    if (position >= limits.hi)
        return limits.hi;
    return nearestInt(std::exp(double(position - limits.lo) * k + a));
}

#endif // !QV_EDITION_TOOL
