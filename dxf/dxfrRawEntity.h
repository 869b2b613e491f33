// An entity the reader does not interpret (ENDBLK, SEQEND, ATTRIB, MTEXT,
// ...): its name and its pairs.
#ifndef DXFR_RAW_ENTITY_H
#define DXFR_RAW_ENTITY_H

#include <string>

#include "dxf/dxfrEntity.h"

class dxfrRawEntity : public dxfrEntity {
public:
    explicit dxfrRawEntity(const char *name) : name_(name ? name : "") {}

    int32_t kind() const override { return dxfrKindRawEntity; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindRawEntity || dxfrEntity::isKindOf(k); }
    const char *dxfName() const override { return name_.c_str(); }

private:
    std::string name_;
};

#endif
