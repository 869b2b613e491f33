// The HEADER section: its value records in file order, without the closing
// "ENDSEC".
#ifndef DXFR_HEADER_SECTION_H
#define DXFR_HEADER_SECTION_H

#include <vector>

#include "dxf/dxfrSection.h"
#include "dxf/dxfrValueRecord.h"

// Holds the value records between read and write. Reading appends to what is already there, so a
// second read on the same object adds its records behind the first ones.
class dxfrHeaderSection : public dxfrSection {
public:
    explicit dxfrHeaderSection(dxfrMemoryPool *pool) : dxfrSection(pool) {}

    int32_t kind() const override { return dxfrKindHeaderSection; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindHeaderSection || dxfrSection::isKindOf(k); }
    const char *name() const override { return "HEADER"; }
    bool read(dxfrInput &in) override;
    bool write(dxfrOutput &out) const override;

    const std::vector<dxfrPtr<dxfrValueRecord>> &records() const { return records_; }

private:
    // Changed by read alone; after a failed read it keeps the records that came before the
    // failure.
    std::vector<dxfrPtr<dxfrValueRecord>> records_;
};

#endif
