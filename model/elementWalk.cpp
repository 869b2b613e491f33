#include "model/elementWalk.h"

#include "model/hostServices.h"

#include <algorithm>
#include <cstdint>
#include <string>

entityGroup *attachmentsOf(const entityBase *element)
{
    if (element->type == ENTITY_TYPE_PRIMARY || isGroupElement(element))
        return static_cast<const entityPrimary *>(element)->attachments;
    return nullptr;
}

bool walkCopyCounts(const entityBase *element, walkLimitPolicy policy, uint32_t counts[3])
{
    const uint32_t given[3] = {element->copiesX, element->copiesY, element->copiesZ};
    uint64_t total = 1;
    for (int axis = 0; axis < 3; ++axis) {
        counts[axis] = std::max<uint32_t>(given[axis], 1);
        if (counts[axis] > WALK_MAX_COPIES_PER_AXIS) {
            if (policy == walkLimitPolicy::refuse)
                return false;
            counts[axis] = WALK_MAX_COPIES_PER_AXIS;
        }
        total *= counts[axis];
    }
    // Clamping stops after the first WALK_MAX_COPIES_PER_ELEMENT copies
    // instead (elementWalk::forEachCopy).
    return policy == walkLimitPolicy::clamp || total <= WALK_MAX_COPIES_PER_ELEMENT;
}

namespace {

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

uint64_t saturatingSum(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Adds to total the copies beyond the first of the element visited at each
// of `times` copies of what encloses it, and of everything below it.
void addNestedCopies(const entityBase *element, uint64_t times, int depth, uint64_t &total)
{
    if (!element || depth > WALK_MAX_DEPTH || total == UINT64_MAX)
        return;
    uint64_t visits = times;
    for (uint32_t count : {element->copiesX, element->copiesY, element->copiesZ})
        visits = saturatingProduct(visits, std::max<uint32_t>(count, 1));
    total = saturatingSum(total, visits - 1);
    if (isGroupElement(element))
        for (const entityBase *child : static_cast<const entityGroup *>(element)->children)
            addNestedCopies(child, visits, depth + 1, total);
    if (const entityGroup *attachments = attachmentsOf(element))
        for (const entityBase *attachment : attachments->children)
            if (attachment && attachment->type == ENTITY_TYPE_ADDITIONAL)
                addNestedCopies(attachment, visits, depth + 1, total);
}

} // namespace

uint64_t walkNestedCopies(const entityBase *start)
{
    uint64_t total = 0;
    addNestedCopies(start, 1, 0, total);
    return total;
}

bool refuseNestedCopies(const entityBase *root, uint64_t before)
{
    const uint64_t after = walkNestedCopies(root);
    if (after <= WALK_MAX_COPIES_PER_PASS || after <= before)
        return false;
    host().showWarning(wxString::Format(host().translate("The copies would multiply through nested groups to %s, more "
                                                         "than the limit of %s: the change is refused."),
                                        groupedNumber(after), groupedNumber(WALK_MAX_COPIES_PER_PASS)));
    return true;
}

wxString groupedNumber(uint64_t value)
{
    // The digits are grouped as the user's language writes numbers in its
    // sentences: the translation of a grouped sample gives the separator
    // ("1.234.567" in German). A translation that is not a grouped sample
    // keeps the English comma.
    const wxString sample = host().translate("1,234,567");
    wxString separator = ",";
    if (sample.length() == 9 && sample[1] == sample[5] && !wxIsdigit(sample[1]))
        separator = sample[1];
    const std::string digits = std::to_string(value);
    wxString text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}
