/*
 * Compares two project files by walking their chunk trees side by side and reporting differences
 * as test failures, and supplies the file, loading and unzip helpers around that.
 * expectSameProjectFiles() checks the container header, then expectSameSequence() splits both
 * payloads, recurses into container chunks and compares the rest byte for byte. Image chunks take
 * their own path, because two archives may hold the same pixels in different bytes. The split
 * chunks point into the callers' buffers, which must outlive the comparison.
 */
#include "project/projectTestSupport.h"

#include <dirent.h>

#include <algorithm>
#include <sstream>

namespace {

uint32_t be32(const uint8_t *p)
{
    // Each byte is widened before the shift; as a promoted int, a high first byte would be shifted
    // into the sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct rawChunk {
    std::string id;
    const uint8_t *payload;
    size_t size;
};

std::vector<rawChunk> splitChunks(const uint8_t *data, size_t size)
{
    std::vector<rawChunk> chunks;
    size_t at = 0;
    while (at + 8 <= size) {
        const uint32_t length = be32(data + at + 4);
        // Subtracting from size can't wrap, as the loop condition guarantees eight bytes after at,
        // whereas adding length to at could overflow where size_t has 32 bits.
        if (length > size - at - 8) {
            ADD_FAILURE() << "chunk " << std::string(reinterpret_cast<const char *>(data + at), 4)
                          << " runs past its parent";
            break;
        }
        chunks.push_back({std::string(reinterpret_cast<const char *>(data + at), 4), data + at + 8, length});
        at += 8 + length;
    }
    // Also catches one to seven stray bytes, too few for another chunk header. Empty data passes
    // with no chunks.
    EXPECT_EQ(at, size) << "bytes after the last chunk";
    return chunks;
}

std::string firstDifference(const uint8_t *a, size_t aSize, const uint8_t *b, size_t bSize)
{
    // The common part is compared first, so differing content is reported ahead of differing
    // sizes: {1, 2} against {1, 3, 4} names offset 0x1. An empty result means equal.
    const size_t n = std::min(aSize, bSize);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) {
            std::ostringstream text;
            text << "first difference at payload offset 0x" << std::hex << i << ": expected 0x" << int(a[i])
                 << ", got 0x" << int(b[i]);
            return text.str();
        }
    if (aSize != bSize)
        return "sizes differ: " + std::to_string(aSize) + " and " + std::to_string(bSize);
    return std::string();
}

void expectSameBytes(const uint8_t *a, size_t aSize, const uint8_t *b, size_t bSize, const std::string &what)
{
    const std::string difference = firstDifference(a, aSize, b, bSize);
    EXPECT_TRUE(difference.empty()) << what << ": " << difference;
}

void expectSameImageChunk(const rawChunk &a, const rawChunk &b)
{
    // Element body: record sub-header and record, point block.
    auto bodySize = [](const rawChunk &c) -> size_t {
        // The point block's sub-header follows directly, which holds just for a record without a
        // path, since no plug-in block lies between. Two points give 684 + 16 + 32 = 732. The
        // minimum keeps a damaged length from reaching past the chunk.
        const size_t record = 16 + 668;
        if (c.size < record + 16)
            return c.size;
        return std::min(c.size, record + 16 + be32(c.payload + record + 4));
    };
    const size_t aBody = bodySize(a), bBody = bodySize(b);
    expectSameBytes(a.payload, aBody, b.payload, bBody, a.id + " element body");
    // 16 bytes of sub-header and 32 of image header must be there before the fixed offsets below
    // are read.
    ASSERT_GE(a.size, aBody + 48);
    ASSERT_GE(b.size, bBody + 48);
    const uint8_t *aImage = a.payload + aBody, *bImage = b.payload + bBody;
    expectSameBytes(aImage, 16, bImage, 16, a.id + " image sub-header");
    expectSameBytes(aImage + 16, 24, bImage + 16, 24, a.id + " image header");
    // Bytes 40 to 43 are passed over: they hold the archive size, which may differ between equal
    // images.
    expectSameBytes(aImage + 44, 4, bImage + 44, 4, a.id + " image header end");
    auto pixels = [](const uint8_t *image, size_t available) {
        const uint32_t packed = be32(image + 40);
        const uint8_t *data = image + 48;
        if (packed == 0)
            return std::vector<uint8_t>(data, data + (available - 48));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns a vector.
        EXPECT_EQ(packed, available - 48) << "archive size";
        return unzipEntry(data, std::min<size_t>(packed, available - 48));
    };
    const std::vector<uint8_t> aPixels = pixels(aImage, a.size - aBody);
    const std::vector<uint8_t> bPixels = pixels(bImage, b.size - bBody);
    EXPECT_EQ(aPixels, bPixels) << a.id << " pixels";
    // With a sub-header length of 50, 18 pixel bytes are expected.
    EXPECT_EQ(aPixels.size(), size_t(be32(aImage + 4)) - 32) << "pixel count against the sub-header";
}

void expectSameSequence(const uint8_t *a, size_t aSize, const uint8_t *b, size_t bSize, const std::string &where)
{
    const std::vector<rawChunk> expected = splitChunks(a, aSize);
    const std::vector<rawChunk> actual = splitChunks(b, bSize);
    std::string expectedIds, actualIds;
    for (const auto &c : expected)
        expectedIds += c.id + " ";
    for (const auto &c : actual)
        actualIds += c.id + " ";
    // Both lists must have the same length before actual[i] is used below. Each four-character id
    // adds five characters, so equal strings also mean equal counts.
    ASSERT_EQ(expectedIds, actualIds) << "chunk order in " << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const rawChunk &e = expected[i], &g = actual[i];
        // Builds a path to the failing chunk; the point element in the golden file's nested group
        // is FORM/ENTG#9/ENTG#2/ENTY#1/ENTP#0.
        const std::string here = where + "/" + e.id + "#" + std::to_string(i);
        if (e.id == "ENTY" || e.id == "ENTG")
            expectSameSequence(e.payload, e.size, g.payload, g.size, here);
        else if (e.id == "LTIM" || e.id == "SCBM")
            expectSameImageChunk(e, g);
        else
            expectSameBytes(e.payload, e.size, g.payload, g.size, here);
    }
}

} // namespace

std::vector<std::string> tempFolder::list() const
{
    std::vector<std::string> names;
    // A folder that can't be opened gives an empty list.
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir() returns names in no fixed order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> readFile(const std::string &path)
{
    // A file that can't be opened reads as an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int loadBytes(const std::vector<uint8_t> &bytes, projectData *target, bool merge, unsigned *dropped)
{
    chunkReader in(bytes.data(), bytes.size());
    vadoProject reader;
    const int result = reader.load(in, target, merge);
    // Set whatever the result, so a failed load reports its count too.
    if (dropped)
        *dropped = reader.droppedElements();
    return result;
}

std::vector<uint8_t> unzipEntry(const uint8_t *archive, size_t size, std::string *entryName)
{
    // Silences wxWidgets' log messages for this scope; problems are reported as test failures
    // instead.
    wxLogNull quiet;
    wxMemoryInputStream source(archive, size);
    wxZipInputStream zip(source);
    std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    std::vector<uint8_t> content;
    if (!entry) {
        ADD_FAILURE() << "no entry in the archive";
        return content;
    }
    if (entryName)
        *entryName = entry->GetName().ToStdString();
    uint8_t buffer[4096];
    while (true) {
        zip.Read(buffer, sizeof(buffer));
        const size_t n = zip.LastRead();
        // Zero bytes can mean the end of the entry or an error, which the check after the loop
        // tells apart.
        if (n == 0)
            break;
        content.insert(content.end(), buffer, buffer + n);
    }
    EXPECT_NE(zip.GetLastError(), wxSTREAM_READ_ERROR) << "archive entry damaged";
    return content;
}

void expectSameProjectFiles(const std::vector<uint8_t> &expected, const std::vector<uint8_t> &actual)
{
    // The fatal checks guard the fixed offsets and the unsigned subtractions below: id, length and
    // form type take 12 bytes, and the length counts all but the first 8.
    ASSERT_GE(expected.size(), 12u);
    ASSERT_GE(actual.size(), 12u);
    EXPECT_EQ(std::string(actual.begin(), actual.begin() + 4), "FORM");
    EXPECT_EQ(be32(actual.data() + 4), actual.size() - 8) << "container length";
    EXPECT_EQ(be32(expected.data() + 4), expected.size() - 8) << "container length of the expected file";
    EXPECT_EQ(std::string(actual.begin() + 8, actual.begin() + 12), "QUOR");
    expectSameSequence(expected.data() + 12, expected.size() - 12, actual.data() + 12, actual.size() - 12, "FORM");
}
