/*
 * Keeps a private copy of a string value and recognises the two marker strings that end a section
 * or the file.
 */
#include "dxf/dxfrStringRecord.h"

#include "dxf/dxfrInput.h"

void dxfrStringRecord::setValue(const dxfrValue &value, dxfrMemoryPool *)
{
    hasText_ = value.text != nullptr;
    text_.assign(value.text ? value.text : "");
}

void dxfrStringRecord::getValue(dxfrValue &out) const
{
    out = dxfrValue{};
    out.type = valueType();
    // Points into text_, so it holds only until the next setValue or the end of this record.
    out.text = hasText_ ? text_.c_str() : nullptr;
}

bool dxfrStringRecord::endsSection() const
{
    // Both tests are needed: the text "ENDSEC" under another group code is ordinary data.
    return groupCode() == 0 && text_ == "ENDSEC";
}

bool dxfrStringRecord::endsFile() const
{
    return groupCode() == 0 && text_ == "EOF";
}

bool dxfrStringRecord::read(dxfrInput &in)
{
    dxfrValue value;
    if (!dxfrValueRecord::readValue(in, groupCode(), value))
        return false;
    setValue(value, nullptr);
    return true;
}
