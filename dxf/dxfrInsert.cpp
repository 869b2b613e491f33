/*
 * Reads, answers, walks and writes a block reference. takeRecord fills the fields pair by pair,
 * then readTail looks the block up by name and reads the attributes when the flag from code 66
 * announces them. The model calls resolveReferences later for blocks that were not known at that
 * point. visit depends on block_: with it and the explode flag it walks the block's content
 * through applyInsertion, otherwise it reports the entity itself. findValue and writeFields use
 * the same group codes as takeRecord, so a new field has to be added to all three.
 */
#include "dxf/dxfrInsert.h"

#include <cmath>

#include "dxf/dxfrBlock.h"
#include "dxf/dxfrInput.h"
#include "dxf/dxfrModel.h"
#include "dxf/dxfrOutput.h"

bool dxfrInsert::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    double v = value.asDouble();
    switch (code) {
    case 2:
        blockName_.assign(value.text ? value.text : "");
        return true;
    case 10:
        insertion_.x = v;
        return true;
    case 20:
        insertion_.y = v;
        return true;
    case 30:
        insertion_.z = v;
        return true;
    case 41:
        scale_.x = v;
        return true;
    case 42:
        scale_.y = v;
        return true;
    case 43:
        scale_.z = v;
        return true;
    case 44:
        columnSpacing_ = v;
        return true;
    case 45:
        rowSpacing_ = v;
        return true;
    case 50:
        rotation_ = v;
        return true;
    case 66:
        attributesFollow_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 70:
        // A count of zero or less is kept as it is; visit then makes no instance when exploding.
        columns_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 71:
        rows_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 210:
        extrusion_.x = v;
        return true;
    case 220:
        extrusion_.y = v;
        return true;
    case 230:
        extrusion_.z = v;
        return true;
    default:
        return dxfrEntity::takeRecord(code, value, pool);
    }
}

// A field that never came answers with its initial value, such as 1 for a scale. These codes exist
// once, so any index but 0 goes straight to the base class.
bool dxfrInsert::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 2:
            return answerText(blockName_.c_str(), dxfrTypeString, out);
        case 10:
            return answerReal(insertion_.x, out);
        case 20:
            return answerReal(insertion_.y, out);
        case 30:
            return answerReal(insertion_.z, out);
        case 41:
            return answerReal(scale_.x, out);
        case 42:
            return answerReal(scale_.y, out);
        case 43:
            return answerReal(scale_.z, out);
        case 44:
            return answerReal(columnSpacing_, out);
        case 45:
            return answerReal(rowSpacing_, out);
        case 50:
            return answerReal(rotation_, out);
        case 66:
            return answerInt(attributesFollow_, dxfrTypeInt16, out);
        case 70:
            return answerInt(columns_, dxfrTypeInt16, out);
        case 71:
            return answerInt(rows_, dxfrTypeInt16, out);
        case 210:
            return answerReal(extrusion_.x, out);
        case 220:
            return answerReal(extrusion_.y, out);
        case 230:
            return answerReal(extrusion_.z, out);
        default:
            break;
        }
    }
    return dxfrEntity::findValue(code, out, index);
}

// Runs after the fields, since it needs blockName_ and attributesFollow_.
bool dxfrInsert::readTail(dxfrInput &in)
{
    if (dxfrModel *model = in.model()) {
        // A known name may still hold null, reserved by an earlier INSERT; block_ then stays null
        // until resolveReferences. An unknown name is reserved here in the same way. The cast
        // relies on a dxfrBlock being what is stored under the name.
        if (model->findName(blockName_.c_str()))
            block_ = static_cast<dxfrBlock *>(model->lookupName(blockName_.c_str()));
        else
            model->registerName(blockName_.c_str(), nullptr);
    }
    if (attributesFollow_ != 0)
        return readEntityList(in, "SEQEND", attributes_, seqEnd_);
    return true;
}

// Called once all sections are read, when a block defined after its INSERT can be found too. A
// block_ already set is kept.
void dxfrInsert::resolveReferences(dxfrModel &model)
{
    if (!block_)
        block_ = static_cast<dxfrBlock *>(model.lookupName(blockName_.c_str()));
    for (const auto &attribute : attributes_)
        attribute->resolveReferences(model);
}

// Builds the X axis as the cross product of world Y with n when n is close to world Z, and of
// world Z with n otherwise, so that the product never comes near zero length for a unit n. For n =
// (0,0,1) the axes are (1,0,0) and (0,1,0), which gives the identity; for (0,0,-1) X becomes
// (-1,0,0) and Y stays (0,1,0). n itself is not normalised and goes into the third column with its
// own length.
dxfrMatrix4 dxfrInsert::arbitraryAxis(const dxfrVec3 &n)
{
    const double limit = 1.0 / 64.0;
    dxfrVec3 ax;
    if (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
        ax = {n.z, 0, -n.x};
    else
        ax = {-n.y, n.x, 0};
    ax.normalise();
    dxfrVec3 ay = n.cross(ax);
    ay.normalise();
    dxfrMatrix4 m;
    m.fromAxes(ax, ay, n);
    return m;
}

void dxfrInsert::applyInsertion(dxfrMatrix4 &m) const
{
    if (!block_) {
        m = dxfrMatrix4::identity();
        return;
    }
    // The default direction would multiply by the identity, so it is skipped.
    if (!(extrusion_.x == 0 && extrusion_.y == 0 && extrusion_.z == 1))
        m.multiply(arbitraryAxis(extrusion_));
    dxfrMatrix4 t = dxfrMatrix4::identity();
    t.setTranslation(insertion_);
    m.multiply(t);
    dxfrMatrix4 rs;
    rs.compose({0, 0, 0}, scale_, {0, 0, rotation_});
    m.multiply(rs);
    // The factor multiplied last acts first on a point: the base point moves to the origin before
    // scaling and rotating. With base (1,0,0), scale 2, no rotation and insertion (10,0,0), the
    // point (3,0,0) goes to 2, then 4, then 14 in x.
    const dxfrVec3 &base = block_->basePoint();
    dxfrMatrix4 back = dxfrMatrix4::identity();
    back.setTranslation({-base.x, -base.y, -base.z});
    m.multiply(back);
}

// False from a callback ends the whole walk and is passed up at once. A spent budget or too deep a
// nesting only leaves out instances: the attributes are still visited and the result stays true.
bool dxfrInsert::visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data)
{
    // Changes of depth and transformation go into the copy, so the caller's state is unchanged for
    // the next entity.
    dxfrVisitState copy(state);
    if (block_ && (state.flags() & dxfrVisitState::explodeInserts)) {
        // This limit also ends blocks that insert themselves, directly or through others.
        if (state.depth() >= dxfrVisitState::maxInsertDepth) {
            if (state.budget())
                state.budget()->depthCut = true;
        } else {
            copy.setDepth(state.depth() + 1);
            bool stop = false;
            for (int r = 0; r < rows_ && !stop; ++r) {
                for (int c = 0; c < columns_; ++c) {
                    if (!state.spend()) {
                        stop = true; // the walk's budget is spent: no more instances
                        break;
                    }
                    // Each instance starts again from the state's transformation, so offsets do
                    // not add up: with a spacing of 5, column 2 lies at 10.
                    dxfrMatrix4 m = state.transformation();
                    dxfrMatrix4 offset = dxfrMatrix4::identity();
                    offset.setTranslation({c * columnSpacing_, r * rowSpacing_, 0});
                    m.multiply(offset);
                    applyInsertion(m);
                    copy.setTransformation(m);
                    if (!block_->visit(copy, callback, data))
                        return false;
                }
            }
            // The attributes belong to the INSERT's own level, not to that of the block's content.
            copy.setDepth(state.depth());
        }
    } else if (!isErased()) {
        if (!invoke(state, callback, data))
            return false;
    }
    if (!attributes_.empty()) {
        dxfrMatrix4 m = state.transformation();
        applyInsertion(m);
        copy.setTransformation(m);
        for (const auto &attribute : attributes_)
            if (!attribute->visit(copy, callback, data))
                return false;
    }
    return true;
}

// Fields at their defaults are left out, because a new dxfrInsert starts with the same values and
// reads back equal. The fallbacks here must therefore match the initial values in the class.
bool dxfrInsert::writeFields(dxfrOutput &out) const
{
    if (attributesFollow_ != 0 && !out.writeInteger(66, attributesFollow_))
        return false;
    if (!(out.writeText(2, blockName_.c_str()) && out.writePoint(10, insertion_)))
        return false;
    const struct {
        int32_t code;
        double value, fallback;
    } reals[] = {{41, scale_.x, 1},  {42, scale_.y, 1},       {43, scale_.z, 1},
                 {50, rotation_, 0}, {44, columnSpacing_, 0}, {45, rowSpacing_, 0}};
    for (const auto &r : reals)
        if (!isDefault(r.value, r.fallback) && !out.writeReal(r.code, r.value))
            return false;
    if (columns_ != 1 && !out.writeInteger(70, columns_))
        return false;
    if (rows_ != 1 && !out.writeInteger(71, rows_))
        return false;
    // The direction is written whole or not at all.
    if (isDefault(extrusion_.x, 0) && isDefault(extrusion_.y, 0) && isDefault(extrusion_.z, 1))
        return true;
    return out.writeReal(210, extrusion_.x) && out.writeReal(220, extrusion_.y) && out.writeReal(230, extrusion_.z);
}

bool dxfrInsert::writeChildren(dxfrOutput &out) const
{
    // The flag decides, not the number of attributes, just as in readTail; the reader expects a
    // list exactly when 66 was written.
    if (attributesFollow_ == 0)
        return true;
    return writeEntityList(out, attributes_, seqEnd_.get(), "SEQEND");
}
