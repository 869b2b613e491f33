// Conversion of decimal text with '.' as the decimal point, whatever the
// process locale is. The locale is never switched.
#ifndef DXFR_PARSE_DOUBLE_C_H
#define DXFR_PARSE_DOUBLE_C_H

// The C library's atof as it reads in the "C" locale: leading white space,
// an optional sign, then the longest number the text starts with (decimal,
// hexadecimal "0x1A", "inf", "nan"); 0 when there is none. Overflow gives
// +-HUGE_VAL.
double parseDoubleC(const char *text);

// Converts exactly [first, last) (an optional sign, digits with an optional
// point, an optional exponent). False when the text is not such a number or
// when its value is not finite; a value too small to represent becomes +-0.
bool parseFiniteDoubleC(const char *first, const char *last, double &value);

#endif
