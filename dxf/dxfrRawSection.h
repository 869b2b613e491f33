// A section the reader does not interpret (TABLES, CLASSES, OBJECTS, ...):
// all its value records, the closing "ENDSEC" included.
#ifndef DXFR_RAW_SECTION_H
#define DXFR_RAW_SECTION_H

#include <string>
#include <vector>

#include "dxf/dxfrSection.h"
#include "dxf/dxfrValueRecord.h"

class dxfrRawSection : public dxfrSection {
public:
    dxfrRawSection(const char *name, dxfrMemoryPool *pool) : dxfrSection(pool), name_(name ? name : "") {}

    int32_t kind() const override { return dxfrKindRawSection; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindRawSection || dxfrSection::isKindOf(k); }
    const char *name() const override { return name_.c_str(); }
    bool read(dxfrInput &in) override;
    bool write(dxfrOutput &out) const override;

    const std::vector<dxfrPtr<dxfrValueRecord>> &records() const { return records_; }

private:
    std::string name_;
    std::vector<dxfrPtr<dxfrValueRecord>> records_;
};

#endif
