// A string value kept with its group code.
#ifndef DXFR_STRING_RECORD_H
#define DXFR_STRING_RECORD_H

#include <string>

#include "dxf/dxfrValueRecord.h"

class dxfrStringRecord : public dxfrValueRecord {
public:
    explicit dxfrStringRecord(int32_t code) : dxfrValueRecord(code) {}

    int32_t kind() const override { return dxfrKindStringRecord; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindStringRecord || dxfrValueRecord::isKindOf(k); }
    void setValue(const dxfrValue &value, dxfrMemoryPool *pool) override;
    void getValue(dxfrValue &out) const override;
    bool endsSection() const override;
    bool endsFile() const override;
    bool read(dxfrInput &in) override;

    const char *text() const { return text_.c_str(); }

protected:
    virtual int32_t valueType() const { return dxfrTypeString; }

private:
    std::string text_;
    bool hasText_ = false; // a record made without a value hands out null
};

#endif
