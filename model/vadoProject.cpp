#include "model/vadoProject.h"

#include "model/chunkReader.h"
#include "model/chunkWriter.h"
#include "model/elementGeometry.h"
#include "model/elementWalk.h"
#include "model/entityAdditional.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/entityInput.h"
#include "model/entityMoveGroup.h"
#include "model/entityPostproc.h"
#include "model/entityPrimary.h"
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/motionSteps.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/projectForm.h"
#include "model/resultCodes.h"
#include "model/textFields.h"
#include "platform/replace/replaceFile.h"
#include "smallPageArrays.h"

#include <wx/app.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FILE_VERSION = 1;

template <class T> T *makeElement(projectData *project, entityBase *parent)
{
    try {
        return new T(project, parent);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// ---- pens -----------------------------------------------------------------

// False only when the record cannot be allocated.
bool readPenChunk(chunkReader &in, projectData *project, bool merge)
{
    penData *pen = new (std::nothrow) penData();
    if (!pen)
        return false;
    uint8_t raw[sizeof(penData)] = {};
    in.readLeading(raw, sizeof(raw)); // a shorter chunk leaves the missing words 0
    if (!projectForm::decodePen(raw, *pen))
        in.noteOutOfRange("pen settings");
    // Merged pens join as ordinary pens: the current default (and pilot)
    // pens stay.
    if (merge)
        pen->penFlags &= ~projectForm::flagsClearedOnMerge();
    try {
        project->pens.push_back(pen);
    } catch (const std::bad_alloc &) {
        delete pen;
        return false;
    }
    return true;
}

// Whether the chunk id is one of the ids.
template <size_t N> bool idAmong(const uint8_t *id, const char *const (&ids)[N])
{
    for (const char *known : ids)
        if (std::memcmp(id, known, 4) == 0)
            return true;
    return false;
}

// The ids the writer puts at the top level of a file.
bool isWrittenTopLevelId(const uint8_t *id)
{
    static const char *const ids[] = {
        "ANNO",
        "VERS",
        "PROJ",
        "ENTY",
        "LTIM",
        "ENTG",
        "ENSG",
        "ENMG",
#if !QV_EDITION_TOOL
        "SCCA",
        "MOC2",
        "MOC3",
        "SCBM",
        "ENSL"
#endif
    };
    return idAmong(id, ids) || std::memcmp(id, projectForm::penChunkId(), 4) == 0;
}

// The ids the writer puts inside an element chunk ("ENTY").
bool isWrittenInElementId(const uint8_t *id)
{
    static const char *const ids[] = {"ENTP", "ENTI", "ENTA", "ENTO"};
    return idAmong(id, ids);
}

// The ids the writer puts inside a group chunk: the group's record, its
// parameters, its members (nested groups among them) and its attachments.
bool isWrittenInGroupId(const uint8_t *id)
{
    static const char *const ids[] = {
        "DATA",
        "SPLT",
        "SPDS",
        "MOVE",
        "ENTA",
        "ENTO",
        "ENTY",
        "LTIM",
        "ENTG",
        "ENSG",
        "ENMG",
#if !QV_EDITION_TOOL
        "SLIC",
        "SCBM",
        "ENSL"
#endif
    };
    return idAmong(id, ids);
}

// The annotation, the version and a name are skipped whatever they hold
// (text in any encoding, no text at all), at any length, at the top level
// and inside elements and groups alike. Only a length that lies is damage:
// one that took in the chunks behind it (at the top level the settings,
// the pens, the elements; inside an element or group its records and
// members), whose payload then ends in whole chunks of the ids the writer
// puts there, one behind the other up to its last byte. The last of such
// a run is a chunk of those ids whose length reaches the payload's end
// exactly, and any such chunk is a run of its own: one pass over the
// payload, in blocks, looks for it.
bool swallowsChunksBehind(chunkReader &in, bool (*writtenHere)(const uint8_t *id))
{
    const uint64_t size = in.remaining();
    if (size < 8)
        return false;
    constexpr size_t BLOCK = 64 * 1024;
    // The last 7 bytes of a block begin headers that the next completes.
    constexpr size_t CARRIED = 7;
    std::vector<uint8_t> window;
    try {
        window.resize(CARRIED + BLOCK);
    } catch (const std::bad_alloc &) {
        return false;
    }
    size_t held = 0;
    uint64_t base = 0; // payload offset of window[0]
    while (in.remaining() > 0) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(BLOCK, in.remaining()));
        const size_t got = in.readSome(window.data() + held, wanted);
        if (got == 0)
            break;
        held += got;
        for (size_t at = 0; at + 8 <= held; ++at) {
            // Every id the writer puts anywhere begins with a capital.
            const uint8_t first = window[at];
            if (first < 'A' || first > 'Z' || !writtenHere(window.data() + at))
                continue;
            if (base + at + 8 + static_cast<uint64_t>(loadU32(window.data() + at + 4)) == size)
                return true;
        }
        const size_t kept = std::min(held, CARRIED);
        std::memmove(window.data(), window.data() + held - kept, kept);
        base += held - kept;
        held = kept;
    }
    return false;
}

bool isSkippedByName(const chunkHeader &header)
{
    return header.is("NAME") || header.is("ANNO") || header.is("VERS");
}

#if !QV_EDITION_TOOL
// Where a chunk of the top level stands behind a device block in the files
// we write: the later device blocks in their order, then the pens, then the
// elements; 0 for any other id (the annotation, the version and the
// settings stand before the blocks, and no name stands at the top level).
int rankBehindBlocks(const uint8_t *id)
{
    static const char *const elementIds[] = {"ENTY", "LTIM", "SCBM", "ENTG", "ENSG", "ENSL", "ENMG"};
    if (std::memcmp(id, "SCCA", 4) == 0)
        return 1;
    if (std::memcmp(id, "MOC2", 4) == 0)
        return 2;
    if (std::memcmp(id, "MOC3", 4) == 0)
        return 3;
    if (std::memcmp(id, projectForm::penChunkId(), 4) == 0)
        return 4;
    for (const char *element : elementIds)
        if (std::memcmp(id, element, 4) == 0)
            return 5;
    return 0;
}

// Whether the block's bytes end in what a length that lies took in: whole
// chunks one behind the other up to the last byte, in the order the writer
// puts them behind this block (the device blocks after it, each once, then
// pens and elements), beginning with a device block or a pen, which always
// follow a device block (the elements follow the pens). Bytes of the
// plug-in's own that merely end like a name, version or annotation are no
// such tail. Nor is a tail that names a chunk which cannot have been
// swallowed: a device block among standingLater (a bit per rank), which
// stands on its own later in the file (one lying length cannot make two
// of it), or a pen chunk of a size the writer never writes. The tail is
// the longest such run. From the end backwards, so that each position is
// looked at once; the run from a position is fixed by the chunk found
// there.
bool endsInChunksBehindBlock(const uint8_t *bytes, size_t size, int blockRank, unsigned standingLater)
{
    if (size < 8)
        return false;
    constexpr uint8_t END = 6, NAMES_OWN = 0x80;
    // run[p]: the rank of the chunk at p when whole chunks in the writer's
    // order run from p to the end (END at the end, 0 for none), with
    // NAMES_OWN when one of them cannot have been swallowed.
    std::vector<uint8_t> run(size + 1, 0);
    run[size] = END;
    // The run that begins earliest with a device block or a pen.
    uint8_t tail = 0;
    for (size_t at = size - 8 + 1; at-- > 0;) {
        const int rank = rankBehindBlocks(bytes + at);
        if (rank <= blockRank)
            continue;
        const uint32_t length = loadU32(bytes + at + 4);
        const uint64_t next = at + 8 + static_cast<uint64_t>(length);
        if (next > size)
            continue;
        const uint8_t following = run[static_cast<size_t>(next)];
        const int followingRank = following & ~NAMES_OWN;
        // Device blocks stand once each; pens and elements repeat.
        const bool inOrder = followingRank == END || (rank <= 3 ? followingRank > rank : followingRank >= rank);
        if (followingRank == 0 || !inOrder)
            continue;
        const bool cannotBeSwallowed =
            (rank <= 3 && (standingLater & (1u << rank)) != 0) || (rank == 4 && length != sizeof(penData));
        run[at] = static_cast<uint8_t>(rank | (cannotBeSwallowed ? NAMES_OWN : (following & NAMES_OWN)));
        if (rank <= 4)
            tail = run[at];
    }
    return tail != 0 && (tail & NAMES_OWN) == 0;
}

// The block is the plug-in's own bytes, kept as they are; whether they
// took in what should follow them is judged once the whole top level is
// known (noteSwallowingBlocks).
void readStoredBlock(chunkReader &in, storedConfigBlock &block)
{
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(in.remaining()));
    } catch (const std::bad_alloc &) {
        block.clear();
        return;
    }
    bytes.resize(in.readSome(bytes.data(), bytes.size()));
    if (!block.assign(bytes.data(), static_cast<uint32_t>(bytes.size())))
        block.clear();
}

storedConfigBlock &blockOfRank(projectData *project, int rank)
{
    return rank == 1 ? project->cardBlock : rank == 2 ? project->motion1Block : project->motion2Block;
}

// The device blocks read at the top level (their ranks, in file order): one
// that ends in the chunks that should follow it took them in with a length
// that lies (every later pen index would shift), which is damage. A block
// read twice was replaced, which is damage told already.
void noteSwallowingBlocks(chunkReader &in, projectData *project, const std::vector<int> &ranksRead)
{
    for (size_t i = 0; i < ranksRead.size(); ++i) {
        unsigned standingLater = 0;
        for (size_t later = i + 1; later < ranksRead.size(); ++later)
            standingLater |= 1u << ranksRead[later];
        if ((standingLater & (1u << ranksRead[i])) != 0)
            continue;
        const storedConfigBlock &block = blockOfRank(project, ranksRead[i]);
        if (block.data && endsInChunksBehindBlock(block.data, block.length, ranksRead[i], standingLater))
            in.noteDamage();
    }
}

void writeStoredBlock(chunkWriter &out, const char *id, const storedConfigBlock &block)
{
    if (block.length == 0 || !block.data)
        return;
    const uint64_t lengthField = out.beginChunk(id);
    out.write(block.data, block.length);
    out.endChunk(lengthField);
}
#endif

// ---- groups ---------------------------------------------------------------

entityGroup *makePlainGroup(projectData *project, entityBase *parent)
{
    return makeElement<entityGroup>(project, parent);
}

entityGroup *makeSplitGroupElement(projectData *project, entityBase *parent)
{
    return makeElement<entitySplitGroup>(project, parent);
}

// "SPLT" and "SPDS" of a split group. A refused "SPDS" only loses the
// dragged lines: the group then splits by its distances.
int readSplitChunk(entityGroup *group, const chunkHeader &header, chunkReader &in)
{
    auto *split = static_cast<entitySplitGroup *>(group);
    bool ok = false;
    if (header.is("SPLT")) {
        split->readSplitParams(&in, &ok);
    } else if (header.is("SPDS")) {
        split->readSplitPositions(&in, &ok);
    } else {
        return 0;
    }
    // Counts that the chunk does not bear out lose what it held.
    if (!ok)
        in.noteDamage();
    return 1;
}

#if !QV_EDITION_TOOL
entityGroup *makeSliceGroupElement(projectData *project, entityBase *parent)
{
    return makeElement<entitySliceGroup>(project, parent);
}

// "SLIC" of a slice group. A chunk too short for the block is skipped:
// the group keeps the block it started with. A distance or offset that
// the slicing fields would not accept makes the group unusable: the next
// slicing would cost without bound (a distance of 0.001 mm through a metre).
int readSliceChunk(entityGroup *group, const chunkHeader &header, chunkReader &in)
{
    if (!header.is("SLIC"))
        return 0;
    auto *slice = static_cast<entitySliceGroup *>(group);
    bool ok = false;
    slice->readSliceParams(&in, &ok);
    return entitySliceGroup::sliceParamsAllowed(slice->params) ? 1 : -1;
}

// The corrections the scanner bitmap's page offers (-100 to 100). (A
// prepared image beyond the bitmap's bounds is never made: the bitmap is
// kept without one, as when its pen's spot changes; a file the program
// saved must open whole.)
bool scannerBitmapAllowed(const entityScannerBitmap *bitmap)
{
    for (int32_t adjustment : {bitmap->brightness, bitmap->contrast, bitmap->gamma})
        if (adjustment < -100 || adjustment > 100)
            return false;
    return true;
}

// Slice groups keep their stored layers while a project is read, even
// where a group around them is rebuilt; afterwards they slice again when
// asked to.
void holdSliceLayers(entityGroup *group, bool hold)
{
    if (group->type == ENTITY_TYPE_SLICE_GROUP)
        static_cast<entitySliceGroup *>(group)->holdLayers(hold);
    for (entityBase *child : group->children)
        if (isGroupElement(child) && child->type != ENTITY_TYPE_REFERENCE_GROUP)
            holdSliceLayers(static_cast<entityGroup *>(child), hold);
}
#endif

entityGroup *makeMoveGroupElement(projectData *project, entityBase *parent)
{
    return makeElement<entityMoveGroup>(project, parent);
}

// "MOVE" of a move group. Step counts beyond the limits make the group
// unusable: it is left out rather than built with billions of repetitions.
int readMoveChunk(entityGroup *group, const chunkHeader &header, chunkReader &in)
{
    if (!header.is("MOVE"))
        return 0;
    bool ok = false;
    static_cast<entityMoveGroup *>(group)->readMoveParams(&in, &ok);
    return static_cast<entityMoveGroup *>(group)->readResult() == RESULT_OK ? 1 : -1;
}

// A group chunk: the class it makes, its parameter chunks and how it is
// recalculated once read.
struct groupKind {
    const char *chunkId;
    entityGroup *(*make)(projectData *project, entityBase *parent);
    // Reads one parameter chunk: 1 read, 0 not one of the kind's, -1 the
    // group is unusable.
    int (*readParams)(entityGroup *group, const chunkHeader &header, chunkReader &in);
    bool forceRecalculate;
};

const groupKind groupKinds[] = {
    {"ENTG", makePlainGroup, nullptr, true},
    {"ENSG", makeSplitGroupElement, readSplitChunk, true},
    {"ENMG", makeMoveGroupElement, readMoveChunk, true},
#if !QV_EDITION_TOOL
    // The stored layers stay; loading only applies the display settings.
    {"ENSL", makeSliceGroupElement, readSliceChunk, false},
#endif
};

// The tool edition has neither slice groups nor scanner bitmaps: their
// chunks are unknown chunks there and skipped like any other.
bool isGroupChunk(const chunkHeader &header)
{
#if !QV_EDITION_TOOL
    if (header.is("ENSL"))
        return true;
#endif
    return header.is("ENTG") || header.is("ENSG") || header.is("ENMG");
}

bool isElementChunk(const chunkHeader &header)
{
#if !QV_EDITION_TOOL
    if (header.is("SCBM"))
        return true;
#endif
    return header.is("ENTY") || header.is("LTIM") || isGroupChunk(header);
}

// Every chunk id this edition's files hold. Such a chunk where its place
// does not take it was not written there: its container's data is not what
// it says. Ids the format does not know are a later version's and skipped.
bool isKnownChunk(const chunkHeader &header)
{
    static const char *const ids[] = {
        "ANNO",
        "VERS",
        "PROJ",
        "NAME",
        "ENTP",
        "ENTI",
        "ENTA",
        "ENTO",
        "DATA",
        "SPLT",
        "SPDS",
        "MOVE",
#if !QV_EDITION_TOOL
        "SCCA",
        "MOC2",
        "MOC3",
        "SLIC",
#endif
        "FORM"
    };
    for (const char *id : ids)
        if (header.is(id))
            return true;
    return header.is(projectForm::penChunkId()) || isElementChunk(header);
}

// Marks a split or move group whose stored grid names one axis for X and
// Y: its rebuild refuses it, and the load's warning says so by name. One
// inside another active group, or holding one, is refused for its place
// first, and told so by name.
void markSharedAxisRefusal(entityGroup *group)
{
    if (insideActiveGroup(group) || holdsActiveGroup(group, group->serial))
        return;
    if (group->type == ENTITY_TYPE_SPLIT_GROUP) {
        auto *split = static_cast<entitySplitGroup *>(group);
        split->refusalToldByReader = gridAxesClash(split->params.mode, split->params.axisX, split->params.axisY);
    } else if (group->type == ENTITY_TYPE_MOVE_GROUP) {
        auto *move = static_cast<entityMoveGroup *>(group);
        move->refusalToldByReader = gridAxesClash(move->params.mode, move->params.axisX, move->params.axisY);
    }
}

// The split and move groups below the group whose last rebuild refused
// what they hold (generated pieces and reference copies hold none of their
// own), counted. Those whose rebuild said nothing of it are listed, to be
// told by name: a grid with one axis for X and Y (the reader says it), a
// place inside another active group or around one (the rebuild would say
// it at every edit). The others showed their own box. The marks the
// reading set are cleared: later rebuilds report for themselves.
unsigned collectRefusedGroups(entityGroup *group, std::vector<vadoProject::namedRefusal> &byName)
{
    using reason = vadoProject::refusalReason;
    unsigned count = 0;
    if (!group)
        return 0;
    for (entityBase *child : group->children) {
        if (!child || !isGroupElement(child) || child->serial == group->serial ||
            child->type == ENTITY_TYPE_REFERENCE_GROUP)
            continue;
        bool refused = false, toldByReader = false;
        if (child->type == ENTITY_TYPE_SPLIT_GROUP) {
            auto *split = static_cast<entitySplitGroup *>(child);
            refused = split->buildRefused();
            toldByReader = split->refusalToldByReader;
            split->refusalToldByReader = false;
        } else if (child->type == ENTITY_TYPE_MOVE_GROUP) {
            auto *move = static_cast<entityMoveGroup *>(child);
            refused = move->lastResult() != RESULT_OK;
            toldByReader = move->refusalToldByReader;
            move->refusalToldByReader = false;
        }
        if (refused) {
            ++count;
            const bool split = child->type == ENTITY_TYPE_SPLIT_GROUP;
            if (insideActiveGroup(child))
                byName.push_back({reason::insideActiveGroup, split, child->name});
            else if (holdsActiveGroup(child, child->serial))
                byName.push_back({reason::holdsActiveGroup, split, child->name});
            else if (toldByReader)
                byName.push_back({reason::sharedGridAxis, split, child->name});
        }
        count += collectRefusedGroups(static_cast<entityGroup *>(child), byName);
    }
    return count;
}

// What the load's warning says of a group refused by name.
wxString refusalText(const vadoProject::namedRefusal &refusal, const wxString &fileName)
{
    using reason = vadoProject::refusalReason;
    wxString text;
    switch (refusal.reason) {
    case reason::sharedGridAxis:
        text = host().translate(refusal.split
                                    ? "In \"%s\" the split group \"%s\" is refused: its grid moves X and Y on the same "
                                      "axis, which would move the workpiece twice. It is kept as read, without pieces; "
                                      "choose another axis for X or Y on its page."
                                    : "In \"%s\" the move group \"%s\" is refused: its grid moves X and Y on the same "
                                      "axis, which would move the workpiece twice. It is kept as read, without "
                                      "repetitions; choose another axis for X or Y on its page.");
        break;
    case reason::insideActiveGroup:
        text = host().translate(refusal.split
                                    ? "In \"%s\" the split group \"%s\" is refused: it lies inside another split or "
                                      "move group, which would output its contents twice. It is kept as read, without "
                                      "pieces; ungroup the group around it to use it."
                                    : "In \"%s\" the move group \"%s\" is refused: it lies inside another split or "
                                      "move group, which would output its contents twice. It is kept as read, without "
                                      "repetitions; ungroup the group around it to use it.");
        break;
    case reason::holdsActiveGroup:
        text = host().translate(refusal.split
                                    ? "In \"%s\" the split group \"%s\" is refused: it holds another split or move "
                                      "group, whose contents it would output twice. It is kept as read, without "
                                      "pieces; ungroup the group inside it to use it."
                                    : "In \"%s\" the move group \"%s\" is refused: it holds another split or move "
                                      "group, whose contents it would output twice. It is kept as read, without "
                                      "repetitions; ungroup the group inside it to use it.");
        break;
    }
    return wxString::Format(text, fileName, refusal.name);
}

const groupKind *findGroupKind(const chunkHeader &header)
{
    for (const groupKind &kind : groupKinds)
        if (header.is(kind.chunkId))
            return &kind;
    return nullptr;
}

// ---- writing --------------------------------------------------------------

// The id as the warning names it: as it stands when it is text, else in
// hexadecimal (a length of 0 makes the record read as chunk headers).
std::string describeId(const chunkHeader &header)
{
    bool text = true;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(header.id[i]);
        text = text && c >= 0x20 && c < 0x7F;
    }
    if (text)
        return std::string(header.id, 4);
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%02X%02X%02X%02X", static_cast<unsigned char>(header.id[0]),
                  static_cast<unsigned char>(header.id[1]), static_cast<unsigned char>(header.id[2]),
                  static_cast<unsigned char>(header.id[3]));
    return hex;
}

// What a value brought into range belongs to, as the warning names it.
wxString describeRangeNote(const std::string &what)
{
    if (what == "element layer")
        return host().translate("element layer");
    if (what == "pen settings")
        return host().translate("pen settings");
    if (what == "project settings")
        return host().translate("project settings");
    return wxString::FromUTF8(what);
}

// The bytes dropped behind the records of one chunk id, as the warning
// names them.
wxString describeTail(const vadoProject::droppedTail &tail)
{
    const wxString bytes = tail.bytes == 1 ? host().translate("1 byte")
                                           : wxString::Format(host().translate("%s bytes"), groupedNumber(tail.bytes));
    const wxString id = wxString::FromUTF8(tail.id);
    if (tail.id == "PROJ")
        return wxString::Format(host().translate("%s behind the project settings (%s)"), bytes, id);
    if (tail.id == projectForm::penChunkId())
        return wxString::Format(host().translate("%s behind pen records (%s)"), bytes, id);
    if (tail.id == "SPLT" || tail.id == "SPDS" || tail.id == "MOVE" || tail.id == "SLIC")
        return wxString::Format(host().translate("%s behind group parameters (%s)"), bytes, id);
    return wxString::Format(host().translate("%s behind element records (%s)"), bytes, id);
}

// Ids the warning names at most; more are summed up as "...".
constexpr size_t SKIPPED_IDS_NAMED = 8;

void writeProject(chunkWriter &out, projectData *project, bool settingsOnly)
{
    out.putId("FORM");
    const uint64_t formLength = out.position();
    out.putU32(0);
    out.putId(projectForm::formType());

    const std::string title = projectForm::annotation(*project);
    uint64_t field = out.beginChunk("ANNO");
    out.write(title.data(), title.size());
    out.endChunk(field);

    field = out.beginChunk("VERS");
    out.putU32(FILE_VERSION);
    out.endChunk(field);

    uint8_t record[PROJECT_RECORD_SIZE];
    projectForm::encodeProjectRecord(*project, record);
    field = out.beginChunk("PROJ");
    out.write(record, sizeof(record));
    out.endChunk(field);

#if !QV_EDITION_TOOL
    writeStoredBlock(out, "SCCA", project->cardBlock);
    writeStoredBlock(out, "MOC2", project->motion1Block);
    writeStoredBlock(out, "MOC3", project->motion2Block);
#endif

    for (const penData *pen : project->pens) {
        uint8_t penRecord[sizeof(penData)];
        projectForm::encodePen(*pen, penRecord);
        field = out.beginChunk(projectForm::penChunkId());
        out.write(penRecord, sizeof(penRecord));
        out.endChunk(field);
    }

    if (!settingsOnly && project->rootGroup && !project->rootGroup->children.empty())
        vadoProject::writeEntities(project, &out);

    out.endChunk(formLength);
}

} // namespace

vadoProject::vadoProject() : dropped(0), depth(0), incomplete(false), cutShort(false), settingsOnly(false) {}

vadoProject::~vadoProject() = default;

const char *vadoProject::loadResultMessage(int result)
{
    switch (result) {
    case PROJECT_LOAD_NOT_IFF:
        return "No valid IFF file!";
    case PROJECT_LOAD_WRONG_FORM:
        return projectForm::wrongFormMessage();
    case PROJECT_LOAD_OPEN_FAILED:
        return "Could not open file!";
    case PROJECT_LOAD_NO_MEMORY:
        return "Out of memory!";
    default:
        return "Loading failed!";
    }
}

void vadoProject::write(chunkWriter &out, projectData *project, bool settingsOnly)
{
    if (project)
        writeProject(out, project, settingsOnly);
}

void vadoProject::writeEntities(projectData *project, chunkWriter *out)
{
    if (!project || !project->rootGroup || !out)
        return;
    for (entityBase *child : project->rootGroup->children)
        child->save(project, out, nullptr);
}

int vadoProject::save(const wxString &fileName, projectData *project, bool settingsOnly)
{
    if (!project)
        return RESULT_INVALID_DATA;
    wxLogNull quiet; // failures are reported below, once
    int result = RESULT_OK;
    wxString failedName = fileName;
    // Beside the target, replacing it only when all was written; a link is
    // written through, a write-protected file refused (see replaceFile).
    wxFileName target(fileName);
    target.MakeAbsolute();
    replaceFile replacement;
    const std::string path = stringToFileName(target.GetFullPath());
    if (path.empty() || replacement.open(path) != REPLACE_OK) {
        result = RESULT_CREATE_FAILED;
    } else {
        // The writer's file shares the replacement's descriptor and lets go
        // of it before the commit.
        wxFile file(replacement.descriptor());
        {
            chunkWriter out(&file);
            writeProject(out, project, settingsOnly);
            out.flush();
            if (out.failed()) {
                result = out.error();
                if (result == RESULT_INVALID_DATA && !out.failedName().empty())
                    failedName = out.failedName();
            }
        }
        file.Detach();
        if (result == RESULT_OK && replacement.commit() != REPLACE_OK)
            result = RESULT_WRITE_FAILED;
        if (result != RESULT_OK)
            replacement.abort();
    }
    if (result != RESULT_OK) {
        // A file that cannot be created is told in the program's own words;
        // a write cut short or data that does not fit has its result's text.
        if (result == RESULT_CREATE_FAILED)
            host().showErrorMessage(host().translate("Could not save file!"));
        else
            host().showError(result, failedName);
        return result;
    }
    if (!settingsOnly)
        project->projectSaved = true;
    return RESULT_OK;
}

int vadoProject::load(const wxString &fileName, projectData *project, bool merge)
{
    dropped = 0;
    warned = false;
    wxLogNull quiet;
    wxFile file;
    if (!project || !wxFileName::FileExists(fileName) || !file.Open(fileName, wxFile::read))
        return PROJECT_LOAD_OPEN_FAILED;
    int result;
    {
        chunkReader in(&file);
        result = load(in, project, merge);
    }
    file.Close();
    if (result != PROJECT_LOAD_OK)
        return result;
    // One warning says all that the reading left out or changed. A group
    // refused at its rebuild said why in a box that the document holds
    // while the file is read and shows with this warning; one whose
    // rebuild said nothing is named here. Neither is damage: the group is
    // kept as read, and a Save writes it so.
    wxString warning;
    const auto say = [&warning](const wxString &line) { warning += (warning.empty() ? "" : "\n") + line; };
    if (incomplete) {
        const wxString message =
            cutShort ? host().translate("\"%s\" ends before its stated length: the project was read incompletely.")
                     : host().translate("\"%s\" is damaged: the project was read incompletely.");
        say(wxString::Format(message, fileName));
    }
    // In a file found damaged, chunks skipped and bytes dropped are more of
    // the same: the damage is what the user needs to hear of.
    if (!skipped.empty() && !incomplete) {
        wxString ids;
        for (const std::string &id : skipped)
            ids += (ids.empty() ? "" : ", ") + wxString::FromUTF8(id);
        say(wxString::Format(host().translate("\"%s\" holds data that this program cannot read (%s): it was skipped, "
                                              "and saving the project will drop it."),
                             fileName, ids));
    }
    if (!tails.empty() && !incomplete) {
        wxString records;
        for (const droppedTail &tail : tails)
            records += (records.empty() ? "" : ", ") + describeTail(tail);
        say(wxString::Format(host().translate("\"%s\" holds bytes behind records that this program does not read "
                                              "(%s): they were dropped, and saving the project will not store them."),
                             fileName, records));
    }
    for (const namedRefusal &refusal : namedRefusals)
        say(refusalText(refusal, fileName));
    if (!outOfRange.empty()) {
        wxString names;
        for (const std::string &what : outOfRange)
            names += (names.empty() ? "" : ", ") + describeRangeNote(what);
        say(wxString::Format(host().translate("\"%s\" holds values outside their range (%s): they were brought "
                                              "into range, and saving the project will store them so."),
                             fileName, names));
    }
    if (dropped > 0) {
        say(dropped == 1
                ? wxString::Format(host().translate("1 element of \"%s\" could not be read and was left out."),
                                   fileName)
                : wxString::Format(host().translate("%u elements of \"%s\" could not be read and were left out."),
                                   dropped, fileName));
    }
    // What the reading left out or changed makes the project changed.
    const bool changed = !readWhole();
    // Copies that multiply through nested groups beyond what one pass may
    // visit: the file is kept whole, but the canvas draws part of it and a
    // job refuses it; the user learns why at once, in the same box as the
    // rest: one Open, one box.
    const uint64_t copies = settingsOnly ? 0 : walkNestedCopies(project->rootGroup);
    if (copies > WALK_MAX_COPIES_PER_PASS)
        say(wxString::Format(host().translate("\"%s\" asks for %s copies through its nested groups, more than the "
                                              "limit of %s: only part of them is drawn, and jobs and time estimates "
                                              "of them are refused."),
                             fileName, groupedNumber(copies), groupedNumber(WALK_MAX_COPIES_PER_PASS)));
    warned = !warning.empty();
    if (warned)
        host().showWarning(warning);
    if (changed)
        markProjectChanged(project);
    return result;
}

int vadoProject::load(chunkReader &in, projectData *project, bool merge)
{
    // The elements' large arrays are filled once, in order, from the file.
    const smallPageArrays pages;
    dropped = 0;
    refused = 0;
    namedRefusals.clear();
    tails.clear();
    warned = false;
    outOfRange.clear();
    depth = 0;
    incomplete = false;
    cutShort = false;
    skipped.clear();
    if (!project)
        return PROJECT_LOAD_OPEN_FAILED;
    char magic[4];
    if (!in.read(magic, 4) || std::memcmp(magic, "FORM", 4) != 0)
        return PROJECT_LOAD_NOT_IFF;
    // The container's length says where the file ends: a file cut short
    // (a copy interrupted, a disk that filled) is read as far as it goes and
    // said to be incomplete, rather than passing for a smaller project.
    uint32_t containerLength = 0;
    if (!in.readU32(containerLength) || containerLength > in.remaining())
        incomplete = cutShort = true;
    if (!in.read(magic, 4) || std::memcmp(magic, projectForm::formType(), 4) != 0)
        return PROJECT_LOAD_WRONG_FORM;

#if !QV_EDITION_TOOL
    uint8_t pathsBefore[3][DEVICE_PATH_FIELD_SIZE];
    std::memcpy(pathsBefore[0], project->scannerCardPath, DEVICE_PATH_FIELD_SIZE);
    std::memcpy(pathsBefore[1], project->motionController1Path, DEVICE_PATH_FIELD_SIZE);
    std::memcpy(pathsBefore[2], project->motionController2Path, DEVICE_PATH_FIELD_SIZE);
#endif

    // First the settings and the pens, then the elements: an element names
    // its pen by its index in the list, which must be the file's whole
    // list wherever the element's chunk stands, and its plug-in and group
    // see the file's settings.
    const uint64_t chunksStart = in.position();
    bool pensSeen = false, elementsSeen = false;
#if !QV_EDITION_TOOL
    // The device blocks read, as their ranks behind blocks.
    std::vector<int> blocksRead;
#endif
    // Chunks of which a file holds one: a second would replace the first.
    std::vector<std::string> singles;
    const auto once = [&](const chunkHeader &header) {
        const std::string id(header.id, 4);
        if (std::find(singles.begin(), singles.end(), id) != singles.end())
            in.noteDamage();
        else
            singles.push_back(id);
    };
    chunkHeader header;
    while (readChunkHeader(in, header)) {
        chunkScope scope(in, header.length);
        if (header.length == 0)
            continue;
        if (header.is("PROJ")) {
            once(header);
            // A shorter chunk sets its leading fields; the others keep
            // what they held (the defaults).
            uint8_t record[PROJECT_RECORD_SIZE];
            const size_t got = in.readLeading(record, sizeof(record));
            if (!projectForm::decodeProjectRecord(record, got, *project))
                in.noteOutOfRange("project settings");
            noteUnreadTail(header, in);
            continue;
        }
#if !QV_EDITION_TOOL
        if (header.is("SCCA") || header.is("MOC2") || header.is("MOC3")) {
            once(header);
            const int rank = rankBehindBlocks(reinterpret_cast<const uint8_t *>(header.id));
            readStoredBlock(in, blockOfRank(project, rank));
            blocksRead.push_back(rank);
            continue;
        }
#endif
        if (header.is(projectForm::penChunkId())) {
            // The file's pens replace the list, unless they are merged in.
            if (!merge && !pensSeen)
                discardPens(project);
            pensSeen = true;
            if (!readPenChunk(in, project, merge))
                return PROJECT_LOAD_NO_MEMORY;
            noteUnreadTail(header, in);
            continue;
        }
        // The annotation, the version and a name are not used, whatever
        // they hold, but their lengths are checked like any other: one that
        // takes in the chunks behind it (the settings, the pens) would leave
        // them unread.
        if (isSkippedByName(header)) {
            if (swallowsChunksBehind(in, isWrittenTopLevelId))
                in.noteDamage();
            continue;
        }
        // Elements come in the second pass; where only settings and pens are
        // wanted, not at all.
        if (isElementChunk(header)) {
            elementsSeen = true;
            continue;
        }
        skipChunk(header, in);
    }
#if !QV_EDITION_TOOL
    noteSwallowingBlocks(in, project, blocksRead);
#endif
    if (elementsSeen && !settingsOnly && in.moveTo(chunksStart)) {
        while (readChunkHeader(in, header)) {
            chunkScope scope(in, header.length);
            if (header.length > 0 && isElementChunk(header))
                readElementChunk(header, in, project, project->rootGroup);
        }
    }
    // A file that could not deliver what it holds was not read whole
    // either, nor one whose lengths or counts lie.
    if (in.ioFailed())
        incomplete = cutShort = true;
    if (in.damaged())
        incomplete = true;
    if (!settingsOnly)
        refused = collectRefusedGroups(project->rootGroup, namedRefusals);
    outOfRange = in.outOfRange();
    // Whatever was not read whole must not pass for the file.
    if (!readWhole())
        markProjectChanged(project);

#if !QV_EDITION_TOOL
    const bool pathsChanged =
        std::memcmp(pathsBefore[0], project->scannerCardPath, DEVICE_PATH_FIELD_SIZE) != 0 ||
        std::memcmp(pathsBefore[1], project->motionController1Path, DEVICE_PATH_FIELD_SIZE) != 0 ||
        std::memcmp(pathsBefore[2], project->motionController2Path, DEVICE_PATH_FIELD_SIZE) != 0;
    host().deviceSetupAfterLoad(project, pathsChanged);
#endif
    return PROJECT_LOAD_OK;
}

void vadoProject::drop(entityBase *element)
{
    delete element;
    ++dropped;
}

void vadoProject::noteSkipped(const chunkHeader &header)
{
    const std::string id = describeId(header);
    if (std::find(skipped.begin(), skipped.end(), id) != skipped.end())
        return;
    if (skipped.size() < SKIPPED_IDS_NAMED)
        skipped.push_back(id);
    else if (skipped.back() != "...")
        skipped.push_back("...");
}

void vadoProject::noteUnreadTail(const chunkHeader &header, const chunkReader &in)
{
    const uint64_t left = in.remaining();
    if (left == 0)
        return;
    // Only the ids of records come here: the list stays short.
    const std::string id = describeId(header);
    for (droppedTail &tail : tails)
        if (tail.id == id) {
            tail.bytes += left;
            return;
        }
    tails.push_back({id, left});
}

void vadoProject::skipChunk(const chunkHeader &header, chunkReader &in)
{
    // A chunk this program knows, where its place does not take it, was not
    // written there: its container's data is not what it says. Any other
    // id is a later version's, or a damaged one: skipped, and said.
    if (isKnownChunk(header))
        in.noteDamage();
    else
        noteSkipped(header);
}

// An element that fails is left out and counted, and that count is what
// the user is told: the damage its read met, and the values it brought
// into range, are not told again.
bool vadoProject::readRecord(entityBase *element, const chunkHeader &header, chunkReader &in, projectData *project,
                             entityBase *owner)
{
    const bool damagedBefore = in.damaged();
    const size_t rangeNotesBefore = in.outOfRange().size();
    bool ok = false;
    element->load(&in, &ok, project, owner);
    if (!ok && !damagedBefore)
        in.forgetDamage();
    if (!ok)
        in.keepRangeNotes(rangeNotesBefore);
    if (ok)
        noteUnreadTail(header, in);
    return ok;
}

bool vadoProject::readElementChunk(const chunkHeader &header, chunkReader &in, projectData *project, entityGroup *group)
{
    if (!group)
        return false;
    if (header.is("ENTY")) {
        readEntity(in, project, group);
        return true;
    }
    if (readImage(header, in, project, group) || readScannerBitmap(header, in, project, group))
        return true;
    if (isGroupChunk(header)) {
        readGroup(header, in, project, group);
        return true;
    }
    return false;
}

void vadoProject::readEntity(chunkReader &in, projectData *project, entityGroup *group)
{
    entityPrimary *primary = nullptr;
    chunkHeader header;
    while (readChunkHeader(in, header)) {
        chunkScope scope(in, header.length);
        if (header.length == 0)
            continue;
        if (header.is("ENTP")) {
            entityPrimary *element = makeElement<entityPrimary>(project, group);
            if (!element) {
                ++dropped;
                return;
            }
            const bool ok = readRecord(element, header, in, project, group);
            if (!ok) {
                // Its data input and attachments go with it.
                drop(element);
                return;
            }
            primary = element;
            continue;
        }
        // Skipped whatever it holds, as at the top level.
        if (isSkippedByName(header)) {
            if (swallowsChunksBehind(in, isWrittenInElementId))
                in.noteDamage();
            continue;
        }
        entityBase *member = nullptr;
        const bool isMember = header.is("ENTI") || header.is("ENTA") || header.is("ENTO");
        if (!isMember) {
            skipChunk(header, in);
            continue;
        }
        if (!primary) {
            ++dropped;
            return;
        }
        // One data input per element: a second would take the first's place.
        if (header.is("ENTI") && primary->input)
            in.noteDamage();
        if (header.is("ENTI"))
            member = makeElement<entityInput>(project, primary);
        else if (header.is("ENTA"))
            member = makeElement<entityAdditional>(project, primary);
        else
            member = makeElement<entityPostproc>(project, primary);
        if (!member) {
            ++dropped;
            continue;
        }
        const bool ok = readRecord(member, header, in, project, primary);
        // A member that cannot be read is left out alone; its element and
        // the other members stay.
        if (!ok)
            drop(member);
    }
}

bool vadoProject::readImage(const chunkHeader &header, chunkReader &in, projectData *project, entityGroup *group)
{
    if (!header.is("LTIM"))
        return false;
    entityImage *image = makeElement<entityImage>(project, group);
    if (image) {
        try {
            image->descriptor = new entityDescriptor(1);
        } catch (const std::bad_alloc &) {
            delete image;
            image = nullptr;
        }
    }
    if (!image) {
        ++dropped;
        return true;
    }
    // Its display image is made when something first needs it.
    image->prepareWhenRead();
    const bool ok = readRecord(image, header, in, project, group);
    if (!ok) {
        drop(image);
        return true;
    }
    image->makeTreeIcon();
    host().updateEntity(image, true);
    return true;
}

bool vadoProject::readScannerBitmap(const chunkHeader &header, chunkReader &in, projectData *project,
                                    entityGroup *group)
{
#if QV_EDITION_TOOL
    (void)header;
    (void)in;
    (void)project;
    (void)group;
    return false;
#else
    if (!header.is("SCBM"))
        return false;
    entityScannerBitmap *bitmap = makeElement<entityScannerBitmap>(project, group);
    if (bitmap) {
        try {
            bitmap->descriptor = new entityDescriptor(1);
            *bitmap->descriptor->name = host().translate("Scanner Bitmap");
        } catch (const std::bad_alloc &) {
            delete bitmap;
            bitmap = nullptr;
        }
    }
    if (!bitmap) {
        ++dropped;
        return true;
    }
    // Its prepared image is made when something first needs it: several
    // bitmaps of 2^25 dithered pixels each would otherwise cost tens of
    // seconds at every Open, drawn or not.
    bitmap->prepareWhenRead();
    const bool ok = readRecord(bitmap, header, in, project, group);
    if (!ok) {
        drop(bitmap);
        return true;
    }
    // Corrections the page would not give refuse the bitmap.
    if (!scannerBitmapAllowed(bitmap)) {
        // Read, and so already in the group.
        group->removeChild(bitmap, true);
        ++dropped;
        return true;
    }
    bitmap->makeTreeIcon();
    host().updateEntity(bitmap, true);
    return true;
#endif
}

void vadoProject::readGroup(const chunkHeader &header, chunkReader &in, projectData *project, entityGroup *parent)
{
    const groupKind *kind = findGroupKind(header);
    // depth: the group chunks open around this one, so the group lies one
    // deeper below the root group; one deeper than any pass goes is left
    // out.
    if (!kind || vado_beyond_walk_depth(depth + 1)) {
        ++dropped;
        return;
    }
    ++depth;
    struct depthGuard {
        int &value;
        ~depthGuard() { --value; }
    } guard{depth};

    entityGroup *group = nullptr;
    std::vector<std::string> paramsRead;
    chunkHeader sub;
    while (readChunkHeader(in, sub)) {
        chunkScope scope(in, sub.length);
        if (sub.length == 0)
            continue;
        // Skipped whatever it holds, as at the top level.
        if (isSkippedByName(sub)) {
            if (swallowsChunksBehind(in, isWrittenInGroupId))
                in.noteDamage();
            continue;
        }
        if (sub.is("DATA")) {
            if (group) {
                in.noteDamage(); // one record per group
                continue;
            }
            entityGroup *made = kind->make(project, parent);
            if (!made) {
                ++dropped;
                return;
            }
            const bool ok = readRecord(made, sub, in, project, parent);
            if (!ok) {
                drop(made);
                return;
            }
            parent->addChild(made, made->descriptor, true, false);
            group = made;
#if !QV_EDITION_TOOL
            if (group->type == ENTITY_TYPE_SLICE_GROUP)
                static_cast<entitySliceGroup *>(group)->holdLayers(true);
#endif
            continue;
        }
        if (sub.is("ENTA") || sub.is("ENTO")) {
            if (!group) {
                ++dropped;
                return;
            }
            entityBase *attachment = sub.is("ENTA")
                                         ? static_cast<entityBase *>(makeElement<entityAdditional>(project, group))
                                         : makeElement<entityPostproc>(project, group);
            if (!attachment) {
                ++dropped;
                continue;
            }
            const bool ok = readRecord(attachment, sub, in, project, group);
            // Only the attachment is lost, not its group.
            if (!ok)
                drop(attachment);
            continue;
        }
        if (isElementChunk(sub)) {
            // Members need their group's record first.
            if (!group) {
                ++dropped;
                return;
            }
            readElementChunk(sub, in, project, group);
            continue;
        }
        const int params = group && kind->readParams ? kind->readParams(group, sub, in) : 0;
        if (params < 0) {
            parent->removeChild(group, true);
            ++dropped;
            return;
        }
        if (params > 0) {
            // One chunk of each kind per group: a second has replaced what
            // the first set.
            const std::string id(sub.id, 4);
            if (std::find(paramsRead.begin(), paramsRead.end(), id) != paramsRead.end())
                in.noteDamage();
            else
                paramsRead.push_back(id);
            noteUnreadTail(sub, in);
            continue;
        }
        // Anything else is skipped.
        skipChunk(sub, in);
    }
    if (group) {
        markSharedAxisRefusal(group);
        // The box and point count take in everything read below the group.
        group->updateBoundingBox(nullptr);
        // A group inside another group is rebuilt when that one is: the
        // outer group's rebuild takes in every group below it, so rebuilding
        // at each level as well would cost the depth over again. Slice
        // groups rebuild nothing below them.
        const bool outerRebuilds = depth > 1 && parent->type != ENTITY_TYPE_SLICE_GROUP;
        if (!outerRebuilds)
            group->recalculate(kind->forceRecalculate);
#if !QV_EDITION_TOOL
        // The outermost group read: no group around it rebuilds it any more.
        if (depth == 1)
            holdSliceLayers(group, false);
#endif
    }
}

wxString vadoProject::userDefaultsPath()
{
    // Without an application object (tools, tests) the standard paths are
    // not available; the home directory is what they report on Unix.
    const wxString directory = wxTheApp ? wxStandardPaths::Get().GetUserConfigDir() : wxFileName::GetHomeDir();
    return directory + wxFILE_SEP_PATH + ".vizeveredad";
}

#if !QV_EDITION_TOOL
void vadoProject::readUserDefaults(projectData *project)
{
    // The defaults give every new and opened project its settings and pens;
    // elements that a copied project brought into the file stay there.
    vadoProject reader;
    reader.readSettingsOnly(true);
    reader.load(userDefaultsPath(), project, false);
}

void vadoProject::installUserDefaultsReader()
{
    setUserDefaultsReader(&vadoProject::readUserDefaults);
}
#else
void vadoProject::installUserDefaultsReader() {}
#endif
