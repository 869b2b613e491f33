// The pen dialog's rules and calculators without a display.
#include "app/penRules.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Fields not passed in stay 0 because of the memset, so a test that needs another field, such as
// the jump speed, sets it on the returned pen.
penData makePen(int32_t on, int32_t off, int32_t mark, uint32_t flags = 0)
{
    penData pen;
    std::memset(&pen, 0, sizeof pen);
    pen.laserOnDelay = on;
    pen.laserOffDelay = off;
    pen.markDelay = mark;
    pen.penFlags = flags;
    return pen;
}

// Each row runs one rule on a fresh pen. The off rule raises an off delay that is not above the on
// delay to on + 1, and the on rule lowers the on delay to off - 1 instead (300/200 gives 199). The
// mark rule wants the mark delay above off - on: with 100/200 the difference is 100, so 100
// becomes 101 and 150 stays. The pilot flag leaves a too short mark delay of 50 alone.
TEST(PenRules, EntryRulesTable)
{
    struct row {
        const char *rule;
        int32_t on, off, mark;
        uint32_t flags;
        // The rule's return value, not a before and after comparison: the saturated INT_MAX row
        // expects true although the delays end as they began.
        bool changed;
        int32_t wantOn, wantOff, wantMark;
    };
    const row rows[] = {
        // on 0.3 ms stored, off 0.2 ms entered: off becomes 301
        {"off", 300, 200, 0, 0, true, 300, 301, 0},
        {"off", 100, 200, 0, 0, false, 100, 200, 0},
        {"off", 200, 200, 0, 0, true, 200, 201, 0},
        {"on", 300, 200, 0, 0, true, 199, 200, 0},
        {"on", 100, 200, 0, 0, false, 100, 200, 0},
        {"mark", 100, 200, 100, 0, true, 100, 200, 101},
        {"mark", 100, 200, 150, 0, false, 100, 200, 150},
        {"mark", 100, 200, 50, PEN_FLAG_PILOT, false, 100, 200, 50},
        // extreme values saturate instead of overflowing
        {"off", INT_MAX, INT_MAX, 0, 0, true, INT_MAX, INT_MAX, 0},
        {"on", INT_MIN, INT_MIN, 0, 0, true, INT_MIN, INT_MIN, 0},
        {"mark", INT_MIN, INT_MAX, 0, 0, true, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const row &r : rows) {
        penData pen = makePen(r.on, r.off, r.mark, r.flags);
        bool changed = false;
        // Any rule name other than "on" and "off" runs the mark rule, so a misspelt name in the
        // table would not be reported as such.
        if (!std::strcmp(r.rule, "on"))
            changed = applyLaserOnDelayRule(&pen);
        else if (!std::strcmp(r.rule, "off"))
            changed = applyLaserOffDelayRule(&pen);
        else
            changed = applyMarkDelayRule(&pen);
        // The trace prints the row's inputs, since the rule may already have changed the pen's own
        // delays.
        SCOPED_TRACE(testing::Message() << r.rule << " " << r.on << "/" << r.off << "/" << r.mark);
        EXPECT_EQ(changed, r.changed);
        EXPECT_EQ(pen.laserOnDelay, r.wantOn);
        EXPECT_EQ(pen.laserOffDelay, r.wantOff);
        EXPECT_EQ(pen.markDelay, r.wantMark);
    }
}

// The same conditions as the entry rules, but only judged: the pen is passed as built and a result
// comes back. Off must lie above on, and mark above off - on, so 180/360 passes with 181 and fails
// with 180. The order of on and off is tested first, which is why 300/200/0 gives offNotAfterOn.
// With the pilot flag even 200/200/0 passes. For INT_MIN/INT_MAX the difference does not fit into
// 32 bits, and the check must still find the mark delay too short.
TEST(PenRules, DelayCheckTable)
{
    struct row {
        int32_t on, off, mark;
        uint32_t flags;
        delayCheckResult want;
    };
    const row rows[] = {
        {180, 360, 181, 0, delayCheckResult::passed},
        {180, 360, 180, 0, delayCheckResult::markTooShort},
        {100, 400, 150, 0, delayCheckResult::markTooShort},
        {200, 200, 1000, 0, delayCheckResult::offNotAfterOn},
        {300, 200, 0, 0, delayCheckResult::offNotAfterOn}, // only the first failing rule
        {200, 200, 0, PEN_FLAG_PILOT, delayCheckResult::passed},
        {INT_MIN, INT_MAX, INT_MAX, 0, delayCheckResult::markTooShort},
    };
    for (const row &r : rows)
        EXPECT_EQ(checkPenDelays(makePen(r.on, r.off, r.mark, r.flags)), r.want)
            << r.on << "/" << r.off << "/" << r.mark;
}

TEST(PenRules, CalculateDelaysTable)
{
    // The answer is read for its leading decimal number; the delays must
    // fit into their fields (100000 ms), else the pen stays as it was.
    struct row {
        const char *answer;
        timeLagResult result;
        // Compared only when the result is changed; the zeros in the other rows are fillers.
        int32_t on, off, mark, poly, jump;
    };
    const row rows[] = {
        {"0.3", timeLagResult::changed, 180, 360, 293, 150, 593},
        {"0.300000", timeLagResult::changed, 180, 360, 293, 150, 593},
        {"0.06", timeLagResult::changed, 36, 72, 59, 30, 119},
        {" 0.06 msec", timeLagResult::changed, 36, 72, 59, 30, 119},
        {"60", timeLagResult::changed, 36000, 72000, 58500, 30000, 118500},
        {"+60", timeLagResult::changed, 36000, 72000, 58500, 30000, 118500},
        {"6e1", timeLagResult::changed, 36000, 72000, 58500, 30000, 118500},
        {"60,7", timeLagResult::changed, 36000, 72000, 58500, 30000, 118500}, // the comma ends the number
        {"0,3", timeLagResult::ignored, 0, 0, 0, 0, 0}, // reads 0
        {".5", timeLagResult::changed, 300, 600, 488, 250, 988},
        {"0.05", timeLagResult::ignored, 0, 0, 0, 0, 0},
        {"0.0500001", timeLagResult::changed, 30, 60, 49, 25, 99},
        {"abc", timeLagResult::ignored, 0, 0, 0, 0, 0},
        {"-3", timeLagResult::ignored, 0, 0, 0, 0, 0},
        {"inf", timeLagResult::ignored, 0, 0, 0, 0, 0}, // no number
        {"nan", timeLagResult::ignored, 0, 0, 0, 0, 0},
        {"0x10", timeLagResult::ignored, 0, 0, 0, 0, 0}, // the decimal 0
        {"1e-400", timeLagResult::ignored, 0, 0, 0, 0, 0},
        {"1E-400 msec", timeLagResult::ignored, 0, 0, 0, 0, 0},
        // the longest lag whose jump delay its field still holds
        {"50632.91", timeLagResult::changed, 30379746, 60759492, 49367087, 25316455, 99999997},
        {"50632.92", timeLagResult::tooLong, 0, 0, 0, 0, 0},
        {"100000", timeLagResult::tooLong, 0, 0, 0, 0, 0},
        {"1e300", timeLagResult::tooLong, 0, 0, 0, 0, 0},
        {"1e400", timeLagResult::tooLong, 0, 0, 0, 0, 0},
    };
    // Numbers beyond a double written out in full.
    const std::string huge = "1" + std::string(400, '0');
    // Far below the smallest double, so it reads as 0, yet the parse still counts as successful.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    double read = 0.0;
    ASSERT_TRUE(parseTimeLag(huge.c_str(), &read));
    EXPECT_TRUE(std::isinf(read));
    ASSERT_TRUE(parseTimeLag(tiny.c_str(), &read));
    EXPECT_EQ(read, 0.0);
    for (const row &r : rows) {
        // Five different start values, 7 to 11, show for a refused lag that no delay was written
        // or swapped with another.
        penData pen = makePen(7, 8, 9);
        pen.inPolygonDelay = 10;
        pen.jumpDelay = 11;
        double lag = -1.0;
        SCOPED_TRACE(r.answer);
        // Parsing succeeds even for "abc" or "-3"; it is calculateDelays that turns such lags
        // away. The assert stops the test because the lag means nothing without a successful
        // parse.
        ASSERT_TRUE(parseTimeLag(r.answer, &lag));
        EXPECT_EQ(calculateDelays(&pen, lag), r.result);
        if (r.result == timeLagResult::changed) {
            EXPECT_EQ(pen.laserOnDelay, r.on);
            EXPECT_EQ(pen.laserOffDelay, r.off);
            EXPECT_EQ(pen.markDelay, r.mark);
            EXPECT_EQ(pen.inPolygonDelay, r.poly);
            EXPECT_EQ(pen.jumpDelay, r.jump);
        } else {
            EXPECT_EQ(pen.laserOnDelay, 7);
            EXPECT_EQ(pen.laserOffDelay, 8);
            EXPECT_EQ(pen.markDelay, 9);
            EXPECT_EQ(pen.inPolygonDelay, 10);
            EXPECT_EQ(pen.jumpDelay, 11);
        }
    }
    // An empty answer (also Cancel) ends the command before any reading.
    double lag = 0.0;
    EXPECT_FALSE(parseTimeLag("", &lag));
    EXPECT_FALSE(parseTimeLag(nullptr, &lag));
}

// The product is cut toward zero, but one that misses a whole number only by binary rounding
// counts as that number. So 1.001 x 1000 gives 1001, while 12.3456 x 1000 = 12345.6 gives 12345.
// Products outside int32_t end at its limits.
TEST(PenRules, TypedValuesKeepTheirLastDecimal)
{
    struct row {
        double typed, factor;
        int32_t stored;
    };
    const row rows[] = {
        {1.001, 1000, 1001}, // 1000.9999999999999 in binary
        {1.003, 1000, 1003},
        {0.5, 1000, 500},
        {0.00049, 1000, 0}, // the fraction below the unit is still
                            // dropped
        {0.12345, 10000, 1234},
        {12.3456, 1000, 12345},
        {-1.001, 1000, -1001},
        {100000, 1000, 100000000},
        {1e308, 1000, INT_MAX},
        {-1e308, 1000, INT_MIN},
    };
    for (const row &r : rows)
        EXPECT_EQ(truncTyped(r.typed, r.factor), r.stored) << r.typed << " x " << r.factor;
}

// The jump speed is 2500000 / width x 65535, so a width of 100000 gives 25 x 65535, and a width of
// 1 exceeds INT_MAX. Only the jump speed depends on the width: the frequency and the delays are
// set for 0 and negative widths too.
TEST(PenRules, BitmapDefaultsTable)
{
    struct row {
        int32_t width;
        int32_t jump;
    };
    const row rows[] = {
        {100000, 25 * 65535},
        {50000, 50 * 65535},
        {1, INT_MAX}, // saturates instead of overflowing
        {0, 4242}, // no width: the jump speed stays
        {-5, 4242},
    };
    for (const row &r : rows) {
        penData pen = makePen(500, 600, 700);
        // A value no formula row yields, so a jump speed left alone can be told from one that was
        // written.
        pen.jumpSpeed = 4242;
        setBitmapDefaults(&pen, r.width);
        EXPECT_EQ(pen.jumpSpeed, r.jump) << r.width;
        EXPECT_EQ(pen.frequency, 5000);
        EXPECT_EQ(pen.laserOnDelay, 1);
        EXPECT_EQ(pen.laserOffDelay, 2);
        EXPECT_EQ(pen.markDelay, 10);
        EXPECT_EQ(pen.inPolygonDelay, 10);
    }
}

// Each minimum and maximum pair is judged on its own: an unusable mark speed pair falls back to 1
// to 100000 while the jump speed keeps the file's 2 to 3000.
TEST(PenRules, UnusableLimitsFallBackToBuiltins)
{
    projectRecord record;
    std::memset(&record, 0, sizeof record);
    penLimits limits = usablePenLimits(record); // an old file: all 0
    EXPECT_EQ(limits.frequency.lo, 1);
    EXPECT_EQ(limits.frequency.hi, 1000000);
    EXPECT_EQ(limits.markSpeed.hi, 100000);
    EXPECT_EQ(limits.jumpSpeed.hi, 100000);
    record.frequencyMin = 10;
    record.frequencyMax = 100000;
    record.markSpeedMin = 500;
    // Equal ends leave no range, so this pair is replaced as a whole and neither 500 survives.
    record.markSpeedMax = 500; // not min < max
    record.jumpSpeedMin = 2;
    record.jumpSpeedMax = 3000;
    limits = usablePenLimits(record);
    EXPECT_EQ(limits.jumpSpeed.lo, 2);
    EXPECT_EQ(limits.jumpSpeed.hi, 3000);
    // A minimum of 0 (a file's) keeps its maximum but never lets a pen
    // take a speed or frequency of 0.
    record.jumpSpeedMin = 0;
    // A negative minimum is treated like 0: it is raised to 1 and the maximum of 100000 is kept.
    record.frequencyMin = -7;
    limits = usablePenLimits(record);
    EXPECT_EQ(limits.jumpSpeed.lo, 1);
    EXPECT_EQ(limits.jumpSpeed.hi, 3000);
    EXPECT_EQ(limits.frequency.lo, 1);
    EXPECT_EQ(limits.frequency.hi, 100000);
    record.jumpSpeedMin = 2;
    record.frequencyMin = 10;
    limits = usablePenLimits(record);
    EXPECT_EQ(limits.frequency.lo, 10);
    EXPECT_EQ(limits.frequency.hi, 100000);
    EXPECT_EQ(limits.markSpeed.lo, 1);
    EXPECT_EQ(limits.markSpeed.hi, 100000);
    EXPECT_EQ(limits.jumpSpeed.lo, 2);
    EXPECT_EQ(limits.jumpSpeed.hi, 3000);
}

// Positions and values share the range 10 to 100000, and equal position steps multiply the value
// by equal factors. 1000 is the geometric middle of the range, so it lands halfway along it, at
// 50005.
TEST(PenRules, LogarithmicScaleMapsEndsAndMiddle)
{
    const sliderScale scale({10, 100000}, true);
    ASSERT_TRUE(scale.isLogarithmic());
    EXPECT_EQ(scale.valueAt(10), 10);
    EXPECT_EQ(scale.valueAt(100000), 100000);
    EXPECT_EQ(scale.positionOf(10), 10);
    EXPECT_EQ(scale.positionOf(100000), 100000);
    // Logarithm gained per position step; dividing by it turns a distance in logarithms back into
    // positions.
    const double k = (std::log(100000.0) - std::log(10.0)) / (100000 - 10);
    const int32_t expected = int32_t(std::lround((std::log(1000.0) - std::log(10.0)) / k + 10));
    EXPECT_NEAR(scale.positionOf(1000), expected, 2);
    // a round trip through a position stays close to the value
    EXPECT_NEAR(scale.valueAt(scale.positionOf(1000)), 1000, 1);
    // no logarithm of 0 or of negative values
    EXPECT_EQ(scale.positionOf(0), 10);
    // Values outside the range are held at its nearer end, so the slider gets a position it can
    // show.
    EXPECT_EQ(scale.positionOf(-7), 10);
    EXPECT_EQ(scale.positionOf(1e12), 100000);
}

// A logarithmic scale needs a low end above 0, as 0 has no logarithm, and a high end above the low
// one, or the step per position would be 0 and be divided by. It must also be asked for.
TEST(PenRules, LogarithmicScaleFallsBackToLinearOnUnusablePairs)
{
    EXPECT_FALSE(sliderScale({0, 1000}, true).isLogarithmic());
    EXPECT_FALSE(sliderScale({500, 500}, true).isLogarithmic());
    EXPECT_FALSE(sliderScale({10, 100}, false).isLogarithmic());
    const sliderScale linear({10, 100}, false);
    // Linear positions are the value itself, rounded to nearest rather than cut.
    EXPECT_EQ(linear.positionOf(55.9), 56);
    EXPECT_EQ(linear.valueAt(42), 42);
}

// nearestInt takes halves away from zero and truncInt cuts toward zero. Converting an out of range
// double or a NaN to an integer is undefined in C++, so these inputs need fixed results: the int
// limits, and 0 for NaN.
TEST(PenRules, RoundingSaturates)
{
    EXPECT_EQ(nearestInt(2.5), 3);
    EXPECT_EQ(nearestInt(-2.5), -3);
    EXPECT_EQ(truncInt(2.9), 2);
    EXPECT_EQ(truncInt(-2.9), -2);
    EXPECT_EQ(nearestInt(1e20), INT_MAX);
    EXPECT_EQ(nearestInt(-1e20), INT_MIN);
    EXPECT_EQ(nearestInt(std::nan("")), 0);
}

} // namespace
