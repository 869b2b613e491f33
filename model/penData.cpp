/*
 * Implements the rules of a project's pen list: built-in values, lookup by flag, value or colour,
 * copying, and appending a pen. Lookups return an index into project->pens, and the first match
 * wins when several pens qualify. UNIQUE_PEN_FLAGS is masked out wherever a pen's values are
 * copied to another, so that a copy does not become a second default pen. addPen ties the parts
 * together: it copies the default pen, appends it, then names and colours it by its index.
 */
#include "model/penData.h"

#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/randomNumbers.h"
#include "model/textFields.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <new>

void setBuiltinPen(penData *pen, builtinPen which)
{
    *pen = penData{};
    const bool standard = which == BUILTIN_STANDARD_PEN;
    // Power is in thousandths of a percent and speed in um/s, so 75000 is 75 % and a mark speed of
    // 2500000 is 2.5 m/s.
    pen->power = 75000;
    pen->frequency = standard ? 50000 : 75000;
    pen->jumpSpeed = standard ? 50000000 : 60000000;
    pen->markSpeed = 2500000;
    pen->onColour = standard ? penColour(229, 0, 0) : penColour(229, 0, 229);
    pen->offColour = standard ? penColour(255, 208, 208) : penColour(255, 208, 255);
#if QV_EDITION_TOOL
    pen->toolOffDelay = 450000;
    pen->toolOnDelay = 300000;
    pen->inPolygonDelay = 250000;
    pen->toolSize = 5000;
    pen->penFlags = standard ? PEN_FLAG_DEFAULT : 0;
#else
    pen->laserOffDelay = 450;
    pen->laserOnDelay = 300;
    pen->inPolygonDelay = 2500;
    pen->spotSize = standard ? 1200 : 1000;
    pen->penFlags = standard ? PEN_FLAG_DEFAULT : PEN_FLAG_PILOT;
    pen->jumpDelay = 500;
    pen->markDelay = standard ? 2500 : 200;
    pen->pulseLength = 15;
    pen->firstPulse = 100000;
    pen->halfPeriod = 50;
    pen->standbyPulseWidth = 1000;
    pen->standbyFrequency = 50000;
#endif
}

namespace {

// The flags of a new or copied pen lose what makes a pen unique in its list.
#if QV_EDITION_TOOL
constexpr uint32_t UNIQUE_PEN_FLAGS = PEN_FLAG_DEFAULT;
#else
constexpr uint32_t UNIQUE_PEN_FLAGS = PEN_FLAG_DEFAULT | PEN_FLAG_PILOT;
#endif

// Without a project the answer is -1, the same as when no pen carries the flag; the callers turn
// both into their own fallback.
int firstPenWithFlag(const projectData *project, uint32_t flag)
{
    if (!project)
        return -1;
    for (size_t i = 0; i < project->pens.size(); ++i)
        if (project->pens[i]->penFlags & flag)
            return static_cast<int>(i);
    return -1;
}

// Bits 0 (default) and 2 (the laser edition's pilot laser) take no part in
// a comparison, in either edition.
constexpr uint32_t IGNORED_PEN_FLAGS = 0x1 | 0x4;

bool sameProcessValues(const penData &a, const penData &b)
{
#if QV_EDITION_TOOL
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        if (a.customParams[i] != b.customParams[i])
            return false;
#endif
    // The delays and the size go through the accessors because their fields have different names
    // in the two editions.
    return a.power == b.power && a.frequency == b.frequency && a.jumpSpeed == b.jumpSpeed &&
           a.markSpeed == b.markSpeed && penOffDelay(a) == penOffDelay(b) && penOnDelay(a) == penOnDelay(b) &&
           a.inPolygonDelay == b.inPolygonDelay && penSize(a) == penSize(b) &&
           (a.penFlags & ~IGNORED_PEN_FLAGS) == (b.penFlags & ~IGNORED_PEN_FLAGS);
}

// The cast keeps the low eight bits after the shift, so shifts of 0, 8 and 16 give red, green and
// blue.
uint8_t channel(uint32_t colour, int shift)
{
    return static_cast<uint8_t>(colour >> shift);
}

// The colour of the n-th pen: six fixed colours, then random ones that avoid
// the middle range of brightness (a sum of red, green and blue strictly
// between 450 and 700), drawing at most 30 times.
uint32_t colourForPen(int n)
{
    static const uint32_t fixed[6] = {
        penColour(229, 0, 0),   penColour(229, 0, 229), penColour(0, 0, 229),
        penColour(0, 229, 229), penColour(0, 176, 0),   penColour(229, 176, 0),
    };
    if (n >= 0 && n < 6)
        return fixed[n];
    uint32_t colour = 0;
    for (int draw = 1; draw <= 30; ++draw) {
        const uint32_t r1 = static_cast<uint32_t>(randomNumber());
        const uint32_t r2 = static_cast<uint32_t>(randomNumber());
        colour = (r1 % 256) + r2 * 256;
        const int sum = channel(colour, 0) + channel(colour, 8) + channel(colour, 16);
        // A draw of 200, 200 and 100 sums to 500 and is repeated; sums of exactly 450 or 700 are
        // accepted. If all 30 draws are refused, the last one is returned anyway.
        if (!(sum > 450 && sum < 700))
            break;
    }
    return colour;
}

} // namespace

int defaultPenIndex(const projectData *project)
{
    const int index = firstPenWithFlag(project, PEN_FLAG_DEFAULT);
    // Index 0 is also returned for an empty list, so a caller has to check that the list has pens
    // before using it.
    return index < 0 ? 0 : index;
}

int penIndexOrDefault(const penData *pen, const projectData *project)
{
    if (!project || project->pens.empty())
        return -1;
    const int index = findPen(pen, project);
    return index >= 0 ? index : defaultPenIndex(project);
}

#if !QV_EDITION_TOOL
int pilotPenIndex(const projectData *project)
{
    const int index = firstPenWithFlag(project, PEN_FLAG_PILOT);
    // A list without a pilot pen falls back to the default pen, and from there to index 0.
    return index < 0 ? defaultPenIndex(project) : index;
}
#endif

int findPen(const penData *pen, const projectData *project)
{
    if (!pen || !project)
        return -1;
    const auto &pens = project->pens;
    // Identity is tried over the whole list before values are compared. If pens 1 and 3 hold equal
    // values, a pointer to pen 3 gives 3, while a separate record with those values gives 1.
    for (size_t i = 0; i < pens.size(); ++i)
        if (pens[i] == pen)
            return static_cast<int>(i);
    for (size_t i = 0; i < pens.size(); ++i)
        if (sameProcessValues(*pens[i], *pen))
            return static_cast<int>(i);
    return -1;
}

int findPenByColour(uint8_t red, uint8_t green, uint8_t blue, const projectData *project)
{
    if (!project)
        return -1;
    const uint32_t colour = penColour(red, green, blue);
    for (size_t i = 0; i < project->pens.size(); ++i)
        if (project->pens[i]->onColour == colour)
            return static_cast<int>(i);
    return -1;
}

void copyPenParams(penData *target, const penData *source)
{
    target->power = source->power;
    target->frequency = source->frequency;
    target->jumpSpeed = source->jumpSpeed;
    target->markSpeed = source->markSpeed;
#if QV_EDITION_TOOL
    target->toolOffDelay = source->toolOffDelay;
    target->toolOnDelay = source->toolOnDelay;
    target->toolSize = source->toolSize;
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        target->customParams[i] = source->customParams[i];
#else
    target->laserOffDelay = source->laserOffDelay;
    target->laserOnDelay = source->laserOnDelay;
    target->spotSize = source->spotSize;
#endif
    target->inPolygonDelay = source->inPolygonDelay;
    // The whole flag word is replaced, so a target that was the default pen loses that flag too.
    // Afterwards the two pens compare as equal in findPen, which ignores these bits.
    target->penFlags = source->penFlags & ~UNIQUE_PEN_FLAGS;
}

void setPenColour(int index, uint32_t colour, projectData *project)
{
    if (!project || index < 0 || static_cast<size_t>(index) >= project->pens.size())
        return;
    penData *pen = project->pens[static_cast<size_t>(index)];
    const uint32_t background = project->backgroundColour;
    uint32_t off = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // With a background channel of 255 and a colour channel of 229 this gives (765 + 229) / 4
        // = 248. The largest result is 255, so no channel spills into the next.
        const uint32_t blended = (3u * channel(background, shift) + channel(colour, shift)) / 4u;
        off |= blended << shift;
    }
    pen->onColour = colour;
    pen->offColour = off;
}

wxBitmap *makePenBitmap(uint32_t colour)
{
    // Passing false leaves the pixels uninitialised, so SetRGB has to cover the full 20 x 15 area.
    wxImage image(20, 15, false);
    image.SetRGB(wxRect(0, 0, 20, 15), channel(colour, 0), channel(colour, 8), channel(colour, 16));
    return new wxBitmap(image);
}

bool addPen(wxString &name, projectData *project)
{
    if (!project)
        return false;
    penData *pen = new (std::nothrow) penData();
    if (!pen)
        return false;
    // The empty list is handled apart because defaultPenIndex would return 0 with no pen there to
    // copy.
    if (project->pens.empty())
        setBuiltinPen(pen, BUILTIN_STANDARD_PEN);
    else
        *pen = *project->pens[static_cast<size_t>(defaultPenIndex(project))];
    // The nothrow allocation above does not cover growth of the vector, which can still throw. The
    // record is then in no list and has to be deleted here.
    try {
        project->pens.push_back(pen);
    } catch (const std::bad_alloc &) {
        delete pen;
        return false;
    }
    // The index is taken after the append and counts from 0, so the first pen is named "Pen 0".
    const int n = static_cast<int>(project->pens.size()) - 1;

    name = wxString::Format("Pen %d", n);
    stringToUtf16be(name, pen->penName, PEN_NAME_TEXT_SIZE);
    pen->penFlags &= ~UNIQUE_PEN_FLAGS;
    // The pen must already be in the list, because setPenColour finds it by index. This also
    // replaces both colours that came with the copied record.
    setPenColour(n, colourForPen(n), project);

    // The live boxes are told last, when the name and colour are final.
    host().insertPenInLiveBoxes(n, name, pen->onColour);
    return true;
}
