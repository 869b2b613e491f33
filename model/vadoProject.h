#pragma once

// The project file: an IFF-style container of big-endian chunks holding the
// annotation, the version, the project record, (laser edition) the devices'
// stored configuration blocks, one chunk per pen and the element tree.
// The laser edition writes ".zizer" files of form "QUOR" with laser pens
// ("LPEN") and reads the user default-configuration file (".vizeveredad", a
// project file with settings and pens only); the tool edition writes
// ".dare" files of form "DARE" with tool pens ("TPEN") and a larger record,
// and has no devices, scanner bitmaps, slice groups or default
// configuration. Each reader refuses the other edition's form. The
// edition's own chunks are encoded by its projectForm (model/projectForm.h).
//
// Callers make one on the stack, call load or save and destroy it. Saving
// goes through a temporary file beside the target that replaces the target
// only when every write and the close succeeded. Reading is bounded: every
// length is checked against what remains of its enclosing chunk, nesting is
// capped, and whatever a reader does not understand is skipped, and said to
// be. The settings and pens are read before the elements, wherever their
// chunks stand, so that every element finds the pen it names.

#include "model/walkLimits.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

class chunkReader;
class chunkWriter;
class entityBase;
class entityGroup;
class projectData;
struct chunkHeader;

// Results of vadoProject::load.
enum : int {
    PROJECT_LOAD_OK = 0, // read to its end (chunks may have been skipped)
    PROJECT_LOAD_NOT_IFF = 1, // the first four bytes are not "FORM"
    PROJECT_LOAD_WRONG_FORM = 2, // the form type is not the edition's ("QUOR" or "DARE")
    PROJECT_LOAD_OPEN_FAILED = 3, // the file cannot be opened for reading
    PROJECT_LOAD_NO_MEMORY = 4 // a pen record could not be allocated
};

class vadoProject {
public:
    vadoProject();
    virtual ~vadoProject();

    // Writes the project, or with settingsOnly its settings and pens only.
    // 0 on success; RESULT_CREATE_FAILED when the temporary file cannot be
    // made or the target is write-protected, RESULT_WRITE_FAILED when a
    // write, the sync, the close or the final rename fails, RESULT_INVALID_DATA when a value does not fit its field (a
    // matrix entry, a coordinate, a library path). A failure is reported
    // through showError and leaves the previous file untouched; a
    // successful full save marks the project saved.
    int save(const wxString &fileName, projectData *project, bool settingsOnly);

    // Reads the file into the project; PROJECT_LOAD_... With merge, the
    // file's pens are appended without their default and pilot flags
    // instead of replacing the pen list. Elements that could not be read
    // (no such plug-in, a refused instance, damaged data) are left out and
    // counted: when there were any, the user is told how many and the
    // project is marked changed, so that callers must not mark it saved
    // (droppedElements tells them). A file that ends before its container
    // says, or whose lengths and counts lie, is read as far as it goes and
    // reported the same way (readIncompletely); so are chunks skipped whole
    // (skippedChunks) and bytes dropped behind a record (droppedTails).
    // Groups refused at their rebuild are kept as read and leave the
    // project saved; those whose rebuild says nothing are named. One
    // warning says all of it.
    int load(const wxString &fileName, projectData *project, bool merge);
    // The same from a reader (a file or memory); reports nothing.
    int load(chunkReader &in, projectData *project, bool merge);
    // Writes the project as save does, into the writer (a file or memory);
    // reports nothing and leaves the project's saved mark alone.
    static void write(chunkWriter &out, projectData *project, bool settingsOnly);
    // With settingsOnly, loads read the settings, the stored configuration
    // blocks and the pens and skip every element chunk: what the default
    // configuration supplies.
    void readSettingsOnly(bool only) { settingsOnly = only; }
    // Elements left out by the last load.
    unsigned droppedElements() const { return dropped; }
    // True when the last load met the file's end before the end its
    // container states (or the file could not be read to it), or found a
    // length, count or chunk that the data does not bear out (a chunk past
    // its container, a record cut inside its chunk, a count beyond its
    // data, a known chunk out of place): what was read is kept, the project
    // is marked changed, and callers must not mark it saved. A file without
    // settings, pens or a group's parameter chunk is none of these: what it
    // lacks keeps what stood before the load (the defaults).
    bool readIncompletely() const { return incomplete; }
    // Active groups (split and move groups) whose rebuild after the last
    // load refused what was read: settings or contents it cannot build
    // from, or a place inside another active group. They are kept as read,
    // without pieces or steps, and a Save writes them as read: nothing of
    // the file is lost, so they leave the project saved. Each is told: by
    // the box its rebuild shows, or (where the rebuild says nothing) by
    // name in the load's warning.
    unsigned refusedGroups() const { return refused; }
    // The ids of the chunks that the last load skipped whole (ids this
    // program does not know: a later version's, or a damaged id), each
    // once, as the warning names them (printable ids as they are, others as
    // hexadecimal). Saving drops what was skipped: the project is marked
    // changed and callers must not mark it saved. The chunks skipped by
    // name (the annotation, the version, a name, at the top level and
    // inside elements and groups) are not among them.
    const std::vector<std::string> &skippedChunks() const { return skipped; }
    // Bytes behind a record that the last load read and dropped (a chunk
    // longer than its record, as a length that runs into the next chunk
    // also leaves it), per chunk id in the order met. The warning says
    // what was dropped behind which records; saving drops it too, so the
    // project is marked changed and callers must not mark it saved.
    struct droppedTail {
        std::string id;
        uint64_t bytes = 0;
    };
    const std::vector<droppedTail> &droppedTails() const { return tails; }
    // Why a refused group is told by name in the load's warning: its
    // rebuild says nothing of its own there (the reader's warning says it
    // for a grid with one axis for X and Y; a place inside or around
    // another active group would make every edit say it again).
    enum class refusalReason { sharedGridAxis, insideActiveGroup, holdsActiveGroup };
    struct namedRefusal {
        refusalReason reason;
        bool split; // else a move group
        wxString name;
    };
    // Those of the last load, in the element tree's order.
    const std::vector<namedRefusal> &refusalsByName() const { return namedRefusals; }
    // What the last load brought into its range (an element's layer
    // outside 0..9; in the tool edition a pen's or the settings' value
    // beyond what their dialogs allow, a text without its end), each
    // named once (untranslated), as the warning names them. The values
    // are kept so, and saving stores them so: the project is marked
    // changed and callers must not mark it saved.
    const std::vector<std::string> &valuesOutOfRange() const { return outOfRange; }
    // Nothing of the file was left out, skipped, cut, refused or changed:
    // the project is the file, and saving it over the file loses nothing.
    // (Groups refused at their rebuild are kept as read: see
    // refusedGroups.)
    bool readWhole() const
    {
        return dropped == 0 && !incomplete && skipped.empty() && tails.empty() && outOfRange.empty();
    }
    // The last load from a file showed its warning (what it left out or
    // changed, groups refused by name, copies past what one pass visits).
    bool warningShown() const { return warned; }
    // The message (untranslated) that a project load shows for a result
    // other than PROJECT_LOAD_OK, after the file name and ":\n".
    static const char *loadResultMessage(int result);

    // Element chunk readers: each reads one chunk's payload into the group,
    // within the reader's current limit. readImage and readScannerBitmap
    // answer whether the chunk was theirs.
    void readEntity(chunkReader &in, projectData *project, entityGroup *group);
    bool readImage(const chunkHeader &header, chunkReader &in, projectData *project, entityGroup *group);
    bool readScannerBitmap(const chunkHeader &header, chunkReader &in, projectData *project, entityGroup *group);
    void readGroup(const chunkHeader &header, chunkReader &in, projectData *project, entityGroup *parent);
    // Every child of the root group in list order, by its own save.
    static void writeEntities(projectData *project, chunkWriter *out);

#if !QV_EDITION_TOOL
    // Reads the user default-configuration file into the project with
    // merge off, ignoring the result; the reader that setProjectDefaults
    // calls.
    static void readUserDefaults(projectData *project);
#endif
    // The user default-configuration file: the user's configuration
    // directory, the path separator and ".vizeveredad". The tool edition
    // reads and writes no such file.
    static wxString userDefaultsPath();
    // Lets setProjectDefaults read the user default-configuration file
    // (laser edition; the tool edition has none and this does nothing).
    static void installUserDefaultsReader();

private:
    // Dispatches an element chunk (ENTY, LTIM, SCBM and the group chunks);
    // false when the id is none of them.
    bool readElementChunk(const chunkHeader &header, chunkReader &in, projectData *project, entityGroup *group);
    // Deletes an element that could not be read and counts it.
    void drop(entityBase *element);
    // Lets an element read its record from the chunk; false when it could
    // not (the caller drops it). What the record leaves unread of the
    // chunk is noted as skipped.
    bool readRecord(entityBase *element, const chunkHeader &header, chunkReader &in, projectData *project,
                    entityBase *owner);
    // A chunk that no reader took: an unknown id is noted as skipped, a
    // known one out of its place as damage.
    void skipChunk(const chunkHeader &header, chunkReader &in);
    // Notes the bytes its reader left unread of the chunk as dropped.
    void noteUnreadTail(const chunkHeader &header, const chunkReader &in);
    void noteSkipped(const chunkHeader &header);

    unsigned dropped;
    unsigned refused = 0;
    // The refused groups (of refused) told by name, in the tree's order.
    std::vector<namedRefusal> namedRefusals;
    std::vector<droppedTail> tails;
    bool warned = false;
    std::vector<std::string> outOfRange;
    int depth;
    bool incomplete;
    // The file ended before its container says (else its data lies).
    bool cutShort;
    bool settingsOnly;
    std::vector<std::string> skipped;
};
