#include "dxf/dxfrRawSection.h"

#include "dxf/dxfrInput.h"

bool dxfrRawSection::read(dxfrInput &in)
{
    for (;;) {
        dxfrPtr<dxfrValueRecord> record = dxfrValueRecord::readRecord(in);
        if (!record) {
            records_.shrink_to_fit();
            return false;
        }
        bool last = record->endsSection();
        records_.push_back(std::move(record));
        if (last)
            break;
    }
    records_.shrink_to_fit();
    return true;
}

bool dxfrRawSection::write(dxfrOutput &out) const
{
    if (!writeNameAndItems(out, records_))
        return false;
    // A section cut short by a failed read has no "ENDSEC" of its own; the
    // text written must still close it.
    if (records_.empty() || !records_.back()->endsSection())
        return out.writeText(0, "ENDSEC");
    return true;
}
