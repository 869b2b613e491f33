#pragma once

// The pen dialog's arithmetic without windows (laser edition): the delay
// rules and their check, the two calculators, the pen limits with their
// slider scales and the rounding the dialogs use. Kept apart from the
// dialog so that every rule can be tested without a display.

#if !QV_EDITION_TOOL

#include <cstdint>

struct penData;
struct projectRecord;

// The nearest whole number, halves away from zero, saturated to the int32
// range; not-a-number gives 0.
int32_t nearestInt(double value);
// Drops the fraction toward zero, saturated like nearestInt.
int32_t truncInt(double value);
// A typed value times its unit factor, truncated toward zero: the product
// is taken to six decimals first, so that the binary form of a typed
// decimal (1.001 × 1000 = 1000.9999999999999) does not lose a unit.
int32_t truncTyped(double value, double factor);

// The entry rules, applied after the entered value was stored. Each returns
// true when it changed the pen (the field must then show the new value).
bool applyLaserOnDelayRule(penData *pen);
bool applyLaserOffDelayRule(penData *pen);
bool applyMarkDelayRule(penData *pen); // a pilot pen is exempt

// The check before OK and before switching pens: which rule fails first.
enum class delayCheckResult { passed, offNotAfterOn, markTooShort };
delayCheckResult checkPenDelays(const penData &pen);

// "Calculate Delays": the time lag typed in milliseconds. parseTimeLag
// reads the answer's leading decimal number (0 when it starts with none);
// false only for an empty answer, which ends the command.
bool parseTimeLag(const char *text, double *milliseconds);
// A lag not above 0.05 ms changes nothing; one whose jump delay (the
// longest of the five) would not fit into its field (100000 ms) is refused
// with the pen unchanged, and the dialog says so.
enum class timeLagResult { changed, ignored, tooLong };
timeLagResult calculateDelays(penData *pen, double timeLagMs);

// "Set Defaults for Bitmap Marking" on the pen for a working area of that
// width (um). A width of 0 or less keeps the jump speed (there is no field
// to scale it to); a huge result saturates instead of overflowing.
void setBitmapDefaults(penData *pen, int32_t workingAreaWidth);

// A pen limit pair as the pen dialog uses it. A minimum below 1 counts as 1
// (no pen frequency or speed of 0); pairs that still cannot be used (0 from
// old files, maximum not above minimum) fall back to the built-in pair, so
// that a limit of 0 never clamps every value to 0.
struct penLimitPair {
    int32_t lo;
    int32_t hi;
};
struct penLimits {
    penLimitPair frequency; // Hz
    penLimitPair jumpSpeed; // mm/s
    penLimitPair markSpeed; // mm/s
};
penLimits usablePenLimits(const projectRecord &project);

// The mapping between slider positions and values for one limit pair:
// logarithmic when asked for and the pair allows it (the logarithm of a
// value below 1 is never taken), else linear.
class sliderScale {
public:
    sliderScale(penLimitPair limits, bool logarithmic);
    bool isLogarithmic() const { return logarithmic; }
    int32_t positionOf(double value) const;
    int32_t valueAt(int32_t position) const;

private:
    penLimitPair limits;
    bool logarithmic;
    float a = 0.0f;
    float k = 0.0f;
};

#endif // !QV_EDITION_TOOL
