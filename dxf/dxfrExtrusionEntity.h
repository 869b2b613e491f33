// Base of the entities that lie in their own coordinate system (extrusion
// direction, group codes 210/220/230) and may have a thickness (39).
#ifndef DXFR_EXTRUSION_ENTITY_H
#define DXFR_EXTRUSION_ENTITY_H

#include "dxf/dxfrEntity.h"

class dxfrExtrusionEntity : public dxfrEntity {
public:
    bool isKindOf(int32_t k) const override { return k == dxfrKindExtrusionEntity || dxfrEntity::isKindOf(k); }
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;

    const dxfrVec3 &extrusion() const { return extrusion_; }
    double thickness() const { return thickness_; }

protected:
    // The thickness (39) before the kind's own codes and the extrusion
    // (210/220/230) after them, each only when it differs from its default.
    bool writeFields(dxfrOutput &out) const final;
    virtual bool writeOwnFields(dxfrOutput &out) const { return true; }

    // Writes the extrusion and thickness to tessellate's outputs.
    void handOut(dxfrVec3 &extrusion, double &thickness) const
    {
        extrusion = extrusion_;
        thickness = thickness_;
    }

    dxfrVec3 extrusion_{0, 0, 1};
    double thickness_ = 0;
};

#endif
