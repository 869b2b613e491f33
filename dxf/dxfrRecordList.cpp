/*
 * Collects the pairs of one entity and looks them up or writes them again. read offers each value
 * to takeRecord first, and only a refused one becomes a record, so findValue and write here see
 * just the leftovers.
 */
#include "dxf/dxfrRecordList.h"

#include <cstdio>

#include "dxf/dxfrInput.h"
#include "dxf/dxfrOutput.h"

bool dxfrRecordList::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index < 0)
        return false;
    for (const auto &record : records_) {
        if (record->groupCode() != code)
            continue;
        // index counts down over matches only: with codes 8, 10, 8 and index 1, the second 8 is
        // returned.
        if (index-- == 0) {
            record->getValue(out);
            return true;
        }
    }
    return false;
}

bool dxfrRecordList::read(dxfrInput &in)
{
    dxfrMemoryPool *pool = in.pool();
    const size_t before = records_.size();
    for (;;) {
        int32_t code = 0;
        if (!in.nextGroupCode(code)) {
            // Only kept records are rolled back; fields that takeRecord has already set stay set.
            records_.resize(before);
            return false;
        }
        if (code == 0) {
            // This code 0 starts the next item, whose reader must see it again.
            in.pushBackGroupCode(code);
            break;
        }
        dxfrValue value;
        if (!dxfrValueRecord::readValue(in, code, value)) {
            std::fprintf(stderr, "Unable to read record data for groupcode: %d\n", code);
            records_.resize(before);
            return false;
        }
        if (takeRecord(code, value, pool))
            continue;
        dxfrPtr<dxfrValueRecord> record = dxfrValueRecord::createRecordWithValue(code, value, pool);
        if (!record) {
            records_.resize(before);
            return false;
        }
        records_.push_back(std::move(record));
    }
    return true;
}

bool dxfrRecordList::write(dxfrOutput &out) const
{
    for (const auto &record : records_)
        if (writesGroupCode(record->groupCode()) && !record->write(out))
            return false;
    return true;
}
