/*
 * Stores big-endian values and nested, length-prefixed chunks, in memory or through one buffer
 * into a file. The put functions all end in write, which flushes when the next bytes would not
 * fit. The stream position is flushed plus the buffer's size, and chunk lengths are computed from
 * it, so the two must change together. Once fail has recorded a code, later writes, flushes and
 * patches do nothing.
 */
#include "model/chunkWriter.h"

#include "model/chunkReader.h"
#include "model/resultCodes.h"

#include <wx/file.h>

#include <climits>
#include <cstring>

namespace {

// Large enough that a file write happens once per megabyte, not per value.
constexpr size_t FLUSH_SIZE = 1 << 20;

} // namespace

chunkWriter::chunkWriter(wxFile *target) : file(target), flushed(0), errorCode(0)
{
    // In file mode write flushes before the buffer would pass FLUSH_SIZE, so this room is never
    // outgrown and the buffer is not reallocated.
    buffer.reserve(FLUSH_SIZE + 64);
}

chunkWriter::chunkWriter() : file(nullptr), flushed(0), errorCode(0) {}

void chunkWriter::fail(int code, const wxString &what)
{
    if (errorCode)
        return;
    errorCode = code;
    errorName = what;
}

bool chunkWriter::writeToFile(const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        // wxFile::Write hands back what one write() took; go on with the rest.
        const size_t written = file->Write(bytes, size);
        // Zero bytes taken would repeat the loop for ever, and a count above size would wrap the
        // unsigned subtraction below.
        if (written == 0 || written > size) {
            fail(RESULT_WRITE_FAILED);
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

bool chunkWriter::flush()
{
    if (failed())
        return false;
    // In memory mode the bytes stay in the buffer, which is the result, and flushed stays 0.
    if (!file || buffer.empty())
        return true;
    if (!writeToFile(buffer.data(), buffer.size()))
        return false;
    flushed += buffer.size();
    buffer.clear();
    return true;
}

void chunkWriter::write(const void *data, size_t size)
{
    if (failed() || size == 0)
        return;
    if (file && buffer.size() + size > FLUSH_SIZE) {
        if (!flush())
            return;
        // The buffer is empty here, so a large block can go straight to the file without
        // overtaking earlier bytes.
        if (size >= FLUSH_SIZE) {
            if (writeToFile(data, size))
                flushed += size;
            return;
        }
    }
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
}

void chunkWriter::putU16(uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    write(bytes, 2);
}

void chunkWriter::putU32(uint32_t value)
{
    uint8_t bytes[4];
    storeU32(bytes, value);
    write(bytes, 4);
}

void chunkWriter::putZeros(size_t count)
{
    static const uint8_t zeros[256] = {};
    while (count > 0 && !failed()) {
        const size_t n = count < sizeof(zeros) ? count : sizeof(zeros);
        write(zeros, n);
        count -= n;
    }
}

void chunkWriter::putId(const char *id)
{
    // A shorter id is padded with spaces, a longer one is cut after four characters.
    char bytes[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && id && id[i]; ++i)
        bytes[i] = id[i];
    write(bytes, 4);
}

uint64_t chunkWriter::beginChunk(const char *id)
{
    putId(id);
    const uint64_t lengthField = position();
    putU32(0);
    return lengthField;
}

void chunkWriter::endChunk(uint64_t lengthField)
{
    if (failed())
        return;
    // A chunk begun at 0 has its length field at 4; after 10 payload bytes the position is 18, and
    // 18 - 4 - 4 gives 10.
    const uint64_t length = position() - lengthField - 4;
    // Readers take lengths as signed: 2 GiB and more would read as none.
    if (length > INT32_MAX) {
        fail(RESULT_INVALID_DATA);
        return;
    }
    patchU32(lengthField, static_cast<uint32_t>(length));
}

void chunkWriter::patchU32(uint64_t at, uint32_t value)
{
    if (failed())
        return;
    if (at + 4 > position()) {
        fail(RESULT_WRITE_FAILED);
        return;
    }
    if (at >= flushed) {
        storeU32(buffer.data() + (at - flushed), value);
        return;
    }
    // The field has already gone to the file. A field that straddles the
    // buffer's start is flushed first so that it lies wholly in the file.
    if (at + 4 > flushed && !flush())
        return;
    uint8_t bytes[4];
    storeU32(bytes, value);
    // The next flush writes where the file stands, so the file must return to flushed. The patch
    // replaces bytes already counted, so flushed does not advance.
    if (file->Seek(static_cast<wxFileOffset>(at)) == wxInvalidOffset || !writeToFile(bytes, 4) ||
        file->Seek(static_cast<wxFileOffset>(flushed)) == wxInvalidOffset)
        fail(RESULT_WRITE_FAILED);
}
