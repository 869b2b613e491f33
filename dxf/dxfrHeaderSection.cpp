/*
 * Collects the header's records up to the one that ends the section, and writes them back in the
 * same order.
 */
#include "dxf/dxfrHeaderSection.h"

#include "dxf/dxfrInput.h"

bool dxfrHeaderSection::read(dxfrInput &in)
{
    records_.reserve(512);
    for (;;) {
        dxfrPtr<dxfrValueRecord> record = dxfrValueRecord::readRecord(in);
        if (!record) {
            records_.shrink_to_fit();
            return false;
        }
        // The closing record is dropped, because write adds its own.
        if (record->endsSection())
            break;
        records_.push_back(std::move(record));
    }
    records_.shrink_to_fit();
    return true;
}

bool dxfrHeaderSection::write(dxfrOutput &out) const
{
    if (!writeNameAndItems(out, records_))
        return false;
    return out.writeText(0, "ENDSEC");
}
