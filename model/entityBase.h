#pragma once

// The base of every element of a project: the source geometry and its
// transformation matrix, the transformed geometry that output, export and
// the views read, the bounding box and marking statistics, pen, layer, name,
// reference-copy settings, state flags, the bound element plug-in and the
// element's kind descriptor.
//
// Element plug-ins receive an element's address as the key of their
// per-element state. Ours reach the element only through the host calls of
// the plug-in interface (vadoHostCalls); the fields that plug-ins written
// against the element's layout read and write directly (`points`,
// `pointCount`, `page`, `project`) keep their places for them.

#include "plugins/pluginInterface.h"
#include "vado.h"

#include <wx/filefn.h>
#include <wx/string.h>
#include <wx/treebase.h>

#include <cstddef>
#include <cstdint>
#include <new>

class chunkReader;
class chunkWriter;
class entityGroup;
class projectData;
class vadoExternalIOLib;
class wxWindow;
struct penData;

// The type codes (ENTITY_TYPE_...) are declared with the plug-in interface,
// whose host calls report them; the group kinds are 4, 8, 9, 10 and 11
// (isGroupElement).

// State bits of `flags`.
enum : uint32_t {
    ENTITY_FLAG_NOT_PROCESSED = 0x1, // "Process geometry" unchecked: output and export skip it
    ENTITY_FLAG_OUTPUT_BY_GROUP = 0x2, // output through the split or move group that contains it
    ENTITY_FLAG_NO_BOUNDS = 0x4, // left out of its group's box, own lines not drawn
    ENTITY_FLAG_HIDDEN_IN_TREE = 0x8 // not shown in the element tree
};

// Transformed coordinates are multiples of this (mm).
constexpr double GEOMETRY_RESOLUTION = 0.0001;

class entityBase {
public:
    // A plain element (type 0). Without a project, or with an empty pen
    // list, it has no pen; without a project it has no custom-dot settings
    // until setProject.
    entityBase(projectData *project, entityBase *parent);

    // Every element, of any kind, is placed so that ENTITY_STRUCTURE_BEGIN
    // starts a cache line (see the fields below).
    static void *operator new(size_t bytes);
    static void *operator new(size_t bytes, const std::nothrow_t &) noexcept;
    static void operator delete(void *element) noexcept;
    static void operator delete(void *element, const std::nothrow_t &) noexcept;
    // The start of the heap block the element was placed in.
    static const char *placementBlock(const entityBase *element)
    {
        const char *at = reinterpret_cast<const char *>(element);
        return at - static_cast<unsigned char>(at[-1]);
    }

    // Virtual operations, in slot order.

    // Removes the element's tree item first, then releases the matrix, the
    // transformed points, the points and the line pairs, deletes the
    // plug-in instance when one was created, and deletes the descriptor
    // when the element owns it.
    virtual ~entityBase();
    // Writes the element as one chunk of the project file with the given
    // id: record sub-header and 668-byte record, the plug-in block when the
    // element has a plug-in, the point block unless it is a group (the slice
    // group's mesh excepted). Returns the stream length afterwards, or
    // wxInvalidOffset when the writer failed; a matrix entry or coordinate
    // that does not fit its 32-bit field, or a library path too long for its
    // field, fails the writer with RESULT_INVALID_DATA and the element's
    // name instead of storing a wrong value.
    virtual wxFileOffset save(projectData *project, chunkWriter *out, const char *chunkId);
    // A new element of the same kind with copied settings, geometry, matrix,
    // pen, descriptor, attachments, data-input member, children and plug-in
    // state; null on failure. An active group's copy holds copies of its
    // own children only, not of the pieces it generated; a reference
    // group's copy refers to the same elements. Split, move and slice
    // groups copy themselves (their overrides); an element of a type this
    // does not know gives null.
    virtual entityBase *clone();
    // Reads what save wrote, from the record sub-header on, never past the
    // reader's limit (the end of the element's chunk); returns the bytes
    // read. The element, constructed with the project and its owner, binds
    // its plug-in (primary, additional, post-processing and data-input
    // kinds), hands it its data, reads its points and, only when all of that
    // succeeded, joins its place: primary elements, images and scanner
    // bitmaps are appended to parent, attachments go to their owner's
    // attachments group, a data-input member to its primary element; groups
    // are attached by the chunk reader. *ok tells whether the element was
    // read and attached; when it is false the element is attached nowhere
    // and the caller deletes it.
    virtual wxFileOffset load(chunkReader *in, bool *ok, projectData *project, entityBase *parent);
    // Called after the user dragged the line pair with that index.
    virtual void pairMoved(int pairIndex);
    // Images rebuild their display image here after a geometry update; the
    // other kinds have none. Returns a result code.
    virtual int updateDisplayImage();

    // Replaces the project (and with it the custom-dot settings).
    void setProject(projectData *newProject);

    // Binds the element to the element plug-in library of its kind with
    // exactly this path (a stored ".dll" / "\" path is mapped first), makes
    // the library's panel its page, creates its instance and registers the
    // refresh callback; RESULT_NOT_FOUND when no library has the path, the
    // plug-in's result when it refused the instance. Carried out by the
    // plug-in host (pluginServices::bindPlugin).
    int bindPlugin(const wxString &libraryPath);

    // With recompute: transformed points = matrix x points, rounded to
    // 0.0001 mm (an element without points, or a group other than the slice
    // group, stays as it is). Then the bounds and statistics, and the
    // geometry counts as valid. When the transformed points cannot be
    // allocated the element keeps its points and pointCount but has no
    // transformed points (null: drawn, marked and exported as nothing, an
    // image without its display image), and RESULT_NO_MEMORY is reported
    // and returned.
    int updateGeometry(bool recompute);
    // The same without reporting: it touches no window, so an element may
    // be updated on a worker thread.
    int updateGeometryUnreported(bool recompute);
    // Bounding box and marking statistics from the transformed points.
    void computeBounds();

    // Copies every child of source into destination (addChild without
    // descriptor and tree) and gives the copies parentForCopies as parent.
    // A child whose copy fails is left out.
    static void cloneChildren(entityGroup *destination, entityGroup *source, entityBase *parentForCopies);

    // Removes the element's item from the element tree (which deletes the
    // items below it too), then forgetTreeItems. Nothing happens while the
    // element has no item. Every destructor calls it before anything is
    // freed.
    void removeTreeItem();
    // Unsets treeItem of the element and of everything below it
    // (attachments, data-input member, children), whose items went with the
    // element's own. Whoever deletes an element's item without
    // removeTreeItem calls this.
    void forgetTreeItems();

    // What grouping, ungrouping, deleting and merging read of every element
    // (its plug-in, tree item, box, owner, kind, flags, point count, slice
    // copy and pen) stands together in 120 bytes from ENTITY_STRUCTURE_BEGIN,
    // and elements are placed so that these bytes start a cache line: an
    // operation on many elements asks memory for two lines of each, not for
    // all of them. Where an element stands (its owner and kind) and its
    // slice copy are in one of them, for the passes that read only that.
    // The fields that plug-ins address (points, pointCount, page, project)
    // keep their offsets.
    vado_matrix matrix; // transformation of points (matrixCells)
    geometryPoint *transformedPoints; // points x matrix, rounded; what output and views read
    vadoExternalIOLib *plugin; // the element plug-in library, none for built-in kinds
    wxTreeItemId treeItem; // the element's tree item; unset while it has none
    geometryPoint topLeft; // min x, max y, max z
    geometryPoint bottomRight; // max x, min y, min z
    geometryPoint *points; // source geometry (libvado array), element coordinates
    entityBase *parent; // owning group; for attachments and inputs their owner
    uint32_t type; // ENTITY_TYPE_...; fixed by the constructor
    uint32_t flags; // ENTITY_FLAG_... (a record field too)
    uint32_t pointCount; // entries of points, and of transformedPoints when that is not null
    uint8_t geometryValid; // 0: transformed geometry must be recomputed
    uint8_t sliceCopyId; // shared by the copies of one element in all slices (a record field too)
    penData *pen; // an entry of the project's pen list, or none
    wxWindow *page; // parameter page shown when the element is selected
    vado_dot_settings *dotSettings; // the project's custom-dot settings
    uint32_t serial; // from a program-wide counter starting at 1
    uint32_t pairCount;
    projectData *project;
    geometryPair *pairs; // line pairs the canvas lets the user drag

    // Record fields: the persistent settings stored with the element.
    uint32_t copiesX, copiesY, copiesZ; // reference copies per axis
    int32_t copyDistanceX, copyDistanceY, copyDistanceZ; // 0.0001 mm
    int16_t layer; // 0..9
    uint32_t sequenceNumber; // slice index of slice copies, number of imported layers
    // sliceCopyId and flags, record fields too, stand with what the
    // structure operations read.

    uint8_t pluginInstanceCreated; // the library created an instance for this element
    entityDescriptor *descriptor; // the library's, an owned one, or a shared one

    double markLength; // mm
    double jumpLength; // mm
    double jumpToMarkDelaySum; // us: Laser Off delays at jump-to-mark transitions
    double markToJumpDelaySum; // us: Laser On delays at mark-to-jump transitions
    double cornerDelaySum; // us: In-Polygon delays between marked moves

    uint8_t treeSelected; // select the item when the tree re-adds it
    uint8_t treeExpanded; // expand the item when the tree adds it
    wxString name;
    geometryPoint centre; // centre of the bounding box

    // The smallest and largest view coordinates (view mm) of what the 3D
    // view drew for the element the last time it drew it; only the 3D view
    // writes and reads them. Empty: minima 1e9, maxima -1e9.
    double projectedMinX = 1e9;
    double projectedMinY = 1e9;
    double projectedMaxX = -1e9;
    double projectedMaxY = -1e9;

    // The numbers of matrix, which points here: kept in the element, they
    // cost no heap block of their own to make and to free.
    double matrixCells[16];

    entityBase(const entityBase &) = delete;
    entityBase &operator=(const entityBase &) = delete;

protected:
    // The record fields of the source, as one block.
    void copyRecordFields(const entityBase &source);

    // The body of the element chunk (record, plug-in block, point block),
    // for save and for the kinds that append blocks of their own.
    void saveElementBody(projectData *project, chunkWriter *out);
    // Reads the body that saveElementBody wrote, binds the plug-in and hands
    // it its data, reads the points and updates the geometry; attaches
    // nothing. False when the element could not be read completely or its
    // plug-in could not be bound.
    bool loadElementBody(chunkReader *in, projectData *project);
    // What a kind stores after the element body (an image's picture), read
    // by load before the element joins its place; false when it cannot be
    // read. The base kinds store nothing more.
    virtual bool loadKindBlocks(chunkReader *in);
    // Joins the place described at load; false when the element has none
    // (an attachment without a library of its kind, for instance).
    bool attachLoaded(entityBase *owner);
};

// Plug-ins built against the element's layout find these fields here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(entityBase, points) == 104, "element layout seen by plug-ins");
static_assert(offsetof(entityBase, pointCount) == 128, "element layout seen by plug-ins");
static_assert(offsetof(entityBase, page) == 144, "element layout seen by plug-ins");
static_assert(offsetof(entityBase, project) == 168, "element layout seen by plug-ins");
// What moving an element between groups reads stands from BEGIN to END (see
// the start of the class); elements are placed so that BEGIN starts a cache
// line, and a pass that moves many elements asks memory for these two lines
// and no more.
constexpr size_t ENTITY_STRUCTURE_BEGIN = 24;
constexpr size_t ENTITY_STRUCTURE_END = 144;
constexpr size_t ENTITY_CACHE_LINE = 64;
// How much larger than the element its heap block is: blocks start on
// 16-byte steps, and the structure fields lie 8 bytes past one, so an
// element starts 8 to 56 bytes into its block.
constexpr size_t ENTITY_PLACEMENT_SLACK = ENTITY_CACHE_LINE - 8;
static_assert(ENTITY_STRUCTURE_END - ENTITY_STRUCTURE_BEGIN <= 2 * ENTITY_CACHE_LINE, "two lines");
#define QV_ENTITY_READ_BY_STRUCTURE(field)                                                                             \
    (offsetof(entityBase, field) >= ENTITY_STRUCTURE_BEGIN &&                                                          \
     offsetof(entityBase, field) + sizeof(entityBase::field) <= ENTITY_STRUCTURE_END)
static_assert(QV_ENTITY_READ_BY_STRUCTURE(plugin) && QV_ENTITY_READ_BY_STRUCTURE(treeItem) &&
                  QV_ENTITY_READ_BY_STRUCTURE(topLeft) && QV_ENTITY_READ_BY_STRUCTURE(bottomRight) &&
                  QV_ENTITY_READ_BY_STRUCTURE(parent) && QV_ENTITY_READ_BY_STRUCTURE(type) &&
                  QV_ENTITY_READ_BY_STRUCTURE(flags) && QV_ENTITY_READ_BY_STRUCTURE(pointCount) &&
                  QV_ENTITY_READ_BY_STRUCTURE(sliceCopyId) && QV_ENTITY_READ_BY_STRUCTURE(pen),
              "what the structure operations read stands together");
#undef QV_ENTITY_READ_BY_STRUCTURE
static_assert((offsetof(entityBase, parent) - ENTITY_STRUCTURE_BEGIN) / ENTITY_CACHE_LINE ==
                      (offsetof(entityBase, type) + sizeof(uint32_t) - 1 - ENTITY_STRUCTURE_BEGIN) /
                          ENTITY_CACHE_LINE &&
                  (offsetof(entityBase, parent) - ENTITY_STRUCTURE_BEGIN) / ENTITY_CACHE_LINE ==
                      (offsetof(entityBase, sliceCopyId) - ENTITY_STRUCTURE_BEGIN) / ENTITY_CACHE_LINE,
              "where an element stands, and its slice copy, are read from one line");
#pragma GCC diagnostic pop
