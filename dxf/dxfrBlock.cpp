/*
 * Reads a block's own fields and then the entities up to its ENDBLK, and passes reference
 * resolving, visiting and writing on to those entities. The base class reads the block's pairs
 * first and then calls readTail, so the name is known by the time it is registered with the model.
 * The registration is undone if the contents cannot be read.
 */
#include "dxf/dxfrBlock.h"

#include "dxf/dxfrInput.h"
#include "dxf/dxfrModel.h"
#include "dxf/dxfrOutput.h"

bool dxfrBlock::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    switch (code) {
    case 2:
        name_.assign(value.text ? value.text : "");
        return true;
    case 10:
        base_.x = value.asDouble();
        return true;
    case 20:
        base_.y = value.asDouble();
        return true;
    case 30:
        base_.z = value.asDouble();
        return true;
    case 70:
        blockFlags_ = static_cast<int16_t>(value.asInteger());
        return true;
    default:
        return dxfrEntity::takeRecord(code, value, pool);
    }
}

bool dxfrBlock::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 2:
            return answerText(name_.c_str(), dxfrTypeString, out);
        case 10:
            return answerReal(base_.x, out);
        case 20:
            return answerReal(base_.y, out);
        case 30:
            return answerReal(base_.z, out);
        case 70:
            return answerInt(blockFlags_, dxfrTypeInt16, out);
        default:
            break;
        }
    }
    return dxfrEntity::findValue(code, out, index);
}

bool dxfrBlock::readTail(dxfrInput &in)
{
    dxfrModel *model = in.model();
    if (model)
        model->registerName(name_.c_str(), this);
    // A block that fails is thrown away: its name must not point at it.
    struct Forget {
        dxfrModel *model;
        dxfrBlock *block;
        // Stays false on every early way out, an exception included, so the destructor then takes
        // the name back. Only a complete read sets it.
        bool done = false;
        ~Forget()
        {
            if (model && !done)
                model->forgetName(block->name_.c_str(), block);
        }
    } forget{model, this};
    if (!readEntityList(in, "ENDBLK", entities_, endBlock_))
        return false;
    entities_.shrink_to_fit();
    forget.done = true;
    return true;
}

void dxfrBlock::resolveReferences(dxfrModel &model)
{
    for (const auto &entity : entities_)
        entity->resolveReferences(model);
}

bool dxfrBlock::visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data)
{
    // A false answer for the block skips its children but still visits the ENDBLK. A false answer
    // from a child ends the walk at once, without the ENDBLK. When the walk's budget is spent,
    // invoke answers true without calling back, so the children are still tried.
    if (invoke(state, callback, data)) {
        for (const auto &entity : entities_)
            if (!entity->visit(state, callback, data))
                return false;
    }
    if (endBlock_)
        return endBlock_->visit(state, callback, data);
    return true;
}

bool dxfrBlock::writeFields(dxfrOutput &out) const
{
    return out.writeText(2, name_.c_str()) && out.writeInteger(70, blockFlags_) && out.writePoint(10, base_);
}

bool dxfrBlock::writeChildren(dxfrOutput &out) const
{
    // A block without a stored ENDBLK still gets a bare one, so the written list is closed.
    return writeEntityList(out, entities_, endBlock_.get(), "ENDBLK");
}
