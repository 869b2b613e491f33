#pragma once

// The slice group (type 11, laser edition only), shown as "Sliced 3D Mesh":
// it holds a triangle mesh as its own geometry and one generated primary
// element per layer, the outline of the mesh at that height.
//
// The mesh lives in the group's own `points` (millimetres) under its
// `matrix`: every facet is a run of consecutive points, and bit 0
// (VADO_PT_JUMP) of a point's flags ends the run. A triangle is written as
// a closed run of four points: corners 1, 2, 3 and corner 1 again, the
// fourth flagged VADO_PT_JUMP. The readers fill exactly that list (and
// `pointCount`), set `params` and add the group to its parent; the import
// driver then calls recalculate(true), which slices the mesh.
//
// Children, in list order: the layers (primary elements without a plug-in;
// they carry the group's serial and their 1-based number in
// sequenceNumber), after each layer the direct slice copies placed into
// that slice, then anything else added to the group. A layer's attachments
// hold the attached slice copies of its slice. The copies of one placement
// share a sliceCopyId (1-255) and are kept in step and deleted together.
//
// A forced recalculation slices into new layers first and swaps them in
// only when that succeeded: a refused or failed slicing leaves the old
// layers and copies in place and is reported. It slices only when what it
// slices changed since the layers in place were made (the slicing
// settings, the mesh's points, the linear part of its matrix, the number
// of layers): every edit in the window recalculates the whole tree with
// force, and slicing again there would drop the copies placed into the
// slices at each unrelated edit.

#include "model/entityGroup.h"

#include <cstdint>
#include <vector>

class chunkReader;
class chunkWriter;
class vadoExternalIOLib;
class wxWindow;

// Bits of sliceParams::sliceFlags.
enum : uint32_t {
    SLICE_FROM_TOP = 0x1, // slicing starts at the top of the mesh
    SLICE_REAL_3D = 0x2 // layers keep their height as z (else z = 0)
};

// Bits of sliceParams::displayFlags.
enum : uint32_t { DISPLAY_SHOW_MESH = 0x1, DISPLAY_SHOW_ALL = 0x2 };

// Bits of sliceParams::rowEnables besides the five pen rows (bits 0-4).
enum : uint32_t { ROW_FIRST = 0x10000000, ROW_LAST = 0x20000000 };

constexpr int SLICE_PEN_ROWS = 5;
// More layers than this are refused (RESULT_NOT_FOUND, nothing changes).
// Each layer is an element with its tree item, made on the window thread
// behind a progress box that cannot be cancelled: through the window a
// layer costs about 7 us and 1.6 KB (release build, bench/slice_window),
// so a slicing at the limit takes some 7 s and 1.6 GB, and the tree shows
// the last of the items' texts some 20 s later, while the program is idle.
constexpr uint32_t SLICE_MAX_LAYERS = 1000000;
// What the slicing fields accept (µm): a distance from 0.001 to 100 mm and
// an offset up to 100 mm.
constexpr int32_t SLICE_DISTANCE_MIN = 1;
constexpr int32_t SLICE_DISTANCE_MAX = 100000;
constexpr uint32_t SLICE_OFFSET_MAX = 100000;

// The group's parameter block: 64 bytes, host order in memory, big-endian
// in the "SLIC" chunk. Lengths in micrometres, pens as indices into the
// project's pen list.
struct sliceParams {
    uint32_t sliceFlags;
    int32_t sliceDistance;
    uint32_t displayFlags;
    uint32_t reduceInterval;
    uint16_t firstContourPen;
    uint16_t firstHatchPen;
    uint16_t lastContourPen;
    uint16_t lastHatchPen;
    uint16_t rowContourPens[SLICE_PEN_ROWS];
    uint16_t rowHatchPens[SLICE_PEN_ROWS];
    uint32_t sliceOffset;
    uint32_t rowEnables;
    uint32_t layerCount;
    uint8_t maxSliceCopyId; // memory only; written as 0
    uint8_t reserved[7];
};
static_assert(sizeof(sliceParams) == 64, "sliceParams is 64 bytes");

// The block a new slice group starts with when its project has none of its
// own (the project record's sliceDefaults: the last block the page applied
// in this run).
extern const sliceParams builtinSliceDefaults;

class entitySliceGroup : public entityGroup {
public:
    entitySliceGroup(projectData *project, entityBase *parent);
    ~entitySliceGroup() override;

    // "ENSL": record with the mesh as DATA, "SLIC", every child, the
    // attachments. A group with neither children nor mesh writes nothing.
    wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId) override;
    // A slice group with the same mesh, matrix, parameters, layers and
    // copies; null on failure.
    entityBase *clone() override;
    // Layers (primary elements without a plug-in) take the group's serial
    // and the shared "Slice" description; plug-in elements are added as in
    // any group. The group's matrix (the mesh's) never changes here.
    int addChild(entityBase *child, entityDescriptor *childDescriptor, bool addToTree, bool select) override;
    void insertChild(int position, entityBase *child, entityDescriptor *childDescriptor, bool addToTree,
                     bool select) override;
    void removeChild(entityBase *child, bool destroy) override;
    void detachChild(entityBase *child, bool removeTreeItem) override;
    void removeAll(bool destroy) override;
    // With force and a mesh: slices anew (see above). Always applies the
    // display and pen settings.
    void recalculate(bool force) override;
    // With a mesh they turn or scale the mesh's matrix (the layers follow
    // at the next forced recalculation); without, as any group.
    void rotate(double a1, double a2, double a3) override;
    void scale(double sx, double sy, double sz) override;

    // Shows and hides the mesh and the layers and gives the layers and
    // their attachments the pens of the pen table.
    void applySliceSettings();
    // Cuts the mesh into new layers that replace the old children. 0, or
    // RESULT_NOT_FOUND when refused (no mesh, distance <= 0, offset beyond
    // the mesh, too many layers, coordinates not finite), RESULT_NO_MEMORY;
    // on failure the group is unchanged.
    int sliceMesh();

    bool hasMesh() const { return points != nullptr && pointCount > 0; }
    bool isLayer(const entityBase *child) const;
    // The layer with this 1-based number, or null.
    entityBase *layerAt(uint32_t number);
    // The layers in list order.
    std::vector<entityBase *> layers();

    // Whether distance and offset lie within what the slicing fields accept.
    static bool sliceParamsAllowed(const sliceParams &p);
    // Why slicing the mesh with these settings is refused, in the user's
    // words (the layers it would make against the most there may be, or an
    // offset beyond the mesh); empty when it may go ahead. Asked before
    // anything changes.
    wxString slicingRefusal(const sliceParams &p);
    // While held (a project being read), a forced recalculation keeps the
    // layers and only applies the settings: the stored layers are the
    // group's, whatever group around it is rebuilt meanwhile.
    // Released, the layers held count as the slicing of the settings read
    // with them.
    void holdLayers(bool hold);

    // "SLIC": 0, or RESULT_WRITE_FAILED.
    int writeSliceParams(projectData *project, chunkWriter *out);
    // Reads the 80-byte "SLIC" body (reader positioned behind id and
    // length); a shorter chunk is refused and the block stays as it was.
    uint64_t readSliceParams(chunkReader *in, bool *ok);

    // ---- slice copies ----
    // Places new elements of a primary plug-in into a range of slices asked
    // for with the range dialog; false when the user cancelled or no copy
    // id is free. A range whose start lies after its end places nothing.
    bool addElementToSlices(vadoExternalIOLib *library);
    // A direct copy goes after the layer of its slice and the copies already
    // there.
    void insertIntoSlice(int slice, entityBase *element, bool select);
    // Places a just-created additional-geometry or post-processing element
    // and clones of it into the attachments of a range of slices; selected
    // is the element it was created for. Cancelled, or an empty range (start
    // after end): it becomes an ordinary child of the group.
    void addAttachmentToSlices(entityBase *element, entityDescriptor *descriptor, entityBase *selected);
    // False when the slice has no layer (the element is then not placed).
    bool attachToSlice(int slice, entityBase *element);
    // Deletes the element and every element of the group with its copy id.
    void removeElementFromSlices(entityBase *element);
    // Hands the plug-in data of the changed element to every copy of its
    // placement, the changed one included, once each; a change made while
    // this runs is not passed on again.
    void syncElementCopies(entityBase *changed);
    // A copy id no element of the group carries (1-255), or 0 when all are
    // taken.
    uint8_t freeSliceCopyId();
    // Uses up the next free copy id without placing anything (an empty
    // range).
    void skipSliceCopyId();
    // Every element of the group with this copy id: direct children and
    // layer attachments.
    std::vector<entityBase *> copiesWithId(uint8_t id);

    sliceParams params;
    uint32_t currentSlice; // 1-based; shown when not all slices are shown
    // The result of the last slicing that a forced recalculation ran (0
    // before any).
    int lastSliceResult;
    bool layersHeld = false;

    // What a slicing cuts: the settings that shape the layers, the mesh, the
    // linear part of its matrix (a translation moves the layers with the
    // mesh), and the number of layers the group holds.
    struct slicingInput {
        bool known = false;
        uint32_t sliceFlags = 0;
        int32_t sliceDistance = 0;
        uint32_t sliceOffset = 0;
        uint32_t pointCount = 0;
        uint64_t meshHash = 0;
        double linear[13] = {};
        uint32_t layers = 0;
        bool operator==(const slicingInput &other) const;
        bool operator!=(const slicingInput &other) const { return !(*this == other); }
    };
    slicingInput currentSlicingInput();
    // The input of the layers in place (noted after each slicing, copied
    // with the group, taken from a file's stored layers), and the last
    // input whose slicing was refused, so that a refusal is told once.
    slicingInput slicedInput;
    slicingInput refusedInput;

    // The description every layer shares ("Slice").
    static entityDescriptor *layerDescriptor();

private:
    // Destroys every child before a re-slice, counting them on a progress
    // dialog; the mesh, its matrix and its bounds stay.
    void removeOldChildren();
    void insertAtEnd(entityBase *child);
    void raiseCopyCounter(const entityBase *element);
    bool syncing;
};

// The slice group that holds the element directly or through a layer's
// attachments (laser edition), else null.
entitySliceGroup *sliceGroupOf(entityBase *element);
