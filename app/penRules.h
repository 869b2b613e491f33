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

// The entry rules, applied after the entered value was stored. Each returns
// true when it changed the pen (the field must then show the new value).
bool applyLaserOnDelayRule(penData *pen);
bool applyLaserOffDelayRule(penData *pen);
bool applyMarkDelayRule(penData *pen); // a pilot pen is exempt

// The check before OK and before switching pens: which rule fails first.
enum class delayCheckResult { passed, offNotAfterOn, markTooShort };
delayCheckResult checkPenDelays(const penData &pen);

// "Calculate Delays": the time lag typed in milliseconds. Refuses (returns
// false, pen unchanged) an answer that is no finite number, not above
// 0.05 ms, or so long that a derived delay would leave the delay fields'
// range (100000 us).
bool parseTimeLag(const char *text, double *milliseconds);
bool calculateDelays(penData *pen, double timeLagMs);

// "Set Defaults for Bitmap Marking" on the pen for a working area of that
// width (um). A width of 0 or less keeps the jump speed (there is no field
// to scale it to); a huge result saturates instead of overflowing.
void setBitmapDefaults(penData *pen, int32_t workingAreaWidth);

// A pen limit pair as the pen dialog uses it. Stored pairs that cannot be
// used (0 from old files, minimum not below maximum) fall back to the
// built-in pair, so that a limit of 0 never clamps every value to 0.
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
