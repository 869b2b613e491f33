// A group-code/value pair kept in memory, and the typing of values by their
// group code.
//
// The value type of a group code follows the published DXF group-code
// ranges, in ASCII and binary files alike, so that a binary file from any
// program stays in step and the same drawing gives the same records in
// both encodings:
//   0-9 string, 10-59 double, 60-79 int16, 80-89 string, 90-99 int32,
//   100-109 string, 110-149 double, 150-159 string, 160-169 int64,
//   170-179 int16, 180-209 string, 210-239 double, 240-269 string,
//   270-279 int16, 280-289 int8, 290-299 int8 (boolean), 300-309 string,
//   310-369 hex (310-319 binary chunks), 370-389 int16, 390-399 string,
//   400-409 int16, 410-419 string, 420-429 int32, 430-439 string,
//   440-459 int32, 460-469 double, 470-1003 string, 1004 hex (binary chunk),
//   1005-1009 string, 1010-1059 double, 1060-1070 int16, 1071 int32;
//   codes below 0 and above 1071 string.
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
    // Group codes whose binary value is a length-prefixed chunk of bytes.
    static bool isBinaryChunkCode(int32_t code) { return (code >= 310 && code <= 319) || code == 1004; }
    // One value of the code's type. Group code 1 keeps its leading blanks.
    // A text value points into the input's line buffer.
    static bool readValue(dxfrInput &in, int32_t code, dxfrValue &out);
    // A record of the code's type, value zero or empty text; null when the
    // memory cannot be had.
    static dxfrPtr<dxfrValueRecord> createRecord(int32_t code, dxfrMemoryPool *pool);
    static dxfrPtr<dxfrValueRecord> createRecordWithValue(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool);
    // Reads a group code and its value into a new record; null when either
    // cannot be read.
    static dxfrPtr<dxfrValueRecord> readRecord(dxfrInput &in);

private:
    int32_t code_;
};

#endif
