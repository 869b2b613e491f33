/*
 * The records that cross the boundary between the host and its plug-ins.
 *
 * Host and plug-ins include this one header, so a record is defined once.
 * The records are plain C structs (standard layout); C++ code gets the few
 * member functions the host needs on top, which change nothing in the layout.
 * All values are in host byte order.
 */
#ifndef QV_PLUGIN_INTERFACE_H
#define QV_PLUGIN_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class wxString;
class wxBitmap;
class wxWindow;
struct geometryPoint;
struct geometryPair;
#else
typedef struct wxString wxString;
typedef struct wxBitmap wxBitmap;
typedef struct wxWindow wxWindow;
typedef struct geometryPoint geometryPoint; /* libvado's point and line pair (vado.h) */
typedef struct geometryPair geometryPair;
#endif

/* ---- element kind descriptor ------------------------------------------------
 *
 * Describes an element kind: the name and images of its toolbar tool and
 * element-tree entry and the flags that decide which tools apply to it.
 * An element plug-in fills the descriptor of its library once, when it is
 * loaded; built-in kinds make their own.
 *
 * Every field takes one 4-byte slot in a 32-bit build, which gives the
 * record its 36 bytes there: version 0, name 4, helpText 8, toolbarImage 12,
 * treeIcon 16, flags 20, interfaceBits 24, reserved 28, owned 32. In a 64-bit
 * build the four pointer slots widen to 8 bytes and the order stays.
 *
 * The two texts are wxString objects that the descriptor creates and owns;
 * a plug-in writes them through the pointers (`*descriptor->name = ...`).
 * The two images belong to whoever made them (a library or an element) and
 * are never deleted through the descriptor.
 */
enum {
    DESCRIPTOR_FLAG_NO_GEOMETRY = 0x01, /* no geometry of its own: motion or control element */
    DESCRIPTOR_FLAG_NO_ADDITIONAL = 0x02, /* accepts no additional geometry */
    DESCRIPTOR_FLAG_NO_POSTPROC = 0x04, /* accepts no post-processing tool */
    DESCRIPTOR_FLAG_NO_INPUT = 0x08, /* accepts no data input */
    DESCRIPTOR_FLAG_LASER_ONLY = 0x10 /* the tool edition does not load the library */
};

enum {
    DESCRIPTOR_IF_TAKES_INPUT = 0x01, /* can take a data-input member */
    DESCRIPTOR_IF_DEVICE_DATA = 0x04, /* exchanges data blocks with the devices while marking */
    DESCRIPTOR_IF_CARD_STREAM = 0x08, /* streams blocks to the card only */
    DESCRIPTOR_IF_SIDE_VIEWS = 0x10 /* its tool stays enabled in the front and right views */
};

typedef struct entityDescriptor {
    uint32_t version; /* always 1: the host refuses a library that writes another */
    wxString *name; /* the kind's name; translated for labels and default element names */
    wxString *helpText; /* short help of the toolbar tool */
    wxBitmap *toolbarImage; /* image of the toolbar tool, or none */
    wxBitmap *treeIcon; /* 15 x 15 element-tree icon, or none */
    uint32_t flags; /* DESCRIPTOR_FLAG_... */
    uint32_t interfaceBits; /* DESCRIPTOR_IF_... */
    uint32_t reserved; /* 0 from the host */
    uint8_t owned; /* 1: the element pointing to it deletes it with itself */
    uint8_t unused[3];

#ifdef __cplusplus
    /* Empty texts, no images, version 1, everything else 0. */
    entityDescriptor();
    explicit entityDescriptor(uint8_t owned);
    /* Releases the two texts only. */
    ~entityDescriptor();
    entityDescriptor(const entityDescriptor &) = delete;
    entityDescriptor &operator=(const entityDescriptor &) = delete;

    /* Version 1, no images, flags, interface bits and reserved word 0, the
     * owned flag as given. The texts are kept. */
    void reset(uint8_t owned);
    /* An owned copy with copies of both texts and the same images, flags,
     * interface bits and reserved word; null when memory is short. */
    entityDescriptor *clone() const;
#endif
} entityDescriptor;

#define QV_DESCRIPTOR_SLOT (sizeof(void *))
#ifdef __cplusplus
static_assert(offsetof(entityDescriptor, version) == 0, "descriptor layout");
static_assert(offsetof(entityDescriptor, name) == QV_DESCRIPTOR_SLOT, "descriptor layout");
static_assert(offsetof(entityDescriptor, helpText) == 2 * QV_DESCRIPTOR_SLOT, "descriptor layout");
static_assert(offsetof(entityDescriptor, toolbarImage) == 3 * QV_DESCRIPTOR_SLOT, "descriptor layout");
static_assert(offsetof(entityDescriptor, treeIcon) == 4 * QV_DESCRIPTOR_SLOT, "descriptor layout");
static_assert(offsetof(entityDescriptor, flags) == 5 * QV_DESCRIPTOR_SLOT, "descriptor layout");
static_assert(offsetof(entityDescriptor, interfaceBits) == 5 * QV_DESCRIPTOR_SLOT + 4, "descriptor layout");
static_assert(offsetof(entityDescriptor, reserved) == 5 * QV_DESCRIPTOR_SLOT + 8, "descriptor layout");
static_assert(offsetof(entityDescriptor, owned) == 5 * QV_DESCRIPTOR_SLOT + 12, "descriptor layout");
static_assert(sizeof(entityDescriptor) == 5 * QV_DESCRIPTOR_SLOT + 16, "descriptor layout");
static_assert(sizeof(void *) != 4 || sizeof(entityDescriptor) == 36, "36 bytes in a 32-bit build");
#endif

/* ---- motion parameters -------------------------------------------------------
 *
 * The 40-byte block that split and move groups hand to the motion plug-in
 * with vado_set_parameters (fromFile 0). Positions are relative moves in
 * micrometres (millidegrees for a rotary axis), speeds in micrometres per
 * second. Index 0, 1, 2 of the arrays are the axes A, B, C.
 */
enum { MOTION_MASK_AXIS_A = 0x09, MOTION_MASK_AXIS_B = 0x12, MOTION_MASK_AXIS_C = 0x24 };

typedef struct motionParams {
    uint32_t reserved0; /* 0 */
    uint32_t axisMask; /* OR of MOTION_MASK_AXIS_... of the axes that move */
    uint32_t output; /* 1 first motion controller, 2 second */
    int32_t position[3]; /* A, B, C */
    int32_t speed[3]; /* A, B, C */
    uint32_t reserved1; /* 0 */
} motionParams;

#ifdef __cplusplus
static_assert(offsetof(motionParams, axisMask) == 4, "motionParams layout");
static_assert(offsetof(motionParams, output) == 8, "motionParams layout");
static_assert(offsetof(motionParams, position) == 12, "motionParams layout");
static_assert(offsetof(motionParams, speed) == 24, "motionParams layout");
static_assert(offsetof(motionParams, reserved1) == 36, "motionParams layout");
static_assert(sizeof(motionParams) == 40, "motionParams is 40 bytes");
#endif

/* ---- device configuration record ---------------------------------------------
 *
 * The 120-byte record in which an IO plug-in describes its device
 * (tova_get_config_info_data). The project record keeps one for the scanner
 * card and one for each motion controller; element plug-ins receive copies
 * (vado_set_config_info). Bytes the host does not interpret belong to the
 * plug-ins and are copied unchanged. The IO plug-in interface that fills it
 * is plugins/ioPluginInterface.h.
 */
enum { DEVICE_KIND_NONE = 0, DEVICE_KIND_SCANNER_CARD = 1, DEVICE_KIND_MOTION_CONTROLLER = 2 };

typedef struct deviceConfigInfo {
    uint8_t plugin00[4];
    uint32_t deviceKind; /* DEVICE_KIND_...; 0 when the device cannot be used */
    uint8_t plugin08[4];
    uint8_t dimensions; /* card: 3 works in three dimensions; controller: bit i set,
                           axis i (A, B, C) is offered and has a speed maximum */
    uint8_t callbackId; /* copies for element plug-ins: 2 controller 1, 3 controller 2 */
    uint16_t reserved0E; /* set to 0 by the host in the card's record and its copies */
    uint32_t outputPorts; /* card: output ports the application may use, one bit (= port id) each */
    uint8_t plugin14[4];
    uint32_t portIds[4]; /* card: ports the card drives itself; 0 = free slot */
    uint32_t portMasks[4]; /* card: bits driven on the port of the same slot */
    uint32_t laserKind; /* card: low four bits the laser kind 1, 2 or 3 */
    int32_t fieldOriginX; /* card: mm, upper-left corner of the field */
    int32_t fieldOriginY;
    uint8_t plugin44[4];
    int32_t fieldSize; /* card: mm, edge of the square field */
    uint8_t plugin4C[8];
    int32_t maxAxisSpeeds[3]; /* controller: highest speed of axes A, B, C in mm/s, valid
                                 where the axis's bit of dimensions is set */
    uint8_t plugin60[20];
    uint32_t forwardFlags; /* controller: bit 0 its output 7 to the card, bit 1 the card's output 7 to it */
} deviceConfigInfo;

/* setProjectDefaults clears the card record up to and including fieldSize. */
#define DEVICE_CONFIG_RESET_BYTES 76

#ifdef __cplusplus
static_assert(offsetof(deviceConfigInfo, deviceKind) == 0x04, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, dimensions) == 0x0C, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, callbackId) == 0x0D, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, reserved0E) == 0x0E, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, outputPorts) == 0x10, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, portIds) == 0x18, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, portMasks) == 0x28, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, laserKind) == 0x38, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, fieldOriginX) == 0x3C, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, fieldOriginY) == 0x40, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, fieldSize) == 0x48, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, maxAxisSpeeds) == 0x54, "deviceConfigInfo layout");
static_assert(offsetof(deviceConfigInfo, forwardFlags) == 0x74, "deviceConfigInfo layout");
static_assert(sizeof(deviceConfigInfo) == 120, "deviceConfigInfo is 120 bytes");
static_assert(offsetof(deviceConfigInfo, fieldSize) + 4 == DEVICE_CONFIG_RESET_BYTES, "reset span");
#endif

/* ---- element plug-in entry points -----------------------------------------------
 *
 * An element plug-in is a shared library that exports these names with C
 * linkage. The host resolves them by name when it loads the library; a
 * library without one of the required entry points (get_ui_parameters,
 * create_instance, delete_instance, select, get_save_data, and one of
 * set_parameters / set_loaded_data) is rejected.
 *
 * Every element argument is the host's own element pointer, which the
 * plug-in uses as the key of its per-element state and otherwise treats as
 * an opaque handle: it reads and changes the element through the host calls
 * below (vadoHostCalls), which the host hands over with
 * vado_set_host_calls. (Plug-ins made before the host calls existed read and
 * write the element's points, pointCount, page and project fields directly;
 * those fields keep their places for them.)
 *
 * Order of calls over an element's life:
 *  - once per library at load: vado_set_host_calls (host calls) when the
 *    library exports it, then vado_get_ui_parameters (descriptor, capabilities);
 *  - creation, loading, copying, motion elements: vado_create_instance, then,
 *    only when that returned 0, vado_set_refresh_callback; a data-input
 *    element then gets vado_trigger_input (element, 0);
 *  - loaded or copied data: vado_select (element, capabilities, 0), then
 *    vado_set_parameters (element, length, data, 1) or vado_set_loaded_data;
 *  - motion elements: vado_set_parameters (element, 40, motionParams, 0);
 *  - before the host hands data or text or asks for a recalculation:
 *    vado_select (element, capabilities, 0); on selection and after every
 *    refresh: vado_select (element, capabilities, 1);
 *  - vado_delete_instance only for an element whose vado_create_instance
 *    returned 0.
 * The capability word is 1, or 3 while the 3D features are available; the
 * tool edition passes 0.
 *
 * Result codes: 0 success, 0x1001..0x100B errors, 0x100A cancelled by the
 * user (not reported), 0x1FFF not found / abandon (not reported).
 */
#ifdef __cplusplus
class entityBase;
class projectData;
#else
typedef struct entityBase entityBase;
typedef struct projectData projectData;
#endif

/* Element type codes, as element_type reports them. The group kinds are
 * 4, 8, 9, 10 and 11; the tool edition has no scanner bitmap (7) and no
 * slice group (11). */
#ifdef __cplusplus
enum : uint32_t {
#else
enum {
#endif
    ENTITY_TYPE_PLAIN = 0,
    ENTITY_TYPE_PRIMARY = 1,
    ENTITY_TYPE_ADDITIONAL = 2,
    ENTITY_TYPE_POSTPROC = 3,
    ENTITY_TYPE_GROUP = 4,
    ENTITY_TYPE_INPUT = 5,
    ENTITY_TYPE_IMAGE = 6,
    ENTITY_TYPE_SCANNER_BITMAP = 7,
    ENTITY_TYPE_SPLIT_GROUP = 8,
    ENTITY_TYPE_MOVE_GROUP = 9,
    ENTITY_TYPE_REFERENCE_GROUP = 10,
    ENTITY_TYPE_SLICE_GROUP = 11
};

/* ---- depth of the element tree ----------------------------------------------------
 *
 * How deep the passes over the element tree go, the host's and the
 * plug-ins' alike. An element's depth is the number of steps from it up to
 * the project's root group through element_parent (the root group's is 0;
 * a group's child is one deeper than the group; attachments and data
 * inputs are walked with their owner). An element deeper than
 * WALK_MAX_DEPTH is beyond the limit: the host neither draws nor marks it
 * (a job that meets one is refused), and a plug-in that walks the groups
 * below its element (a hatch filling the outlines in a group) leaves it out
 * too, so that nothing is marked for an outline that is not. The program
 * never builds such trees; a damaged file or a reference group that refers
 * to its own ancestor would, and every pass must end. */
enum { WALK_MAX_DEPTH = 256 };

/* Whether an element at that depth is beyond the limit: the one comparison
 * every pass makes. */
static inline int vado_beyond_walk_depth(int depth)
{
    return depth > WALK_MAX_DEPTH;
}

/* ---- host calls ------------------------------------------------------------------
 *
 * What a plug-in may ask of the host about an element, as a table of C
 * functions that the host hands to vado_set_host_calls once per load, before
 * vado_get_ui_parameters. The table lives as long as the host.
 *
 * Versions: `version` is VADO_HOST_CALLS_VERSION of the host that filled the
 * table and `size` the table's size in bytes. Later versions only append
 * calls, so a plug-in accepts any version from the one it was written for on
 * when `size` covers the calls it uses, and refuses the table otherwise
 * (vado_set_host_calls returns non-zero: the host then refuses the library
 * as incompatible).
 *
 * Every call accepts a null element and answers as for an element without
 * the asked-for data; counts and indexes are checked against the element,
 * and a buffer is never written past the capacity passed with it. Calls
 * that change an element return 0 on success, else a result code (0x1002
 * memory short, 0x1003 data refused, 0x1FFF no such element or entry).
 */
#define VADO_HOST_CALLS_VERSION 1u

/* At most this many points or line pairs are handed to an element in one call. */
#define VADO_HOST_MAX_POINTS (1u << 26)
#define VADO_HOST_MAX_PAIRS (1u << 20)

typedef struct vadoHostCalls {
    uint32_t version; /* VADO_HOST_CALLS_VERSION of the host */
    uint32_t size; /* sizeof (vadoHostCalls) of the host */

    /* The element's id (a running number; the id of the generating group for
     * the elements a group generates); 0 for none. */
    uint32_t (*element_id)(const entityBase *element);
    /* ENTITY_TYPE_...; ENTITY_TYPE_PLAIN for none. */
    uint32_t (*element_type)(const entityBase *element);
    /* The owning group, or for an attached or data-input element its owner. */
    entityBase *(*element_parent)(const entityBase *element);
    /* The project record the element belongs to, as the refresh callback
     * takes it. */
    projectData *(*element_project)(const entityBase *element);
    /* The parameter page the host gives the element (the library's panel). */
    wxWindow *(*element_page)(const entityBase *element);
    /* The children of a group in their order: the first min (count, capacity)
     * go into children (which may be null with capacity 0); the result is
     * the count, 0 for an element that is no group. */
    uint32_t (*element_children)(const entityBase *group, entityBase **children, uint32_t capacity);
    /* The element's transformed points (millimetres, after its matrix): the
     * first min (count, capacity) go into points; the result is the count, 0
     * when the element has none. */
    uint32_t (*element_transformed_points)(const entityBase *element, geometryPoint *points, uint32_t capacity);
    /* Replaces the transformed points of a post-processing tool's parent by
     * as many points as it has (reordered or moved, never more or fewer):
     * 0x1003 for another count or an element without transformed points. */
    int (*element_set_transformed_points)(entityBase *element, const geometryPoint *points, uint32_t count);
    /* Replaces the element's own points (element coordinates) by count
     * points (null and 0 for none). More than VADO_HOST_MAX_POINTS, or a
     * count without points, is refused (0x1003) and changes nothing; when
     * memory is short the element is left without points (0x1002). */
    int (*element_set_points)(entityBase *element, const geometryPoint *points, uint32_t count);
    /* One line pair of the element copied into pair: 0x1FFF when the
     * element has no pair with that index. */
    int (*element_pair)(const entityBase *element, uint32_t index, geometryPair *pair);
    /* Replaces the element's line pairs (the handles the canvas lets the
     * user drag) by count pairs (null and 0 for none), refused and
     * unchanged as for the points beyond VADO_HOST_MAX_PAIRS; when memory
     * is short the element is left without pairs (0x1002). */
    int (*element_set_pairs)(entityBase *element, const geometryPair *pairs, uint32_t count);
} vadoHostCalls;

/* Capability word bits. */
enum {
    HOST_CAPABILITY_BASE = 0x1, /* laser edition */
    HOST_CAPABILITY_3D = 0x2 /* the 3D features are available */
};

/* vado_select reasons. */
enum {
    SELECT_REASON_DATA = 0, /* right before data, text or a recalculation */
    SELECT_REASON_REFRESH = 1 /* selected, or refreshed after a change */
};

/* Bits of the vado_mouse_event mask. */
enum {
    MOUSE_MASK_MOVE = 0x01, /* movement without a button down */
    MOUSE_MASK_LEFT_DOWN = 0x02,
    MOUSE_MASK_LEFT_UP = 0x04,
    MOUSE_MASK_DRAG = 0x08, /* movement with a button down */
    MOUSE_MASK_RIGHT_DOWN = 0x10,
    MOUSE_MASK_RIGHT_UP = 0x20,
    MOUSE_MASK_FRONT_VIEW = 0x100,
    MOUSE_MASK_RIGHT_VIEW = 0x200
};

/* vado_mouse_event results besides error codes (bit 0x1000). */
enum { MOUSE_RESULT_CONTINUE = 0, MOUSE_RESULT_FINISHED = 1, MOUSE_RESULT_ABANDON = 0x1FFF };

/* Receivers of a device block delivered by vado_get_bin_value. */
enum { BIN_OUTPUT_CARD = 0x1000000, BIN_OUTPUT_MOTION1 = 0x4000000, BIN_OUTPUT_MOTION2 = 0x8000000 };

/* The host's refresh callback (elementChangedCallback): the plug-in calls it
 * with the element's project record and the element whenever the element's
 * data changed on its side. */
typedef void (*vado_refresh_callback)(projectData *project, entityBase *element);

typedef int (*vado_get_ui_parameters_fn)(entityDescriptor *descriptor, uint32_t capabilities);
typedef int (*vado_create_instance_fn)(entityBase *element);
typedef void (*vado_delete_instance_fn)(entityBase *element);
typedef uint32_t (*vado_mouse_event_fn)(entityBase *element, uint32_t mask, double x, double y, double z);
typedef void (*vado_select_fn)(entityBase *element, uint32_t capabilities, int reason);
/* The block stays valid until the host's next call for that element. */
typedef const void *(*vado_get_save_data_fn)(entityBase *element, uint32_t *length);
typedef int (*vado_set_parameters_fn)(entityBase *element, uint32_t length, const void *data, int fromFile);
typedef int (*vado_set_loaded_data_fn)(entityBase *element, uint32_t length, const void *data);
typedef void (*vado_recalculate_fn)(entityBase *element);
typedef void (*vado_set_refresh_callback_fn)(entityBase *element, vado_refresh_callback callback);
typedef void (*vado_trigger_input_fn)(entityBase *element, int step);
typedef void (*vado_get_char_output_fn)(entityBase *element, wxString *text);
typedef void (*vado_set_char_input_fn)(entityBase *element, wxString *text);
typedef void (*vado_set_tova_char_input_fn)(entityBase *element, wxString *text); /* resolved, never called */
/* 0 when a block (a libtova binary data block) was delivered in *block for
 * the receiver in *output (BIN_OUTPUT_...). */
typedef int (*vado_get_bin_value_fn)(entityBase *element, uint32_t *output, void **block);
typedef void (*vado_release_bin_data_fn)(entityBase *element, uint32_t output);
/* A copy of a device's record; the call concerns the library as a whole. */
typedef void (*vado_set_config_info_fn)(deviceConfigInfo *info);
typedef void (*vado_do_interaction_fn)(entityBase *element, int pairIndex);
typedef void (*vado_finish_interaction_fn)(entityBase *element, int pairIndex);
typedef int (*vado_continuous_stream_fn)(entityBase *element); /* non-zero: true */
/* Optional: 0 when the plug-in takes the host's calls, else it cannot work
 * with this host. */
typedef int (*vado_set_host_calls_fn)(const vadoHostCalls *calls);

#ifdef __cplusplus
extern "C" {
#endif
/* Prototypes for the plug-ins' own definitions; a plug-in defines the ones it
 * exports. */
int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities);
int vado_create_instance(entityBase *element);
void vado_delete_instance(entityBase *element);
uint32_t vado_mouse_event(entityBase *element, uint32_t mask, double x, double y, double z);
void vado_select(entityBase *element, uint32_t capabilities, int reason);
const void *vado_get_save_data(entityBase *element, uint32_t *length);
int vado_set_parameters(entityBase *element, uint32_t length, const void *data, int fromFile);
int vado_set_loaded_data(entityBase *element, uint32_t length, const void *data);
void vado_recalculate(entityBase *element);
void vado_set_refresh_callback(entityBase *element, vado_refresh_callback callback);
void vado_trigger_input(entityBase *element, int step);
void vado_get_char_output(entityBase *element, wxString *text);
void vado_set_char_input(entityBase *element, wxString *text);
int vado_get_bin_value(entityBase *element, uint32_t *output, void **block);
void vado_release_bin_data(entityBase *element, uint32_t output);
void vado_set_config_info(deviceConfigInfo *info);
void vado_do_interaction(entityBase *element, int pairIndex);
void vado_finish_interaction(entityBase *element, int pairIndex);
int vado_continuous_stream(entityBase *element);
int vado_set_host_calls(const vadoHostCalls *calls);
#ifdef __cplusplus
}
#endif

#endif
