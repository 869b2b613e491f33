#pragma once

// The device blocks the host builds for the scanner card, byte for byte.
// Every builder returns a complete, zero-filled block (libtova's block
// allocator, released with tova_util_release_bin_data; the execute block
// with the C allocator, released with std::free) or a result code:
// RESULT_NO_MEMORY when the block cannot be allocated, RESULT_INVALID_DATA
// when a value does not fit its field (a coordinate outside the 32-bit
// micrometre range or not a number, an image too large for one block, a
// pilot output that the port does not have). Nothing half-built is sent.
//
// Payload integers are big-endian; the header is libtova's (host order).
// Layouts: plugins/ioPluginInterface.h.

#include "model/byteOrder.h"
#include "plugins/ioPluginInterface.h"
#include "vado.h"

#include <cstdint>
#include <vector>

struct penData;

// A length in mm as whole micrometres, rounded half away from zero;
// false when it is not a number or does not fit a signed 32-bit integer.
bool toMicrometres(double millimetres, int32_t *micrometres);

// The pen fields a vector block carries: a VECTOR_POWER .. VECTOR_POLYGON_DELAY
// bit per field present, and the nine values in block order (power,
// frequency, jump speed, mark speed, laser-off delay, laser-on delay, jump
// delay, mark delay, in-polygon delay).
struct vectorPenFields {
    uint32_t present = 0;
    int32_t values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

// All nine fields of a pen.
vectorPenFields penFieldsOf(const penData &pen);

// One run of points for the card.
struct vectorRun {
    const geometryPoint *points = nullptr;
    uint32_t count = 0; // 0: a block with pen values only
    double dx = 0, dy = 0, dz = 0; // added to every point (mm)
    bool flatZ = false; // z = 0 for every point, offsets aside (the pilot road)
    uint32_t validBits = 0; // VECTOR_HAS_Z, VECTOR_LASER_ON
    int startByte = -1; // 1, 0, or -1: not written
    vectorPenFields pen; // fields to carry; none: present = 0
};

// The vector blocks (7/2) of a run. A run of up to 65,535 points is one
// block. A longer run is split, since a block counts its points in 16 bits:
// the first block carries the start byte and the pen values, every further
// block start byte 0 (the card goes on from where the block before ended,
// laser state unchanged) or, when the start byte is not written, none.
// 0 with the blocks appended, or an error with nothing appended.
int buildVectorBlocks(const vectorRun &run, std::vector<void *> &blocks);

// Writes the nine pen fields of a pen into a vector block and ORs their
// valid bits into its valid-bit word.
void fillPenFields(void *vectorBlock, const penData &pen);

// The 36-byte execute block (7/3), from the C allocator; null when out of
// memory. Release with std::free.
void *buildExecuteBlock();

// The laser-extras block (7/4) of a pen.
int buildLaserExtrasBlock(const penData &pen, void **block);

// Whether a port id is one of the six output ports, and its width in bits
// (8 or 16; 0 for an unknown port).
int outputPortWidth(uint32_t port);

// The output-port block (7/6) that sets (on) or clears one bit of one port.
// The bit goes on when `on` exclusive-or the invert option (bit 0 of
// invertWord) is true; then the port's value field carries it, otherwise
// the value is left 0. Ports 0x2000 and up also carry the bit as a mask.
// RESULT_INVALID_DATA for an unknown port or a bit outside the port's
// width (8 bits, 16 for the 16-bit ports).
int buildOutputPortBlock(uint32_t port, int bit, uint32_t invertWord, bool on, void **block);

// The bitmap-parameter block (7/9): upper-left corner (mm), the pen's spot
// size (0.1 um, the pixel pitch) and the bitmap's mode-and-flags word.
int buildBitmapParamsBlock(double left, double top, int32_t spotSize, uint32_t modeFlags, void **block);

// The 8-bit image block (2/0x11) of an RGB image (rows from the top, no
// gaps): one byte per pixel, the red byte. Width and height go into the
// header with 8 bits per pixel.
int buildImageBlock(const uint8_t *rgb, uint32_t width, uint32_t height, void **block);
