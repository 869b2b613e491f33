// A group-code/value pair kept in memory, and the typing of values by their
// group code.
//
// Values of an ASCII file are typed by typeForGroupCode:
//   below 0 and 0-9 string, 10-59 double, 60-79 int16, 80-89 string,
//   90-99 int32, 100-139 string, 140-147 double, 148-169 string,
//   170-178 int16, 210, 220 and 230 double, the rest of 179-269 string,
//   270-275 int8, 276-279 string, 280-289 int8, 290-309 string,
//   310-369 hex, 370-1059 string (1010-1059 included), 1060-1070 int16,
//   1071 int32, above 1071 string.
// A binary file's values are typed by binaryTypeForGroupCode, the
// published DXF ranges, since there the type also decides how many bytes a
// value takes: 110-149 and 210-239 double, 160-169 int64, 170-179 and
// 270-279 int16, 290-299 int8 (boolean), 370-389 and 400-409 int16,
// 420-429 and 440-459 int32, 460-469 double, 1004 hex (a binary chunk),
// 1010-1059 double; otherwise as in the ASCII table.
#ifndef DXFR_VALUE_RECORD_H
#define DXFR_VALUE_RECORD_H

#include <cstdint>

#include "dxf/dxfrObject.h"
#include "dxf/dxfrValue.h"

class dxfrInput;
class dxfrOutput;

class dxfrValueRecord : public dxfrObject {
public:
    explicit dxfrValueRecord(int32_t code) : code_(code) {}

    int32_t groupCode() const { return code_; }
    // Texts are copied.
    virtual void setValue(const dxfrValue &value, dxfrMemoryPool *pool) = 0;
    virtual void getValue(dxfrValue &out) const = 0;
    virtual bool endsSection() const { return false; }
    virtual bool endsFile() const { return false; }
    virtual bool read(dxfrInput &in) = 0;
    // The group code and the value as ASCII DXF.
    virtual bool write(dxfrOutput &out) const;

    static int32_t typeForGroupCode(int32_t code);
    static int32_t binaryTypeForGroupCode(int32_t code);
    // The type of the code in the input's encoding.
    static int32_t typeIn(const dxfrInput &in, int32_t code);
    // Group codes whose binary value is a length-prefixed chunk of bytes.
    static bool isBinaryChunkCode(int32_t code) { return (code >= 310 && code <= 319) || code == 1004; }
    // One value of the code's type in the input's encoding. Group code 1 keeps its leading blanks.
    // A text value points into the input's line buffer.
    static bool readValue(dxfrInput &in, int32_t code, dxfrValue &out);
    // A record of the code's type, value zero or empty text; null when the
    // memory cannot be had.
    static dxfrPtr<dxfrValueRecord> createRecord(int32_t code, dxfrMemoryPool *pool);
    static dxfrPtr<dxfrValueRecord> createRecordOfType(int32_t code, int32_t type, dxfrMemoryPool *pool);
    static dxfrPtr<dxfrValueRecord> createRecordWithValue(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool);
    // Reads a group code and its value into a new record; null when the
    // code cannot be read, or the value not read whole. A number read whole
    // that lies outside its type (an int16 of 99999, a real beyond the
    // double's range) is kept as 0.
    static dxfrPtr<dxfrValueRecord> readRecord(dxfrInput &in);

private:
    int32_t code_;
};

#endif
