#include "dxf/dxfrValueRecord.h"

#include "dxf/dxfrHexRecord.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrNumberRecord.h"
#include "dxf/dxfrOutput.h"
#include "dxf/dxfrStringRecord.h"

namespace {

// The table of an ASCII file: a value's type only decides how strictly its
// line is read and how it is kept.
int32_t computeType(int32_t code)
{
    if (code >= 10 && code <= 59)
        return dxfrTypeDouble;
    if (code >= 60 && code <= 79)
        return dxfrTypeInt16;
    if (code >= 90 && code <= 99)
        return dxfrTypeInt32;
    if (code >= 140 && code <= 147)
        return dxfrTypeDouble;
    if (code >= 170 && code <= 178)
        return dxfrTypeInt16;
    if (code == 210 || code == 220 || code == 230)
        return dxfrTypeDouble;
    if (code >= 270 && code <= 275)
        return dxfrTypeInt8;
    if (code >= 280 && code <= 289)
        return dxfrTypeInt8;
    if (code >= 310 && code <= 369)
        return dxfrTypeHex;
    if (code >= 1060 && code <= 1070)
        return dxfrTypeInt16;
    if (code == 1071)
        return dxfrTypeInt32;
    return dxfrTypeString;
}

// The table of a binary file, where the type also decides how many bytes
// the value takes: it follows the published DXF group-code ranges, so that
// a binary file from any program stays in step.
int32_t computeBinaryType(int32_t code)
{
    struct Range {
        int32_t first, last, type;
    };
    static const Range ranges[] = {
        {10, 59, dxfrTypeDouble},    {60, 79, dxfrTypeInt16},     {90, 99, dxfrTypeInt32},
        {110, 149, dxfrTypeDouble},  {160, 169, dxfrTypeInt64},   {170, 179, dxfrTypeInt16},
        {210, 239, dxfrTypeDouble},  {270, 279, dxfrTypeInt16},   {280, 289, dxfrTypeInt8},
        {290, 299, dxfrTypeInt8},    {310, 369, dxfrTypeHex},     {370, 389, dxfrTypeInt16},
        {400, 409, dxfrTypeInt16},   {420, 429, dxfrTypeInt32},   {440, 459, dxfrTypeInt32},
        {460, 469, dxfrTypeDouble},  {1004, 1004, dxfrTypeHex},   {1010, 1059, dxfrTypeDouble},
        {1060, 1070, dxfrTypeInt16}, {1071, 1071, dxfrTypeInt32},
    };
    for (const Range &r : ranges)
        if (code >= r.first && code <= r.last)
            return r.type;
    return dxfrTypeString;
}

struct TypeTable {
    int8_t type[1072];
    explicit TypeTable(int32_t (*compute)(int32_t))
    {
        for (int32_t code = 0; code < 1072; ++code)
            type[code] = static_cast<int8_t>(compute(code));
    }
};

} // namespace

int32_t dxfrValueRecord::typeForGroupCode(int32_t code)
{
    static const TypeTable table(computeType);
    if (code < 0 || code > 1071)
        return dxfrTypeString;
    return table.type[code];
}

int32_t dxfrValueRecord::binaryTypeForGroupCode(int32_t code)
{
    static const TypeTable table(computeBinaryType);
    if (code < 0 || code > 1071)
        return dxfrTypeString;
    return table.type[code];
}

int32_t dxfrValueRecord::typeIn(const dxfrInput &in, int32_t code)
{
    return in.isBinary() ? binaryTypeForGroupCode(code) : typeForGroupCode(code);
}

bool dxfrValueRecord::readValue(dxfrInput &in, int32_t code, dxfrValue &out)
{
    out = dxfrValue{};
    out.type = typeIn(in, code);
    switch (out.type) {
    case dxfrTypeDouble:
        return in.readDouble(out.real);
    case dxfrTypeFloat: {
        float f = 0;
        if (!in.readFloat(f))
            return false;
        out.real = f;
        return true;
    }
    case dxfrTypeInt8: {
        int8_t v = 0;
        if (!in.readInt8(v))
            return false;
        out.integer = v;
        return true;
    }
    case dxfrTypeInt16: {
        int16_t v = 0;
        if (!in.readInt16(v))
            return false;
        out.integer = v;
        return true;
    }
    case dxfrTypeInt32: {
        int32_t v = 0;
        if (!in.readInt32(v))
            return false;
        out.integer = v;
        return true;
    }
    case dxfrTypeInt64:
        return in.readInt64(out.integer);
    case dxfrTypeHex:
        out.text = isBinaryChunkCode(code) ? in.readBinaryChunk() : in.readString();
        return out.text != nullptr;
    default:
        out.text = code == 1 ? in.readStringKeepBlanks() : in.readString();
        return out.text != nullptr;
    }
}

dxfrPtr<dxfrValueRecord> dxfrValueRecord::createRecord(int32_t code, dxfrMemoryPool *pool)
{
    return createRecordOfType(code, typeForGroupCode(code), pool);
}

dxfrPtr<dxfrValueRecord> dxfrValueRecord::createRecordOfType(int32_t code, int32_t type, dxfrMemoryPool *pool)
{
    switch (type) {
    case dxfrTypeDouble:
        return dxfrCreate<dxfrDoubleRecord>(pool, code);
    case dxfrTypeFloat:
        return dxfrCreate<dxfrFloatRecord>(pool, code);
    case dxfrTypeInt8:
        return dxfrCreate<dxfrInt8Record>(pool, code);
    case dxfrTypeInt16:
        return dxfrCreate<dxfrInt16Record>(pool, code);
    case dxfrTypeInt32:
        return dxfrCreate<dxfrInt32Record>(pool, code);
    case dxfrTypeInt64:
        return dxfrCreate<dxfrInt64Record>(pool, code);
    case dxfrTypeHex:
        return dxfrCreate<dxfrHexRecord>(pool, code);
    default:
        return dxfrCreate<dxfrStringRecord>(pool, code);
    }
}

dxfrPtr<dxfrValueRecord> dxfrValueRecord::createRecordWithValue(int32_t code, const dxfrValue &value,
                                                                dxfrMemoryPool *pool)
{
    // The value's own type: it was read by the table of its file.
    const bool typed = value.type >= dxfrTypeString && value.type <= dxfrTypeInt64 && value.type != 10;
    dxfrPtr<dxfrValueRecord> record = typed ? createRecordOfType(code, value.type, pool) : createRecord(code, pool);
    if (record)
        record->setValue(value, pool);
    return record;
}

dxfrPtr<dxfrValueRecord> dxfrValueRecord::readRecord(dxfrInput &in)
{
    int32_t code = 0;
    if (!in.nextGroupCode(code))
        return nullptr;
    dxfrPtr<dxfrValueRecord> record = createRecordOfType(code, typeIn(in, code), in.pool());
    if (record && !record->read(in)) {
        // A number read whole that only lies outside its type (a colour of
        // 99999) is kept as 0, and reading goes on behind it. A value that
        // could not be read whole fails: what is left of it would be taken
        // for the next group code.
        if (!in.valueOutOfRange())
            return nullptr;
        record->setValue(dxfrValue{}, in.pool());
    }
    return record;
}

bool dxfrValueRecord::write(dxfrOutput &out) const
{
    dxfrValue value;
    getValue(value);
    return out.writeGroupCode(code_) && out.writeValue(value);
}
