// The pen dialog's rules and calculators without a display.
#include "app/penRules.h"
#include "model/penData.h"
#include "model/projectData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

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

TEST(PenRules, EntryRulesTable)
{
    struct row {
        const char *rule;
        int32_t on, off, mark;
        uint32_t flags;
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
        if (!std::strcmp(r.rule, "on"))
            changed = applyLaserOnDelayRule(&pen);
        else if (!std::strcmp(r.rule, "off"))
            changed = applyLaserOffDelayRule(&pen);
        else
            changed = applyMarkDelayRule(&pen);
        SCOPED_TRACE(testing::Message() << r.rule << " " << r.on << "/" << r.off << "/" << r.mark);
        EXPECT_EQ(changed, r.changed);
        EXPECT_EQ(pen.laserOnDelay, r.wantOn);
        EXPECT_EQ(pen.laserOffDelay, r.wantOff);
        EXPECT_EQ(pen.markDelay, r.wantMark);
    }
}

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
    struct row {
        const char *answer;
        bool changes;
        int32_t on, off, mark, poly, jump;
    };
    const row rows[] = {
        {"0.3", true, 180, 360, 293, 150, 593},
        {"0.300000", true, 180, 360, 293, 150, 593},
        {"0.06", true, 36, 72, 59, 30, 119},
        {"0,3", true, 180, 360, 293, 150, 593}, // a decimal comma
        {" 0,06 msec", true, 36, 72, 59, 30, 119},
        {"0.05", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
        {"abc", false, 0, 0, 0, 0, 0},
        {"-3", false, 0, 0, 0, 0, 0},
        {"inf", false, 0, 0, 0, 0, 0},
        {"nan", false, 0, 0, 0, 0, 0},
        {"1e300", false, 0, 0, 0, 0, 0},
        {"60", false, 0, 0, 0, 0, 0}, // jump delay beyond the field's 100 ms
        {"50", true, 30000, 60000, 48750, 25000, 98750},
    };
    for (const row &r : rows) {
        penData pen = makePen(7, 8, 9);
        pen.inPolygonDelay = 10;
        pen.jumpDelay = 11;
        double lag = 0.0;
        const bool changed = parseTimeLag(r.answer, &lag) && calculateDelays(&pen, lag);
        SCOPED_TRACE(r.answer);
        EXPECT_EQ(changed, r.changes);
        if (r.changes) {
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
}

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
    record.markSpeedMax = 500; // not min < max
    record.jumpSpeedMin = 2;
    record.jumpSpeedMax = 3000;
    limits = usablePenLimits(record);
    EXPECT_EQ(limits.frequency.lo, 10);
    EXPECT_EQ(limits.frequency.hi, 100000);
    EXPECT_EQ(limits.markSpeed.lo, 1);
    EXPECT_EQ(limits.markSpeed.hi, 100000);
    EXPECT_EQ(limits.jumpSpeed.lo, 2);
    EXPECT_EQ(limits.jumpSpeed.hi, 3000);
}

TEST(PenRules, LogarithmicScaleMapsEndsAndMiddle)
{
    const sliderScale scale({10, 100000}, true);
    ASSERT_TRUE(scale.isLogarithmic());
    EXPECT_EQ(scale.valueAt(10), 10);
    EXPECT_EQ(scale.valueAt(100000), 100000);
    EXPECT_EQ(scale.positionOf(10), 10);
    EXPECT_EQ(scale.positionOf(100000), 100000);
    const double k = (std::log(100000.0) - std::log(10.0)) / (100000 - 10);
    const int32_t expected = int32_t(std::lround((std::log(1000.0) - std::log(10.0)) / k + 10));
    EXPECT_NEAR(scale.positionOf(1000), expected, 2);
    // a round trip through a position stays close to the value
    EXPECT_NEAR(scale.valueAt(scale.positionOf(1000)), 1000, 1);
    // no logarithm of 0 or of negative values
    EXPECT_EQ(scale.positionOf(0), 10);
    EXPECT_EQ(scale.positionOf(-7), 10);
    EXPECT_EQ(scale.positionOf(1e12), 100000);
}

TEST(PenRules, LogarithmicScaleFallsBackToLinearOnUnusablePairs)
{
    EXPECT_FALSE(sliderScale({0, 1000}, true).isLogarithmic());
    EXPECT_FALSE(sliderScale({500, 500}, true).isLogarithmic());
    EXPECT_FALSE(sliderScale({10, 100}, false).isLogarithmic());
    const sliderScale linear({10, 100}, false);
    EXPECT_EQ(linear.positionOf(55.9), 56);
    EXPECT_EQ(linear.valueAt(42), 42);
}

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
