// Base of every entity: reads pairs up to the next group code 0, offers each
// to its subclass and keeps the ones the subclass does not take, in file
// order, so that they can still be looked up.
#ifndef DXFR_RECORD_LIST_H
#define DXFR_RECORD_LIST_H

#include <vector>

#include "dxf/dxfrValueRecord.h"

class dxfrRecordList : public dxfrObject {
public:
    bool isKindOf(int32_t k) const override { return k == dxfrKindRecordList || dxfrObject::isKindOf(k); }

    // The occurrence number index (from 0) of the group code among the kept
    // records. Entities answer first from the fields they took.
    virtual bool findValue(int32_t code, dxfrValue &out, int index = 0) const;
    // Reads pairs until a group code 0, which is pushed back for the owner.
    // A failed read keeps none of the records read in that call.
    virtual bool read(dxfrInput &in);
    // Each kept record whose group code writesGroupCode admits, in order;
    // the first failure stops the write.
    virtual bool write(dxfrOutput &out) const;
    virtual int recordCount() const { return static_cast<int>(records_.size()); }
    // The subclass's chance to consume a pair; true means consumed.
    virtual bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) { return false; }
    // Whether write emits a kept record of this code.
    virtual bool writesGroupCode(int32_t code) const { return true; }

    const std::vector<dxfrPtr<dxfrValueRecord>> &records() const { return records_; }

protected:
    std::vector<dxfrPtr<dxfrValueRecord>> records_;
};

#endif
