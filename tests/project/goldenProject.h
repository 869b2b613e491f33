/*
 * Writes bytes into one growing vector through a builder whose chunks nest: begin() leaves room
 * for a length and end() fills it in once the payload is known. The free functions lay out chunks
 * and blocks from plain structs, so a check can compare a loaded project with the very values that
 * made the bytes. goldenContent holds those values and goldenFile() turns them into a whole file.
 * The order of the calls is the file format: fields carry no tags inside a chunk, so moving one
 * write shifts all that follow it in the payload.
 */
#pragma once

// An independent big-endian builder for project files and the golden
// project assembled with it from the file tables: the tests load it and
// expect the writer to give the same bytes back, and the fuzzer starts from
// it. Nothing here uses the production reader or writer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace golden {

class builder {
public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
    }
    // The cast keeps the two's complement bits, so -30000 is written as FF FF 8A D0.
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // The source must not lie inside bytes, because the insert may move the buffer while it is
    // being read.
    void raw(const void *data, size_t size)
    {
        const uint8_t *p = static_cast<const uint8_t *>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void raw(const std::vector<uint8_t> &data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    // Writes no terminator and no length, so a chunk id must be exactly four characters for the
    // length field to land where end() and a reader expect it.
    void ascii(const char *text) { raw(text, std::strlen(text)); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    // UTF-16BE text, a zero code unit, zero-filled to size bytes.
    void utf16(const std::u16string &text, size_t size)
    {
        // The fill is worked out from what was really written, so the field keeps its width
        // whatever the text length. The text must leave two bytes for the zero unit, at most 127
        // units in a 256-byte field; a text longer than the field would make the unsigned
        // subtraction wrap.
        const size_t start = bytes.size();
        for (char16_t c : text)
            u16(static_cast<uint16_t>(c));
        zeros(size - (bytes.size() - start));
    }
    // A chunk: id and length, closed by end(), which patches the length.
    void begin(const char *id)
    {
        ascii(id);
        // Remembers where the length field starts, not the id, as an offset rather than a pointer
        // because bytes may reallocate before end().
        open.push_back(bytes.size());
        u32(0);
    }
    void end()
    {
        // Closes the chunk opened last, so nested chunks end in reverse order. There must be an
        // open one: back() on an empty vector is undefined.
        const size_t at = open.back();
        open.pop_back();
        // The length leaves out the id and the length field itself. In fileStart() the VERS length
        // sits at offset 31 and the buffer ends at 39, giving 39 - 31 - 4 = 4. No pad byte follows
        // an odd length, such as the 7 of ANNO.
        const uint32_t length = static_cast<uint32_t>(bytes.size() - at - 4);
        bytes[at] = static_cast<uint8_t>(length >> 24);
        bytes[at + 1] = static_cast<uint8_t>(length >> 16);
        bytes[at + 2] = static_cast<uint8_t>(length >> 8);
        bytes[at + 3] = static_cast<uint8_t>(length);
    }
    // Sixteen bytes put before a block; length counts the block's own bytes without these sixteen.
    void subHeader(uint32_t length)
    {
        u32(1);
        u32(length);
        u32(0);
        u32(0);
    }

private:
    // Offsets of the length fields still to be patched, innermost chunk last.
    std::vector<size_t> open;
};

// ---- element records -------------------------------------------------------

struct filePoint {
    // A coordinate of 105000 is therefore 10.5 mm. In the file a point takes 16 bytes: three
    // coordinates, the flags byte and three zero bytes.
    int32_t x, y, z; // 0.0001 mm
    uint8_t flags;
};

// The defaults describe a plain element, so goldenContent sets just the fields that differ.
// pointCount is not derived from a point list; whoever fills the record must keep the two in step.
struct record {
    std::u16string name;
    std::u16string path;
    uint32_t copies[3] = {1, 1, 1};
    int32_t distance[3] = {100000, 60000, -30000};
    uint16_t pen = 0;
    int16_t layer = 0;
    uint32_t sequence = 0;
    uint8_t sliceCopyId = 0;
    uint32_t flags = 0;
    // An identity matrix scaled by 1000000, with the diagonal at indices 0, 5, 10 and 15.
    int32_t matrix[16] = {1000000, 0, 0, 0, 0, 1000000, 0, 0, 0, 0, 1000000, 0, 0, 0, 0, 1000000};
    uint32_t pointCount = 0;
};

// The element chunk body: record sub-header and record, the plug-in block
// when a path is given, and the point block unless it is a group.
inline void elementBody(builder &b, const record &r, const std::vector<uint8_t> &pluginData,
                        const std::vector<filePoint> *points)
{
    // 668 is the sum of the fields below: 256 + 300 for the texts, 12 + 12 for copies and
    // distance, 2 + 2 + 4 up to sequence, 6 + 1 + 1, 4 for flags, 64 for the matrix and 4 for
    // pointCount. Change it together with any field.
    b.subHeader(668);
    b.utf16(r.name, 256);
    b.utf16(r.path, 300);
    for (uint32_t c : r.copies)
        b.u32(c);
    for (int32_t d : r.distance)
        b.i32(d);
    b.u16(r.pen);
    b.u16(static_cast<uint16_t>(r.layer));
    b.u32(r.sequence);
    b.zeros(6);
    b.u8(r.sliceCopyId);
    b.u8(0);
    b.u32(r.flags);
    for (int32_t m : r.matrix)
        b.i32(m);
    b.u32(r.pointCount);
    // The path decides, not the data: an element with a path and no data still gets a sub-header
    // with length 0, and data passed without a path is left out.
    if (!r.path.empty()) {
        b.subHeader(static_cast<uint32_t>(pluginData.size()));
        b.raw(pluginData);
    }
    // A null pointer writes no block at all, while an empty list writes a sub-header with length
    // 0. Groups pass null; elements without points pass the empty list.
    if (points) {
        b.subHeader(static_cast<uint32_t>(16 * points->size()));
        for (const filePoint &p : *points) {
            b.i32(p.x);
            b.i32(p.y);
            b.i32(p.z);
            b.u8(p.flags);
            b.zeros(3);
        }
    }
}

inline void element(builder &b, const char *id, const record &r, const std::vector<uint8_t> &pluginData,
                    const std::vector<filePoint> *points)
{
    b.begin(id);
    elementBody(b, r, pluginData, points);
    b.end();
}

// ---- a ZIP archive with one stored entry -----------------------------------

inline uint32_t crc32(const std::vector<uint8_t> &data)
{
    // The reflected CRC-32 that ZIP uses, one bit at a time. The mask 0u - (crc & 1u) is all ones
    // when the low bit is set and zero otherwise, which applies the polynomial without a branch.
    // Empty data gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::vector<uint8_t> storedZip(const std::string &entryName, const std::vector<uint8_t> &content)
{
    std::vector<uint8_t> z;
    // ZIP fields are little-endian, so the big-endian builder can't write them.
    auto le16 = [&](uint16_t v) {
        z.push_back(static_cast<uint8_t>(v));
        z.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto le32 = [&](uint32_t v) {
        le16(static_cast<uint16_t>(v));
        le16(static_cast<uint16_t>(v >> 16));
    };
    const uint32_t crc = crc32(content);
    const uint32_t size = static_cast<uint32_t>(content.size());
    // Fixed values, so the same content gives the same archive bytes on each run.
    const uint16_t time = 0x6000, date = 0x5A21;
    // The local header: 30 bytes, then the name and the content. Method 0 means stored, which is
    // why the packed and unpacked sizes are the same number.
    le32(0x04034b50);
    le16(20);
    le16(0);
    le16(0);
    le16(time);
    le16(date);
    le32(crc);
    le32(size);
    le32(size);
    le16(static_cast<uint16_t>(entryName.size()));
    le16(0);
    z.insert(z.end(), entryName.begin(), entryName.end());
    z.insert(z.end(), content.begin(), content.end());
    // The end record needs this offset. For the name "i" and 18 content bytes it is 30 + 1 + 18 =
    // 49.
    const uint32_t directory = static_cast<uint32_t>(z.size());
    // The central directory entry repeats the local header's values and must agree with them. Its
    // last number is the local header's offset, 0 because the archive starts with it.
    le32(0x02014b50);
    le16(20);
    le16(20);
    le16(0);
    le16(0);
    le16(time);
    le16(date);
    le32(crc);
    le32(size);
    le32(size);
    le16(static_cast<uint16_t>(entryName.size()));
    le16(0);
    le16(0);
    le16(0);
    le16(0);
    le32(0);
    le32(0);
    z.insert(z.end(), entryName.begin(), entryName.end());
    const uint32_t directorySize = static_cast<uint32_t>(z.size()) - directory;
    // The end record: one entry on this disk, one in total, then the directory's size and offset.
    // The example above comes to 49 + 47 + 22 = 118 bytes.
    le32(0x06054b50);
    le16(0);
    le16(0);
    le16(1);
    le16(1);
    le32(directorySize);
    le32(directory);
    le16(0);
    return z;
}

// The image block of an LTIM chunk; archiveName empty stores the pixels raw.
inline void imageBlock(builder &b, uint32_t width, uint32_t height, uint32_t mode, int8_t brightness, int8_t contrast,
                       int8_t gamma, const std::vector<uint8_t> &pixels, const std::string &archiveName)
{
    const std::vector<uint8_t> archive = archiveName.empty() ? std::vector<uint8_t>() : storedZip(archiveName, pixels);
    // Counts the 32 header bytes and the unpacked pixels even when an archive follows, so 3 by 2
    // pixels give 50 although the archive alone is 118 bytes.
    b.subHeader(width * height * 3 + 32);
    b.u32(width);
    b.u32(height);
    b.u32(24);
    b.u32(mode);
    b.u8(static_cast<uint8_t>(brightness));
    b.u8(static_cast<uint8_t>(contrast));
    b.zeros(3);
    b.u8(static_cast<uint8_t>(gamma));
    b.zeros(2);
    // Zero here tells that raw pixels follow. An archive can't be mistaken for that, as
    // storedZip() never returns an empty vector.
    b.u32(static_cast<uint32_t>(archive.size()));
    b.u32(0);
    b.raw(archive.empty() ? pixels : archive);
}

// ---- the project record and pens -------------------------------------------

struct pen {
    int32_t values[8]; // power .. spotSize
    uint32_t onColour, offColour, flags;
    std::u16string name;
    int32_t tail[13]; // jumpDelay .. waveform
};

inline void penChunk(builder &b, const pen &p)
{
    // The payload has a fixed size of 360 bytes: 32 for values, 16 up to the name, two 128-byte
    // fields, 4, and 52 for tail.
    b.begin("LPEN");
    for (int32_t v : p.values)
        b.i32(v);
    b.u32(p.onColour);
    b.u32(p.offColour);
    b.u32(p.flags);
    b.u32(0);
    b.utf16(p.name, 128);
    b.zeros(128);
    b.u32(1);
    for (int32_t v : p.tail)
        b.i32(v);
    b.end();
}

// The values of the golden project record, in file order.
struct projectValues {
    int32_t workingArea[4] = {120000, 80000, -60000, 40000}; // width, height, left, top
    int32_t grid[2] = {1000, 1500};
    uint32_t background = 0x00302010, border = 0x00F0A0A0, projectFlags = 0xF;
    int32_t window[4] = {10, 20, 800, 700};
    uint16_t dotStyle = 1;
    uint32_t dotFlags = 3;
    int32_t dot[4] = {7, 400, 20, 100}; // edges, outer, inner, slope
    std::u16string card = u"flowplugins/libcard.so", motion1 = u"flowplugins/libaxis.so", motion2;
    uint32_t pilotPort = 2;
    int32_t pilotBit = 5;
    uint32_t pilotInvert = 1;
    int32_t pilot[4] = {1000100, 999900, -20, 30};
    int32_t limits[8] = {10, 500000, 2, 900000, 5, 20000, 6, 15000};
};

inline void projectChunk(builder &b, const projectValues &v, uint32_t version = 2)
{
    b.begin("PROJ");
    b.u32(version);
    b.u32(0);
    b.i32(v.workingArea[0]);
    b.i32(v.workingArea[1]);
    b.u32(0);
    b.i32(v.workingArea[2]);
    b.i32(v.workingArea[3]);
    b.u32(0);
    b.i32(v.grid[0]);
    b.i32(v.grid[1]);
    b.u32(0);
    b.u32(v.background);
    b.u32(v.border);
    b.u32(v.projectFlags);
    for (int32_t w : v.window)
        b.i32(w);
    b.u16(v.dotStyle);
    b.u16(0);
    b.u32(v.dotFlags);
    for (int32_t d : v.dot)
        b.i32(d);
    b.utf16(v.card, 150);
    b.utf16(v.motion1, 150);
    b.utf16(v.motion2, 150);
    // Three 150-byte texts end at payload offset 546; two bytes bring the next field to 548, a
    // multiple of four.
    b.zeros(2);
    b.u32(v.pilotPort);
    b.i32(v.pilotBit);
    b.u32(v.pilotInvert);
    for (int32_t p : v.pilot)
        b.i32(p);
    for (int32_t l : v.limits)
        b.i32(l);
    b.end();
}

inline void fileStart(builder &b)
{
    // FORM stays open on return, so the caller adds its chunks inside it and must call end() once
    // more.
    b.begin("FORM");
    b.ascii("QUOR");
    b.begin("ANNO");
    b.ascii("Quorvex");
    b.end();
    b.begin("VERS");
    b.u32(1);
    b.end();
}

// ---- the golden project -----------------------------------------------------

// Everything a check of the loaded golden project needs.
struct goldenContent {
    projectValues project;
    std::vector<uint8_t> cardBlock{1, 2, 3, 4, 5};
    std::vector<uint8_t> motion1Block{9, 8, 7};
    pen pens[2] = {
        {{75000, 50000, 50000000, 2500000, 450, 300, 2500, 1200},
         0x0000E5,
         0xD0D0FF,
         1,
         u"Standard Pen",
         {500, 2500, 11, 12, 13, 40, 50000, 15, 100000, 50, 1000, 50000, 3}},
        {{60000, 75000, 60000000, 2000000, 400, 200, 2000, 1000},
         0xE500E5,
         0xFFD0FF,
         4 | 2,
         u"Stift \u00c4\u00df",
         {400, 200, -1, -2, -3, 0, 0, 15, 100000, 50, 1000, 50000, 0}},
    };

    record line;
    std::vector<uint8_t> lineData{'L', 'I', 'N', 'E', '-', 'D', 'A', 'T', 'A'};
    std::vector<filePoint> linePoints{{0, 0, 0, 0}, {105000, -22500, 5, 1}, {-7, 123456789, -42, 0x14}};
    record counter;
    std::vector<uint8_t> counterData{0, 0, 0, 42};
    std::vector<filePoint> noPoints;
    record hatch;
    std::vector<uint8_t> hatchData{0xAB, 0xCD};
    std::vector<filePoint> hatchPoints{{10, 20, 30, 1}, {-10, -20, -30, 0}};
    record offset;
    std::vector<uint8_t> noData;

    record picture;
    std::vector<filePoint> pictureCorners{{0, 0, 0, 0}, {1000, -667, 0, 0}};
    // Three bytes a pixel for the 3 by 2 image, 18 in all, matching the sizes goldenFile() passes
    // to imageBlock().
    std::vector<uint8_t> pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};

    record group;
    record circle;
    std::vector<filePoint> circlePoints{{10000, 10000, 0, 0}, {20000, 10000, 0, 1}};
    record inner;
    record dot;
    std::vector<filePoint> dotPoints{{-30000, 5000, 0, 1}};
    record frame;
    std::vector<uint8_t> frameData{7};
    std::vector<filePoint> framePoints{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 1}};

    goldenContent()
    {
        line.name = u"Linie 1 \u2713";
        line.path = u"priplugins/libline.so";
        line.copies[0] = 3;
        line.copies[1] = 2;
        line.distance[0] = -250000;
        line.pen = 1;
        line.layer = 3;
        line.sequence = 17;
        line.sliceCopyId = 4;
        line.flags = 0x9;
        line.matrix[0] = 2000000;
        line.matrix[3] = 5500000;
        line.matrix[7] = -2250000;
        line.matrix[11] = 1;
        line.pointCount = 3;

        counter.name = u"Z\u00e4hler";
        counter.path = u"inputplugins/libcount.so";

        hatch.name = u"Hatch";
        hatch.path = u"addplugins/libhatch.so";
        hatch.flags = 0x4;
        hatch.pointCount = 2;

        // The last character lies outside the basic plane and takes two code units, D834 DD1E, so
        // it fills four bytes of the name field.
        offset.name = u"Offset \U0001D11E";
        offset.path = u"postplugins/liboffset.so";
        offset.layer = 9;

        picture.name = u"Bild";
        picture.matrix[3] = -1000000;
        picture.pointCount = 2;

        group.name = u"Gruppe";
        // 2 from circle and 1 from dot, which lies in the nested group; the 4 points of the
        // attachment frame are not counted.
        group.pointCount = 3; // its descendants' points
        circle.name = u"Kreis";
        circle.pen = 0;
        circle.pointCount = 2;
        inner.name = u"Innen";
        inner.pointCount = 1;
        dot.name = u"Punkt";
        dot.pointCount = 1;
        frame.name = u"Rahmen";
        frame.path = u"addplugins/libframe.so";
        frame.pointCount = 4;
    }
};

// The golden project file: annotation, version, project record, two stored
// configuration blocks, two pens, a primary element with data input and two
// attachments, a light-table image with a stored ZIP archive, and a group
// with a plain element, a nested group and an attachment of its own.
inline std::vector<uint8_t> goldenFile(const goldenContent &g = goldenContent())
{
    builder b;
    fileStart(b);
    projectChunk(b, g.project);
    b.begin("SCCA");
    b.raw(g.cardBlock);
    b.end();
    b.begin("MOC2");
    b.raw(g.motion1Block);
    b.end();
    penChunk(b, g.pens[0]);
    penChunk(b, g.pens[1]);

    b.begin("ENTY");
    element(b, "ENTP", g.line, g.lineData, &g.linePoints);
    element(b, "ENTI", g.counter, g.counterData, &g.noPoints);
    element(b, "ENTA", g.hatch, g.hatchData, &g.hatchPoints);
    element(b, "ENTO", g.offset, g.noData, &g.noPoints);
    b.end();

    b.begin("LTIM");
    elementBody(b, g.picture, {}, &g.pictureCorners);
    imageBlock(b, 3, 2, 0x12, -5, 7, -100, g.pixels, "i");
    b.end();

    b.begin("ENTG");
    // A group's own record goes into a DATA chunk ahead of its members.
    element(b, "DATA", g.group, {}, nullptr);
    b.begin("ENTY");
    element(b, "ENTP", g.circle, {}, &g.circlePoints);
    b.end();
    b.begin("ENTG");
    element(b, "DATA", g.inner, {}, nullptr);
    b.begin("ENTY");
    element(b, "ENTP", g.dot, {}, &g.dotPoints);
    b.end();
    b.end();
    element(b, "ENTA", g.frame, g.frameData, &g.framePoints);
    b.end();

    b.end(); // FORM
    return b.bytes;
}

} // namespace golden
