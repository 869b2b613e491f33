#include "dxf/dxfrRawSection.h"

#include "dxf/dxfrInput.h"

bool dxfrRawSection::read(dxfrInput& in)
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
