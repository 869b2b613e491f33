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
#else
typedef struct wxString wxString;
typedef struct wxBitmap wxBitmap;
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
    DESCRIPTOR_FLAG_NO_GEOMETRY = 0x01,   /* no geometry of its own: motion or control element */
    DESCRIPTOR_FLAG_NO_ADDITIONAL = 0x02, /* accepts no additional geometry */
    DESCRIPTOR_FLAG_NO_POSTPROC = 0x04,   /* accepts no post-processing tool */
    DESCRIPTOR_FLAG_NO_INPUT = 0x08,      /* accepts no data input */
    DESCRIPTOR_FLAG_LASER_ONLY = 0x10     /* the tool edition does not load the library */
};

enum {
    DESCRIPTOR_IF_TAKES_INPUT = 0x01,     /* can take a data-input member */
    DESCRIPTOR_IF_DEVICE_DATA = 0x04,     /* exchanges data blocks with the devices while marking */
    DESCRIPTOR_IF_CARD_STREAM = 0x08,     /* streams blocks to the card only */
    DESCRIPTOR_IF_SIDE_VIEWS = 0x10       /* its tool stays enabled in the front and right views */
};

typedef struct entityDescriptor {
    uint32_t version;        /* always 1 */
    wxString *name;          /* the kind's name; translated for labels and default element names */
    wxString *helpText;      /* short help of the toolbar tool */
    wxBitmap *toolbarImage;  /* image of the toolbar tool, or none */
    wxBitmap *treeIcon;      /* 15 x 15 element-tree icon, or none */
    uint32_t flags;          /* DESCRIPTOR_FLAG_... */
    uint32_t interfaceBits;  /* DESCRIPTOR_IF_... */
    uint32_t reserved;       /* 0 from the host */
    uint8_t owned;           /* 1: the element pointing to it deletes it with itself */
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
enum {
    MOTION_MASK_AXIS_A = 0x09,
    MOTION_MASK_AXIS_B = 0x12,
    MOTION_MASK_AXIS_C = 0x24
};

typedef struct motionParams {
    uint32_t reserved0;  /* 0 */
    uint32_t axisMask;   /* OR of MOTION_MASK_AXIS_... of the axes that move */
    uint32_t output;     /* 1 first motion controller, 2 second */
    int32_t position[3]; /* A, B, C */
    int32_t speed[3];    /* A, B, C */
    uint32_t reserved1;  /* 0 */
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
 * plug-ins and are copied unchanged. Some fields are known under two names;
 * both name the same bytes.
 */
enum {
    DEVICE_KIND_NONE = 0,
    DEVICE_KIND_SCANNER_CARD = 1,
    DEVICE_KIND_MOTION_CONTROLLER = 2
};

typedef struct deviceConfigInfo {
    uint8_t plugin00[4];
    union {
        uint32_t deviceKind;     /* DEVICE_KIND_...; 0 when the device cannot be used */
        uint32_t deviceType;
    };
    uint8_t plugin08[4];
    union {
        uint8_t dimensions;      /* card: 3 works in three dimensions; controller: bit i axis i offered */
        uint8_t features;
    };
    uint8_t callbackId;          /* copies for element plug-ins: 2 controller 1, 3 controller 2 */
    uint16_t reserved0E;         /* set to 0 by the host in the card's record and its copies */
    uint32_t outputPorts;        /* card: output ports the application may use, one bit (= port id) each */
    uint8_t plugin14[4];
    uint32_t portIds[4];         /* card: ports the card drives itself; 0 = free slot */
    uint32_t portMasks[4];       /* card: bits driven on the port of the same slot */
    uint32_t laserKind;          /* card: low four bits the laser kind 1, 2 or 3 */
    union {
        int32_t fieldOriginX;    /* card: mm, upper-left corner of the field */
        int32_t originX;
    };
    union {
        int32_t fieldOriginY;
        int32_t originY;
    };
    uint8_t plugin44[4];
    int32_t fieldSize;           /* card: mm, edge of the square field */
    uint8_t plugin4C[8];
    union {
        int32_t maxAxisSpeeds[3];  /* controller: mm/s per axis, where the bit of dimensions is set */
        int32_t axisResolution[3];
    };
    uint8_t plugin60[20];
    uint32_t forwardFlags;       /* controller: bit 0 its output 7 to the card, bit 1 the card's output 7 to it */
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

#endif
