// BLOCK: a named group of entities (name 2, base point 10/20/30, flags 70)
// up to its ENDBLK, inserted by INSERT entities.
#ifndef DXFR_BLOCK_H
#define DXFR_BLOCK_H

#include <string>
#include <vector>

#include "dxf/dxfrEntity.h"

class dxfrBlock : public dxfrEntity {
public:
    int32_t kind() const override { return dxfrKindBlock; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindBlock || dxfrEntity::isKindOf(k); }
    const char *dxfName() const override { return "BLOCK"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;
    // The callback for the block; when it answers true, each child; then the
    // callback's answer for the ENDBLK.
    bool visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data) override;
    void resolveReferences(dxfrModel &model) override;

    const char *name() const { return name_.c_str(); }
    const dxfrVec3 &basePoint() const { return base_; }
    const std::vector<dxfrPtr<dxfrEntity>> &entities() const { return entities_; }
    const dxfrEntity *endBlock() const { return endBlock_.get(); }

protected:
    bool writeFields(dxfrOutput &out) const override;
    // The block's entities and its ENDBLK.
    bool writeChildren(dxfrOutput &out) const override;
    bool readTail(dxfrInput &in) override;

private:
    std::string name_;
    dxfrVec3 base_{0, 0, 0};
    int16_t blockFlags_ = 0;
    std::vector<dxfrPtr<dxfrEntity>> entities_;
    dxfrPtr<dxfrEntity> endBlock_;
};

#endif
