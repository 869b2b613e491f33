#include "dxf/parseDoubleC.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdlib.h>
#include <system_error>

namespace {

// Rough decimal exponent of a number that from_chars found out of range, so
// that overflow and underflow can be told apart.
long decimalMagnitude(const char *p, const char *end)
{
    long intDigits = 0;
    long fracZeros = 0;
    bool nonZero = false;
    bool afterPoint = false;
    for (; p < end; ++p) {
        char c = *p;
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (!afterPoint) {
                if (nonZero || c != '0') {
                    nonZero = true;
                    ++intDigits;
                }
            } else if (!nonZero) {
                if (c == '0')
                    ++fracZeros;
                else
                    nonZero = true;
            }
        } else if (c == 'e' || c == 'E') {
            ++p;
            break;
        }
    }
    long exponent = 0;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (exponent < 100000000)
            exponent = exponent * 10 + (*p - '0');
    if (negative)
        exponent = -exponent;
    long mantissa = intDigits > 0 ? intDigits : -fracZeros;
    return mantissa + exponent;
}

// Converts [first, last) without a leading '+' (from_chars does not take one).
// Returns the end of the number, or first when there is none.
const char *convert(const char *first, const char *last, double &value, bool &outOfRange)
{
    outOfRange = false;
    bool negative = false;
    const char *p = first;
    if (p < last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p < last && (*p == '+' || *p == '-'))
        return first;
    double v = 0;
    auto result = std::from_chars(p, last, v, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return first;
    if (result.ec == std::errc::result_out_of_range) {
        outOfRange = true;
        v = decimalMagnitude(p, result.ptr) < 0 ? 0.0 : HUGE_VAL;
    }
    value = negative ? -v : v;
    return result.ptr;
}

} // namespace

double parseDoubleC(const char *text)
{
    if (!text)
        return 0;
    // The C library's own conversion, bound to a "C" locale of its own: the
    // process locale is neither read nor switched, so other threads never
    // see it change.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!cLocale)
        return std::atof(text);
    return strtod_l(text, nullptr, cLocale);
}

bool parseFiniteDoubleC(const char *first, const char *last, double &value)
{
    // The grammar is checked here, so that from_chars' extras (inf, nan,
    // hexadecimal) never get in.
    const char *p = first;
    if (p < last && (*p == '+' || *p == '-'))
        ++p;
    int digits = 0;
    while (p < last && *p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (p < last && *p == '.') {
        ++p;
        while (p < last && *p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < last && (*p == '+' || *p == '-'))
            ++p;
        int expDigits = 0;
        while (p < last && *p >= '0' && *p <= '9') {
            ++p;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (p != last)
        return false;
    double v = 0;
    bool outOfRange = false;
    if (convert(first, last, v, outOfRange) != last)
        return false;
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}
