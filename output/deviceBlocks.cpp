/*
 * Turns pens, runs of points, port switches and images into the byte blocks for the card. Builders
 * with an out parameter share one pattern: check the input, allocate, write fields at offsets
 * counted from the block's start (header included), and hand the pointer over as the last step, so
 * a failing call leaves it untouched. Lengths in mm pass through toMicrometres, and signed values
 * through putI32. A long run goes from buildVectorBlocks to buildOneVectorBlock piece by piece,
 * and the pieces reach the caller's list together or not at all.
 */
#include "output/deviceBlocks.h"

#include "model/penData.h"
#include "model/resultCodes.h"
#include "tova.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

bool toMicrometres(double millimetres, int32_t *micrometres)
{
    // 0.0625 mm gives 62.5 and becomes 63; -0.0625 becomes -63.
    const double value = std::round(millimetres * 1000.0); // half away from zero
    // Tested before the cast, because converting an out-of-range double to int32_t is undefined.
    // The limits apply to the rounded value, so 2147483647.4 still fits.
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0)
        return false;
    *micrometres = static_cast<int32_t>(value);
    return true;
}

namespace {

uint8_t *bytesOf(void *block)
{
    return static_cast<uint8_t *>(block);
}

void putI32(uint8_t *at, int32_t value)
{
    // The cast wraps modulo 2^32, which keeps the two's complement bits: -2 is stored as
    // 0xFFFFFFFE.
    storeU32(at, static_cast<uint32_t>(value));
}

// Leaves the bytes of absent fields as they are and does not touch the valid-bit word; the caller
// must set the matching bits there.
void writePenFields(uint8_t *block, const vectorPenFields &pen)
{
    for (int field = 0; field < 9; ++field) {
        // Bit and slot advance together: field 3 (mark speed) is tested with VECTOR_POWER << 3 and
        // lands 12 bytes after VECTOR_OFFSET_PEN.
        const uint32_t bit = uint32_t(VECTOR_POWER) << field;
        if (pen.present & bit)
            putI32(block + VECTOR_OFFSET_PEN + 4 * field, pen.values[field]);
    }
}

// One block of the run: points [first, first + count).
int buildOneVectorBlock(const vectorRun &run, uint32_t first, uint32_t count, bool head, void **out)
{
    // A coordinate that does not fit releases the block: nothing
    // half-built leaves here.
    void *block =
        tova_util_alloc_bin_data(BLOCK_TYPE_DEVICE, BLOCK_VECTOR, 0, VECTOR_FIXED_PAYLOAD + 12 * size_t(count));
    if (!block)
        return RESULT_NO_MEMORY;
    uint8_t *b = bytesOf(block);
    // Other bits in validBits are dropped, so a caller cannot announce pen fields that were not
    // written.
    uint32_t valid = run.validBits & (VECTOR_HAS_Z | VECTOR_LASER_ON);
    if (run.startByte >= 0)
        b[VECTOR_OFFSET_START] = head ? static_cast<uint8_t>(run.startByte) : 0;
    // The cast loses nothing as long as the caller caps count at VECTOR_MAX_POINTS.
    storeU16(b + VECTOR_OFFSET_COUNT, static_cast<uint16_t>(count));
    if (head) {
        writePenFields(b, run.pen);
        valid |= run.pen.present & 0x1FF0u;
    }
    for (uint32_t k = 0; k < count; ++k) {
        const geometryPoint &p = run.points[first + k];
        int32_t x, y, z;
        // Flattening drops the point's own z but keeps the offset: z = 5 with dz = 2 gives 2000
        // micrometres.
        const double pz = run.flatZ ? 0.0 : p.z;
        if (!toMicrometres(p.x + run.dx, &x) || !toMicrometres(p.y + run.dy, &y) || !toMicrometres(pz + run.dz, &z)) {
            tova_util_release_bin_data(block);
            return RESULT_INVALID_DATA;
        }
        uint8_t *at = b + VECTOR_OFFSET_POINTS + 12 * size_t(k);
        putI32(at, x);
        putI32(at + 4, y);
        putI32(at + 8, z);
    }
    storeU32(b + VECTOR_OFFSET_VALID, valid);
    *out = block;
    return RESULT_OK;
}

} // namespace

vectorPenFields penFieldsOf(const penData &pen)
{
    vectorPenFields f;
    f.present = 0x1FF0u;
    f.values[0] = pen.power;
    f.values[1] = pen.frequency;
    f.values[2] = pen.jumpSpeed;
    f.values[3] = pen.markSpeed;
    f.values[4] = pen.laserOffDelay;
    f.values[5] = pen.laserOnDelay;
    f.values[6] = pen.jumpDelay;
    f.values[7] = pen.markDelay;
    f.values[8] = pen.inPolygonDelay;
    return f;
}

// The caller owns the appended blocks once this returns RESULT_OK; until then they belong to the
// local list and are released on failure.
int buildVectorBlocks(const vectorRun &run, std::vector<void *> &blocks)
{
    if (run.count > 0 && !run.points)
        return RESULT_INVALID_DATA;
    std::vector<void *> built;
    uint32_t first = 0;
    // The body runs once even for count 0, which yields the block with pen values only. 70,000
    // points give blocks of 65,535 and 4,465.
    do {
        const uint32_t n = std::min<uint32_t>(run.count - first, VECTOR_MAX_POINTS);
        void *block = nullptr;
        int result;
        try {
            // Room is made before the block exists, so the push_back below cannot throw and leak
            // it.
            built.reserve(built.size() + 1);
            result = buildOneVectorBlock(run, first, n, first == 0, &block);
        } catch (const std::bad_alloc &) {
            result = RESULT_NO_MEMORY;
        }
        if (result != RESULT_OK) {
            for (void *b : built)
                tova_util_release_bin_data(b);
            return result;
        }
        built.push_back(block);
        first += n;
    } while (first < run.count);
    try {
        // Appending at the end either succeeds or, when memory runs out, leaves the caller's
        // vector unchanged.
        blocks.insert(blocks.end(), built.begin(), built.end());
    } catch (const std::bad_alloc &) {
        for (void *b : built)
            tova_util_release_bin_data(b);
        return RESULT_NO_MEMORY;
    }
    return RESULT_OK;
}

void fillPenFields(void *vectorBlock, const penData &pen)
{
    uint8_t *b = bytesOf(vectorBlock);
    const vectorPenFields fields = penFieldsOf(pen);
    writePenFields(b, fields);
    // ORed in, so the z and laser bits already set in the block survive.
    storeU32(b + VECTOR_OFFSET_VALID, loadU32(b + VECTOR_OFFSET_VALID) | fields.present);
}

void *buildExecuteBlock()
{
    // calloc also clears the four payload bytes, which the header copy does not set.
    void *block = std::calloc(1, TOVA_BIN_HEADER_SIZE + 4);
    if (!block)
        return nullptr;
    tova_bin_header header;
    std::memset(&header, 0, sizeof header);
    header.one = 1;
    header.totalLength = TOVA_BIN_HEADER_SIZE + 4;
    header.type = BLOCK_TYPE_DEVICE;
    header.subtype = BLOCK_EXECUTE;
    std::memcpy(block, &header, sizeof header);
    return block;
}

int buildLaserExtrasBlock(const penData &pen, void **out)
{
    void *block = tova_util_alloc_bin_data(BLOCK_TYPE_DEVICE, BLOCK_LASER_EXTRAS, 0, 84);
    if (!block)
        return RESULT_NO_MEMORY;
    uint8_t *b = bytesOf(block);
    // Byte 32 is the first after the header. The fields written end at byte 80; the rest of the
    // 84-byte payload stays zero.
    storeU16(b + 32, 1);
    putI32(b + 36, pen.laserExtra1);
    putI32(b + 40, pen.laserExtra2);
    putI32(b + 44, pen.wobbleAmplitude);
    putI32(b + 48, pen.wobbleFrequency);
    putI32(b + 52, pen.pulseLength);
    putI32(b + 56, pen.firstPulse);
    putI32(b + 60, pen.halfPeriod);
    putI32(b + 64, pen.standbyPulseWidth);
    putI32(b + 68, pen.standbyFrequency);
    putI32(b + 72, pen.waveform);
    putI32(b + 76, pen.laserExtra3);
    *out = block;
    return RESULT_OK;
}

// The zero for an unknown port doubles as the validity test in buildOutputPortBlock.
int outputPortWidth(uint32_t port)
{
    switch (port) {
    case PORT_LASER1:
    case PORT_LASER2:
    case PORT_DIGITAL1_8:
    case PORT_DIGITAL2_8:
        return 8;
    case PORT_DIGITAL1_16:
    case PORT_DIGITAL2_16:
        return 16;
    default:
        return 0;
    }
}

int buildOutputPortBlock(uint32_t port, int bit, uint32_t invertWord, bool on, void **out)
{
    const int width = outputPortWidth(port);
    // The shift is taken only for a bit the port has.
    if (width == 0 || bit < 0 || bit >= width)
        return RESULT_INVALID_DATA;
    void *block = tova_util_alloc_bin_data(BLOCK_TYPE_DEVICE, BLOCK_OUTPUT_PORT, 0, 48);
    if (!block)
        return RESULT_NO_MEMORY;
    uint8_t *b = bytesOf(block);
    const uint32_t mask = 1u << bit;
    // With invertWord 1, switching off lights the bit; with invertWord 2, bit 0 is clear and
    // nothing is inverted.
    const bool lit = on != ((invertWord & 1) != 0);
    storeU32(b + 32, port);
    switch (port) {
    case PORT_LASER1:
        if (lit)
            b[36] = static_cast<uint8_t>(mask);
        break;
    case PORT_LASER2:
        if (lit)
            b[37] = static_cast<uint8_t>(mask);
        break;
    case PORT_DIGITAL1_8:
        if (lit)
            b[38] = static_cast<uint8_t>(mask);
        // The mask is written whether or not the bit is lit. Clearing bit 3 thus gives value 0
        // with mask 8, which names the bit meant.
        b[40] = static_cast<uint8_t>(mask);
        break;
    case PORT_DIGITAL2_8:
        if (lit)
            b[39] = static_cast<uint8_t>(mask);
        b[41] = static_cast<uint8_t>(mask);
        break;
    case PORT_DIGITAL1_16:
        if (lit)
            storeU16(b + 42, static_cast<uint16_t>(mask));
        storeU16(b + 46, static_cast<uint16_t>(mask));
        break;
    case PORT_DIGITAL2_16:
        if (lit)
            storeU16(b + 44, static_cast<uint16_t>(mask));
        storeU16(b + 48, static_cast<uint16_t>(mask));
        break;
    }
    *out = block;
    return RESULT_OK;
}

int buildBitmapParamsBlock(double left, double top, int32_t spotSize, uint32_t modeFlags, void **out)
{
    int32_t x, y;
    // Converted before allocating, so a bad corner leaves nothing to release.
    if (!toMicrometres(left, &x) || !toMicrometres(top, &y))
        return RESULT_INVALID_DATA;
    void *block = tova_util_alloc_bin_data(BLOCK_TYPE_DEVICE, BLOCK_BITMAP_PARAMS, 0, 28);
    if (!block)
        return RESULT_NO_MEMORY;
    uint8_t *b = bytesOf(block);
    putI32(b + 32, x);
    putI32(b + 36, y);
    // The same pitch goes into two adjacent fields, unscaled, unlike the corner.
    storeU32(b + 44, static_cast<uint32_t>(spotSize));
    storeU32(b + 48, static_cast<uint32_t>(spotSize));
    storeU32(b + 56, modeFlags);
    *out = block;
    return RESULT_OK;
}

int buildImageBlock(const uint8_t *rgb, uint32_t width, uint32_t height, void **out)
{
    // Multiplied in 64 bits: 70,000 x 70,000 is 4,900,000,000 and is refused, where 32 bits would
    // wrap to 605,032,704 and pass.
    const uint64_t pixels = uint64_t(width) * height;
    // An image without pixels is accepted, even with a null rgb. The limit leaves room for the
    // header within a 32-bit total length.
    if ((pixels > 0 && !rgb) || pixels > 0xFFFFFFFFull - TOVA_BIN_HEADER_SIZE)
        return RESULT_INVALID_DATA;
    void *block = tova_util_alloc_bin_data(BLOCK_TYPE_IMAGE, BLOCK_IMAGE_8BIT, 0, static_cast<size_t>(pixels));
    if (!block)
        return RESULT_NO_MEMORY;
    tova_bin_header *header = static_cast<tova_bin_header *>(block);
    const uint32_t bits = 8;
    std::memcpy(header->reserved + 6, &width, 4); // offset 16
    std::memcpy(header->reserved + 10, &height, 4); // offset 20
    std::memcpy(header->reserved + 14, &bits, 4); // offset 24
    uint8_t *pixel = tova_util_bin_payload(block);
    for (uint64_t i = 0; i < pixels; ++i)
        pixel[i] = rgb[3 * i];
    *out = block;
    return RESULT_OK;
}
