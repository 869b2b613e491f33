// Axis drive: the motion plug-in. A motion element has no geometry of its
// own; the split and move groups hand it the wanted motion as a 40-byte
// motionParams block (vado_set_parameters with fromFile 0), and at output
// time it delivers that motion as a device block for the motion controller
// named in the block.
//
// The motion block (type 7, subtype 5, 72-byte payload, 104 bytes in all),
// integers big-endian:
//   32  u8      axis mask of the block (motionParams.axisMask, low six bits)
//   33  u8      flags: bit 0 set, the block moves at least one axis
//   34  u8      output: 1 first motion controller, 2 second
//   35  5 bytes 0
//   40  8 x i32 relative position of axes 0..7 (A, B, C, then 0): um, or
//               millidegrees for a rotary axis
//   72  8 x i32 speed of axes 0..7, um/s; where the controller reported a
//               speed maximum for the axis (vado_set_config_info) the speed
//               is limited to it
// It goes to BIN_OUTPUT_MOTION1 or BIN_OUTPUT_MOTION2.

#include "common/pluginSupport.h"
#include "tova.h"

#include <algorithm>
#include <cstring>

using namespace qvplugin;

namespace {

constexpr size_t MOTION_PAYLOAD = 72;

struct axisState {
    motionParams params{};
    void *block = nullptr; // delivered and not yet released
    std::vector<uint8_t> saved;
};

instanceTable<axisState> instances;

// What the motion controllers reported: speed maxima (mm/s) per axis.
struct controllerLimits {
    bool known = false;
    uint8_t axes = 0; // bit i: maxAxisSpeeds[i] is valid
    int32_t maxSpeed[3] = {0, 0, 0};
};
std::mutex limitsMutex;
controllerLimits limits[2];

void putBig(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

uint32_t getBig(const uint8_t *at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// The 40 bytes of a block, in the file's byte order (big-endian words).
void toFile(const motionParams &params, uint8_t out[40])
{
    uint32_t words[10];
    static_assert(sizeof words == sizeof(motionParams), "ten words");
    std::memcpy(words, &params, sizeof words);
    for (int i = 0; i < 10; ++i)
        putBig(out + 4 * i, words[i]);
}

motionParams fromFile(const uint8_t in[40])
{
    uint32_t words[10];
    for (int i = 0; i < 10; ++i)
        words[i] = getBig(in + 4 * i);
    motionParams params;
    std::memcpy(&params, words, sizeof params);
    return params;
}

bool plausible(const motionParams &params)
{
    return params.output == 1 || params.output == 2;
}

void releaseBlock(axisState &s)
{
    if (s.block)
        tova_util_release_bin_data(s.block);
    s.block = nullptr;
}

} // namespace

extern "C" {

int vado_get_ui_parameters(entityDescriptor *descriptor, uint32_t capabilities)
{
    logCall("get_ui_parameters(%u)", capabilities);
    fillDescriptor(descriptor, "Axis drive", "Moves the axes of a motion controller",
                   DESCRIPTOR_FLAG_NO_GEOMETRY | DESCRIPTOR_FLAG_NO_ADDITIONAL | DESCRIPTOR_FLAG_NO_POSTPROC |
                       DESCRIPTOR_FLAG_NO_INPUT,
                   DESCRIPTOR_IF_DEVICE_DATA, [](wxImage &image, int size) {
                       const double c = size / 2.0;
                       drawLine(image, size * 0.1, c, size * 0.9, c);
                       drawLine(image, size * 0.9, c, size * 0.7, c - size * 0.2);
                       drawLine(image, size * 0.9, c, size * 0.7, c + size * 0.2);
                       drawLine(image, size * 0.1, c, size * 0.3, c - size * 0.2);
                       drawLine(image, size * 0.1, c, size * 0.3, c + size * 0.2);
                   });
    return 0;
}

int vado_create_instance(entityBase *element)
{
    return createInstance(instances, element, [](axisState &s) { s.params.output = 1; });
}

void vado_delete_instance(entityBase *element)
{
    deleteInstance(instances, element, [](axisState &s) { releaseBlock(s); });
}

void vado_set_refresh_callback(entityBase *element, vado_refresh_callback callback)
{
    refreshCallbackCall(element, callback);
}

void vado_select(entityBase *element, uint32_t capabilities, int reason)
{
    selected(element, capabilities, reason);
}

const void *vado_get_save_data(entityBase *element, uint32_t *length)
{
    return saveData(instances, element, length, [](axisState &s) {
        std::vector<uint8_t> bytes(sizeof(motionParams));
        toFile(s.params, bytes.data());
        return bytes;
    });
}

int vado_set_parameters(entityBase *element, uint32_t length, const void *data, int fromFileFlag)
{
    logCall("set_parameters(%u,%u,%d)", idOf(element), length, fromFileFlag);
    if (fromFileFlag) {
        if (int failure = takeLoadFailure())
            return failure;
    }
    if (!data || length != sizeof(motionParams))
        return 0x1003;
    motionParams params;
    if (fromFileFlag)
        params = fromFile(static_cast<const uint8_t *>(data));
    else
        std::memcpy(&params, data, sizeof params);
    if (!plausible(params))
        return 0x1003;
    if (!instances.with(element, [&](axisState &s) { s.params = params; }))
        return 0x1FFF;
    return 0;
}

void vado_set_config_info(deviceConfigInfo *info)
{
    if (!info)
        return;
    logCall("set_config_info(%u,%u,%x:%x,%x:%x,%x:%x,%x:%x,%x)", info->deviceKind, info->callbackId, info->portIds[0],
            info->portMasks[0], info->portIds[1], info->portMasks[1], info->portIds[2], info->portMasks[2],
            info->portIds[3], info->portMasks[3], info->reserved0E);
    if (info->deviceKind != DEVICE_KIND_MOTION_CONTROLLER || (info->callbackId != 2 && info->callbackId != 3))
        return;
    std::lock_guard<std::mutex> lock(limitsMutex);
    controllerLimits &l = limits[info->callbackId - 2];
    l.known = true;
    l.axes = info->dimensions & 0x7;
    for (int i = 0; i < 3; ++i)
        l.maxSpeed[i] = info->maxAxisSpeeds[i];
}

int vado_get_bin_value(entityBase *element, uint32_t *output, void **block)
{
    logCall("get_bin_value(%u)", idOf(element));
    if (!output || !block)
        return 0x1003;
    *block = nullptr;
    motionParams params{};
    if (!instances.with(element, [&](axisState &s) { params = s.params; }))
        return 0x1FFF;
    const uint32_t mask = params.axisMask & 0x3F;
    if (!mask)
        return 0x1FFF; // nothing moves: no block

    controllerLimits limit;
    {
        std::lock_guard<std::mutex> lock(limitsMutex);
        limit = limits[params.output == 2 ? 1 : 0];
    }
    void *made = tova_util_alloc_bin_data(7, 5, 0, MOTION_PAYLOAD);
    if (!made)
        return 0x1002;
    uint8_t *bytes = static_cast<uint8_t *>(made);
    bytes[32] = static_cast<uint8_t>(mask);
    bytes[33] = 1;
    bytes[34] = static_cast<uint8_t>(params.output);
    for (int axis = 0; axis < 3; ++axis) {
        int64_t speed = params.speed[axis];
        if (limit.known && (limit.axes & (1u << axis)) && limit.maxSpeed[axis] > 0)
            speed = std::min<int64_t>(speed, int64_t(limit.maxSpeed[axis]) * 1000);
        putBig(bytes + 40 + 4 * axis, static_cast<uint32_t>(params.position[axis]));
        putBig(bytes + 72 + 4 * axis, static_cast<uint32_t>(static_cast<int32_t>(speed)));
    }
    bool kept = false;
    instances.with(element, [&](axisState &s) {
        releaseBlock(s); // a block the host never released
        s.block = made;
        kept = true;
    });
    if (!kept) {
        tova_util_release_bin_data(made);
        return 0x1FFF;
    }
    *output = params.output == 2 ? BIN_OUTPUT_MOTION2 : BIN_OUTPUT_MOTION1;
    *block = made;
    return 0;
}

void vado_release_bin_data(entityBase *element, uint32_t output)
{
    logCall("release_bin_data(%u,0x%x)", idOf(element), output);
    instances.with(element, [](axisState &s) { releaseBlock(s); });
}

int vado_continuous_stream(entityBase *element)
{
    logCall("continuous_stream(%u)", idOf(element));
    return 0;
}

} // extern "C"
