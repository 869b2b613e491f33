// A hexadecimal text (handles, object ids, binary chunks) kept with its group
// code.
#ifndef DXFR_HEX_RECORD_H
#define DXFR_HEX_RECORD_H

#include "dxf/dxfrStringRecord.h"

class dxfrHexRecord : public dxfrStringRecord {
public:
    explicit dxfrHexRecord(int32_t code) : dxfrStringRecord(code) {}

    int32_t kind() const override { return dxfrKindHexRecord; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindHexRecord || dxfrStringRecord::isKindOf(k); }

protected:
    int32_t valueType() const override { return dxfrTypeHex; }
};

#endif
