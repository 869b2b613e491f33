// One value of a group-code/value pair, as it travels from the input stream
// to the records and entities. Texts point into the stream's line buffer and
// stay valid only until the next string read.
#ifndef DXFR_VALUE_H
#define DXFR_VALUE_H

#include <cstdint>

// Value types; each is also the kind id of its record class.
enum dxfrValueType : int32_t {
    dxfrTypeString = 3,
    dxfrTypeFloat = 4,
    dxfrTypeDouble = 5,
    dxfrTypeInt8 = 6,
    dxfrTypeInt16 = 7,
    dxfrTypeInt32 = 8,
    dxfrTypeHex = 9,
    dxfrTypeInt64 = 11,
};

struct dxfrValue {
    int32_t type = dxfrTypeString;
    double real = 0; // float and double
    int64_t integer = 0; // int8, int16, int32 and int64
    const char *text = nullptr; // string and hex

    bool isText() const { return type == dxfrTypeString || type == dxfrTypeHex; }
    bool isReal() const { return type == dxfrTypeDouble || type == dxfrTypeFloat; }
    bool isInteger() const { return !isText() && !isReal(); }
    // The value as a number: reals and integers as they are, texts 0.
    double asDouble() const { return isReal() ? real : isInteger() ? static_cast<double>(integer) : 0.0; }
    // Integers as they are, reals truncated toward zero and limited to the
    // 64-bit range, texts 0.
    int64_t asInteger() const;
};

#endif
