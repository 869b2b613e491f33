// INSERT: places a block (2) at an insertion point (10/20/30) with scale
// (41-43), rotation in degrees (50) and extrusion (210/220/230), optionally
// as an array of columns and rows (70, 71) with their spacings (44, 45), and
// may carry attributes (66) up to a SEQEND.
#ifndef DXFR_INSERT_H
#define DXFR_INSERT_H

#include <string>
#include <vector>

#include "dxf/dxfrEntity.h"
#include "dxf/dxfrMatrix4.h"

class dxfrBlock;

class dxfrInsert : public dxfrEntity {
public:
    int32_t kind() const override { return dxfrKindInsert; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindInsert || dxfrEntity::isKindOf(k); }
    const char *dxfName() const override { return "INSERT"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;
    // Exploding: the block once per column and row, with the state's
    // transformation times the array offset times the insertion
    // transformation; otherwise the callback for the INSERT. Then the
    // attributes.
    bool visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data) override;
    void resolveReferences(dxfrModel &model) override;

    const char *blockName() const { return blockName_.c_str(); }
    dxfrBlock *block() const { return block_; }
    const dxfrVec3 &insertionPoint() const { return insertion_; }
    const dxfrVec3 &scale() const { return scale_; }
    double rotation() const { return rotation_; }
    int16_t columnCount() const { return columns_; }
    int16_t rowCount() const { return rows_; }
    double columnSpacing() const { return columnSpacing_; }
    double rowSpacing() const { return rowSpacing_; }
    const dxfrVec3 &extrusion() const { return extrusion_; }
    const std::vector<dxfrPtr<dxfrEntity>> &attributes() const { return attributes_; }

    // m = m * (arbitrary axis) * T(insertion) * Rz(rotation) * S(scale) *
    // T(-base point); without a block m becomes the identity.
    void applyInsertion(dxfrMatrix4 &m) const;
    // The DXF arbitrary-axis matrix of an extrusion direction: its columns
    // are Ax, Ay and the direction itself.
    static dxfrMatrix4 arbitraryAxis(const dxfrVec3 &normal);

protected:
    bool writeFields(dxfrOutput &out) const override;
    // The attributes and their SEQEND, when attributes follow.
    bool writeChildren(dxfrOutput &out) const override;
    bool readTail(dxfrInput &in) override;

private:
    std::string blockName_;
    dxfrBlock *block_ = nullptr;
    dxfrVec3 insertion_{0, 0, 0};
    dxfrVec3 scale_{1, 1, 1};
    double columnSpacing_ = 0;
    double rowSpacing_ = 0;
    double rotation_ = 0;
    int16_t attributesFollow_ = 0;
    int16_t columns_ = 1;
    int16_t rows_ = 1;
    dxfrVec3 extrusion_{0, 0, 1};
    std::vector<dxfrPtr<dxfrEntity>> attributes_;
    dxfrPtr<dxfrEntity> seqEnd_;
};

#endif
