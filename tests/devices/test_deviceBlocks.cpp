// The device blocks byte for byte: every builder against hand-written
// golden bytes (header in host order, payload big-endian, everything not
// named zero), the rounding of coordinates, and the values that a block
// cannot carry.

#include "devicesTestSupport.h"

#include "model/resultCodes.h"
#include "output/deviceBlocks.h"
#include "tova.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds expected blocks from readable hex, runs the block builders on small hand-made inputs and
// compares the two as hex text. expected() lays out header and payload, bytesOf() copies a built
// block by the length in its own header, and hexOf() makes both sides printable. Built blocks
// belong to the test, which has to release them after the comparison. The remaining cases check
// limits: coordinates, points per block, image size and port bits that must be refused.
std::vector<uint8_t> fromHex(const std::string &hex)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    // Blanks are already gone, so grouping in the golden strings is free. Two digits make one
    // byte, and an odd digit at the end is ignored.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// A block of `total` bytes: libtova's header (host order) for type and
// subtype, the given bytes at their offsets, zeros everywhere else.
std::vector<uint8_t> expected(uint8_t type, uint8_t subtype, uint32_t total, const std::map<int, std::string> &bytesAt)
{
    std::vector<uint8_t> out(total, 0);
    // The header words are copied with memcpy and so keep the host's byte order, unlike the
    // payload strings: 1 at offset 0, the total length at 4, then type and subtype as single bytes
    // at 8 and 9.
    const uint32_t one = 1;
    std::memcpy(&out[0], &one, 4);
    std::memcpy(&out[4], &total, 4);
    out[8] = type;
    out[9] = subtype;
    for (const auto &entry : bytesAt) {
        // The copy below uses at(), so a golden entry that runs past the block's end throws
        // instead of writing outside the vector.
        const std::vector<uint8_t> bytes = fromHex(entry.second);
        for (size_t i = 0; i < bytes.size(); ++i)
            out.at(entry.first + i) = bytes[i];
    }
    return out;
}

// Takes the length from offset 4 of the block itself, so a wrong total shows up as a difference in
// size. The block must really hold that many bytes.
std::vector<uint8_t> bytesOf(const void *block)
{
    uint32_t total;
    std::memcpy(&total, static_cast<const uint8_t *>(block) + 4, 4);
    const uint8_t *b = static_cast<const uint8_t *>(block);
    return std::vector<uint8_t>(b, b + total);
}

// Puts a gap after four bytes and a line break after 32, so that a failed comparison points to the
// differing offset.
std::string hexOf(const std::vector<uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i && i % 4 == 0)
            out += (i % 32 == 0) ? '\n' : ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

geometryPoint point(double x, double y, double z, uint8_t flags = 0)
{
    geometryPoint p;
    std::memset(&p, 0, sizeof p);
    p.x = x;
    p.y = y;
    p.z = z;
    p.flags = flags;
    return p;
}

// Releases the blocks in its destructor, so they are given back even when an ASSERT leaves the
// test early.
struct released {
    std::vector<void *> blocks;
    ~released()
    {
        for (void *b : blocks)
            tova_util_release_bin_data(b);
    }
};

// Nine big-endian words, for offsets 40 to 75. The in-polygon delay comes last, after jump delay
// 140 (8c) and mark delay 150 (96), although testPen() sets it before them.
const char *const testPenFields = // power .. in-polygon delay, in block order
    "0000c350 00004e20 001e8480 0007a120 0000006e 00000078 0000008c 00000096 00000082";

} // namespace

// Points start at offset 88 with 12 bytes each, and a block is 100 + 12 * count bytes long: 136
// for three points, 100 for none. In the word at 32, 0x4 marks z, 0x8 the laser, and pen value i
// has bit 0x10 << i, so all nine give 0x1ff0.
TEST(deviceBlocks, vectorBlocksMatchTheirGoldenBytes)
{
    const penData pen = testPen();
    const geometryPoint three[] = {point(1, 2, 3), point(-1.0625, 1.0625, 0), point(1.0624, -0.0005, 0.0005)};
    struct row {
        const char *what;
        vectorRun run;
        std::vector<uint8_t> golden;
    };
    std::vector<row> rows;
    {
        vectorRun run;
        run.points = three;
        run.count = 3;
        run.validBits = VECTOR_HAS_Z | VECTOR_LASER_ON;
        run.startByte = 1;
        run.pen = penFieldsOf(pen);
        rows.push_back({"marked run of three points with its pen", run,
                        expected(7, 2, 136,
                                 {{32, "00001ffc 01 00 0003"},
                                  {40, testPenFields},
                                  {88, "000003e8 000007d0 00000bb8"},
                                  {100, "fffffbd9 00000427 00000000"},
                                  {112, "00000426 ffffffff 00000001"}})});
    }
    {
        vectorRun run;
        run.pen = penFieldsOf(pen);
        rows.push_back({"pen values only", run, expected(7, 2, 100, {{32, "00001ff0"}, {40, testPenFields}})});
    }
    {
        vectorRun run;
        run.points = &three[1];
        run.count = 1;
        run.validBits = VECTOR_LASER_ON;
        run.startByte = 0;
        run.dx = 10;
        run.dy = -0.5;
        run.dz = 2;
        // The offset is added before rounding: -1.0625 + 10 is 8.9375 mm, which rounds to 8938
        // (22ea). Rounding first would give 8937. z is written as 2000 although its valid bit is
        // not set.
        rows.push_back({"closing point with a copy offset", run,
                        expected(7, 2, 112, {{32, "00000008 00 00 0001"}, {88, "000022ea 00000233 000007d0"}})});
    }
    {
        // The pilot road: no start byte, z flattened, the pilot pen's pace
        // in the jump fields, no laser.
        vectorRun run;
        run.points = three;
        run.count = 2;
        run.flatZ = true;
        run.validBits = VECTOR_HAS_Z;
        // Only values marked as present are sent. Indices 2, 6 and 8 go to offsets 48, 64 and 72
        // and set bits 0x40, 0x400 and 0x1000, which with the z bit give 0x1444.
        run.pen.present = VECTOR_JUMP_SPEED | VECTOR_JUMP_DELAY | VECTOR_POLYGON_DELAY;
        run.pen.values[2] = 500000;
        run.pen.values[6] = 150;
        run.pen.values[8] = 130;
        rows.push_back({"pilot outline run", run,
                        expected(7, 2, 124,
                                 {{32, "00001444 00 00 0002"},
                                  {48, "0007a120"},
                                  {64, "00000096"},
                                  {72, "00000082"},
                                  {88, "000003e8 000007d0 00000000"},
                                  {100, "fffffbd9 00000427 00000000"}})});
    }
    for (const row &r : rows) {
        released out;
        ASSERT_EQ(buildVectorBlocks(r.run, out.blocks), RESULT_OK) << r.what;
        ASSERT_EQ(out.blocks.size(), 1u) << r.what;
        EXPECT_EQ(hexOf(bytesOf(out.blocks[0])), hexOf(r.golden)) << r.what;
    }
}

TEST(deviceBlocks, coordinatesRoundHalfAwayFromZeroAndMustFit)
{
    struct row {
        double mm;
        bool fits;
        int32_t um;
    };
    // The limits are those of a 32-bit integer in micrometres, so 2147483.647 mm is the last value
    // that fits and one micrometre more is refused. NaN and infinity have to be caught before the
    // conversion, which is undefined for them.
    const row rows[] = {
        {1.0625, true, 1063},
        {-1.0625, true, -1063},
        {1.0624, true, 1062},
        {0.0005, true, 1},
        {-0.0005, true, -1},
        {2147483.647, true, 2147483647},
        {-2147483.648, true, std::numeric_limits<int32_t>::min()},
        {2147483.648, false, 0},
        {-2147483.649, false, 0},
        {1e300, false, 0},
        {std::nan(""), false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const row &r : rows) {
        int32_t um = 0;
        EXPECT_EQ(toMicrometres(r.mm, &um), r.fits) << r.mm;
        if (r.fits) {
            EXPECT_EQ(um, r.um) << r.mm;
        }
    }

    // A run with one point that does not fit is refused whole.
    const geometryPoint points[] = {point(1, 1, 0), point(1, 3e6, 0)};
    vectorRun run;
    run.points = points;
    run.count = 2;
    run.startByte = 1;
    std::vector<void *> blocks;
    EXPECT_EQ(buildVectorBlocks(run, blocks), RESULT_INVALID_DATA);
    EXPECT_TRUE(blocks.empty());
    // So does an offset that pushes a point out of range.
    run.points = points;
    run.count = 1;
    // The point itself is at 1 mm and fits; only the sum, 2147485 mm, does not, so the range check
    // has to follow the addition.
    run.dx = 2147484.0;
    EXPECT_EQ(buildVectorBlocks(run, blocks), RESULT_INVALID_DATA);
    EXPECT_TRUE(blocks.empty());
}

TEST(deviceBlocks, longRunsAreSplitIntoBlocksOfAtMost65535Points)
{
    // Point i lies at x = i and y = -i micrometres, so a coordinate in a block tells which point
    // it came from.
    std::vector<geometryPoint> points;
    for (int i = 0; i < 140000; ++i)
        points.push_back(point(i * 0.001, -i * 0.001, 0));
    struct row {
        uint32_t count;
        int startByte;
        std::vector<uint32_t> perBlock;
    };
    // The point count is a 16-bit field, hence the limit of 65535. 140000 points leave 140000 - 2
    // * 65535 = 8930 for the third block.
    const row rows[] = {
        {65535, 1, {65535}},
        {65536, 1, {65535, 1}},
        {140000, 1, {65535, 65535, 8930}},
        {70000, -1, {65535, 4465}},
    };
    const penData pen = testPen();
    for (const row &r : rows) {
        vectorRun run;
        run.points = points.data();
        run.count = r.count;
        run.startByte = r.startByte;
        run.validBits = VECTOR_LASER_ON;
        run.pen = penFieldsOf(pen);
        released out;
        ASSERT_EQ(buildVectorBlocks(run, out.blocks), RESULT_OK) << r.count;
        ASSERT_EQ(out.blocks.size(), r.perBlock.size()) << r.count;
        uint32_t first = 0;
        for (size_t k = 0; k < out.blocks.size(); ++k) {
            const uint8_t *b = static_cast<const uint8_t *>(out.blocks[k]);
            uint32_t total;
            std::memcpy(&total, b + 4, 4);
            EXPECT_EQ(loadU16(b + 38), r.perBlock[k]);
            EXPECT_EQ(total, 100 + 12 * r.perBlock[k]);
            // The head carries the start byte and the pen; the rest go on
            // from where the previous block ended.
            EXPECT_EQ(b[36], k == 0 && r.startByte == 1 ? 1 : 0);
            EXPECT_EQ(loadU32(b + 32), k == 0 ? 0x1FF8u : 0x8u);
            EXPECT_EQ(static_cast<int32_t>(loadU32(b + 88)), static_cast<int32_t>(first));
            // Reads y of the block's last point. With 65536 points the second block holds only
            // point 65535, so its x is 65535 and its y -65535; a lost or repeated point at the
            // seam would shift both.
            EXPECT_EQ(static_cast<int32_t>(loadU32(b + 88 + 12 * (r.perBlock[k] - 1) + 4)),
                      -static_cast<int32_t>(first + r.perBlock[k] - 1));
            first += r.perBlock[k];
        }
    }
}

TEST(deviceBlocks, fillPenFieldsAddsThePenToABuiltBlock)
{
    const geometryPoint p = point(0, 0, 0);
    vectorRun run;
    run.points = &p;
    run.count = 1;
    run.startByte = 1;
    run.validBits = VECTOR_LASER_ON | VECTOR_HAS_Z;
    released out;
    ASSERT_EQ(buildVectorBlocks(run, out.blocks), RESULT_OK);
    const penData pen = testPen();
    // Changes the block in place. The nine pen bits are added to the 0xc already there, giving
    // 0x1ffc, while start byte, count and point stay as built.
    dataProcessing::fillPenFields(out.blocks[0], &pen);
    EXPECT_EQ(hexOf(bytesOf(out.blocks[0])),
              hexOf(expected(7, 2, 112, {{32, "00001ffc 01 00 0001"}, {40, testPenFields}})));
}

TEST(deviceBlocks, executeLaserExtrasBitmapAndImageBlocks)
{
    void *execute = buildExecuteBlock();
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(hexOf(bytesOf(execute)), hexOf(expected(7, 3, 36, {})));
    std::free(execute);

    const penData pen = testPen();
    void *extras = nullptr;
    // The order differs from the pen's: the first two extras, wobble amplitude and frequency, the
    // pulse values, the waveform 3, and only then laserExtra3, 77 (4d). The -1 goes out as
    // ffffffff.
    ASSERT_EQ(buildLaserExtrasBlock(pen, &extras), RESULT_OK);
    EXPECT_EQ(hexOf(bytesOf(extras)),
              hexOf(expected(7, 4, 116,
                             {{32, "0001"},
                              {36, "ffffffff 01020304 0000012c 00000190 00000005 00000006 00000007 00000008 "
                                   "00000009 00000003 0000004d"}})));
    tova_util_release_bin_data(extras);

    void *params = nullptr;
    // -12.3456 mm rounds to -12346 micrometres (ffffcfc6). The spot size 250 (fa) is written
    // twice, and the last argument goes to offset 56.
    ASSERT_EQ(buildBitmapParamsBlock(-12.3456, 7.5, 250, 0x53, &params), RESULT_OK);
    EXPECT_EQ(hexOf(bytesOf(params)),
              hexOf(expected(7, 9, 60, {{32, "ffffcfc6 00001d4c"}, {44, "000000fa 000000fa"}, {56, "00000053"}})));
    tova_util_release_bin_data(params);
    EXPECT_EQ(buildBitmapParamsBlock(3e6, 0, 250, 3, &params), RESULT_INVALID_DATA);

    // 3 x 2 pixels: the red byte of each, rows from the top.
    const uint8_t rgb[] = {0x10, 1, 2, 0x20, 3, 4, 0x30, 5, 6, 0x40, 7, 8, 0x50, 9, 10, 0xFF, 11, 12};
    void *image = nullptr;
    ASSERT_EQ(buildImageBlock(rgb, 3, 2, &image), RESULT_OK);
    std::vector<uint8_t> golden = expected(2, 0x11, 38, {{32, "102030 4050ff"}});
    // Width, height and bits per pixel are in host order in the header, so they are copied in as
    // numbers and not written as hex.
    const uint32_t width = 3, height = 2, bits = 8;
    std::memcpy(&golden[16], &width, 4);
    std::memcpy(&golden[20], &height, 4);
    std::memcpy(&golden[24], &bits, 4);
    EXPECT_EQ(hexOf(bytesOf(image)), hexOf(golden));
    tova_util_release_bin_data(image);

    std::vector<uint8_t> large(640 * 480 * 3, 0x7F);
    ASSERT_EQ(buildImageBlock(large.data(), 640, 480, &image), RESULT_OK);
    EXPECT_EQ(bytesOf(image).size(), 307232u);
    tova_util_release_bin_data(image);
    // Too large for one block: refused before anything is allocated.
    EXPECT_EQ(buildImageBlock(large.data(), 0x10000, 0x10000, &image), RESULT_INVALID_DATA);
}

TEST(deviceBlocks, outputPortBlocksForEveryPortOnOffAndInverted)
{
    struct row {
        uint32_t port;
        int bit;
        uint32_t invert;
        bool on;
        std::map<int, std::string> bytes;
    };
    // The bit is set when `on` differs from bit 0 of the invert word. The first two ports have one
    // byte each, at 36 and 37. The others have a second field that carries the bit in both states:
    // bit 3 of port 0x2000 puts 08 at offset 40 whether on or off, and at 38 only when set.
    const std::vector<row> rows = {
        {0x1, 7, 0, true, {{32, "00000001 80"}}},
        {0x1, 7, 0, false, {{32, "00000001"}}},
        {0x1, 7, 1, true, {{32, "00000001"}}},
        {0x1, 7, 1, false, {{32, "00000001 80"}}},
        {0x2, 0, 0, true, {{32, "00000002 00 01"}}},
        {0x2, 0, 0, false, {{32, "00000002"}}},
        {0x2, 0, 1, true, {{32, "00000002"}}},
        {0x2, 0, 1, false, {{32, "00000002 00 01"}}},
        {0x2000, 3, 0, true, {{32, "00002000"}, {38, "08"}, {40, "08"}}},
        {0x2000, 3, 0, false, {{32, "00002000"}, {40, "08"}}},
        {0x2000, 3, 1, true, {{32, "00002000"}, {40, "08"}}},
        {0x2000, 3, 1, false, {{32, "00002000"}, {38, "08"}, {40, "08"}}},
        {0x4000, 5, 0, true, {{32, "00004000"}, {39, "20"}, {41, "20"}}},
        {0x4000, 5, 0, false, {{32, "00004000"}, {41, "20"}}},
        {0x4000, 5, 1, true, {{32, "00004000"}, {41, "20"}}},
        {0x4000, 5, 1, false, {{32, "00004000"}, {39, "20"}, {41, "20"}}},
        {0x8000, 3, 0, true, {{32, "00008000"}, {42, "0008"}, {46, "0008"}}},
        {0x8000, 3, 0, false, {{32, "00008000"}, {46, "0008"}}},
        {0x8000, 3, 1, true, {{32, "00008000"}, {46, "0008"}}},
        {0x8000, 3, 1, false, {{32, "00008000"}, {42, "0008"}, {46, "0008"}}},
        {0x10000, 15, 0, true, {{32, "00010000"}, {44, "8000"}, {48, "8000"}}},
        {0x10000, 15, 0, false, {{32, "00010000"}, {48, "8000"}}},
        {0x10000, 15, 3, true, {{32, "00010000"}, {48, "8000"}}}, // only bit 0 of the word inverts
        {0x10000, 15, 2, true, {{32, "00010000"}, {44, "8000"}, {48, "8000"}}},
    };
    for (const row &r : rows) {
        void *block = nullptr;
        ASSERT_EQ(buildOutputPortBlock(r.port, r.bit, r.invert, r.on, &block), RESULT_OK) << std::hex << r.port;
        EXPECT_EQ(hexOf(bytesOf(block)), hexOf(expected(7, 6, 80, r.bytes)))
            << std::hex << "port " << r.port << " invert " << r.invert << " on " << r.on;
        tova_util_release_bin_data(block);
    }
}

TEST(deviceBlocks, aPilotOutputThePortDoesNotHaveIsRefused)
{
    struct row {
        uint32_t port;
        int bit;
    };
    // Refused are bits below zero or beyond the port's width, ports that are not known, and
    // 0x8001, which combines two ports in one value.
    const row refused[] = {
        {0x1, 8},      {0x2, -1},     {0x2000, 8}, {0x4000, 31}, {0x8000, 16}, {0x10000, 32},
        {0x10000, 40}, {0x10000, -5}, {0x0, 0},    {0x4, 0},     {0x20000, 1}, {0x8001, 1},
    };
    for (const row &r : refused) {
        // A marker that is compared but not dereferenced: it shows that a refusal leaves the
        // caller's pointer untouched.
        void *block = reinterpret_cast<void *>(1);
        EXPECT_EQ(buildOutputPortBlock(r.port, r.bit, 0, true, &block), RESULT_INVALID_DATA)
            << std::hex << r.port << std::dec << " bit " << r.bit;
        EXPECT_EQ(block, reinterpret_cast<void *>(1)); // nothing was handed out
    }
    EXPECT_EQ(outputPortWidth(0x1), 8);
    EXPECT_EQ(outputPortWidth(0x4000), 8);
    EXPECT_EQ(outputPortWidth(0x8000), 16);
    EXPECT_EQ(outputPortWidth(0x3), 0);
}
