/*
 * Hands out bytes in order from either an open file, read ahead through a heap buffer, or a block
 * of memory, and keeps every read inside the limit of the chunk being read. In file mode the file
 * itself stands at pos plus the bytes still unread in the buffer, and every move has to keep that
 * true. A caller reads a chunk header, narrows the limit to its payload, reads, then restores the
 * limit. Data that breaks the chunk bounds sets damage, while a file that fails or ends early sets
 * readError.
 */
#include "model/chunkReader.h"

#include <wx/file.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t BUFFER_SIZE = 256 * 1024;

} // namespace

chunkReader::chunkReader(wxFile *source)
    : file(source), memory(nullptr), buffer(new uint8_t[BUFFER_SIZE]), bufferStart(0), bufferEnd(0), pos(0),
      limitPos(0), length(0), readError(false)
{
    const wxFileOffset size = file ? file->Length() : wxInvalidOffset;
    // On failure length and limitPos stay 0, so later reads find nothing left and never reach the
    // file.
    if (size == wxInvalidOffset || size < 0 || (file && file->Seek(0) == wxInvalidOffset)) {
        readError = true;
        return;
    }
    length = static_cast<uint64_t>(size);
    limitPos = length;
}

// The block is borrowed and must outlive the reader; a null pointer counts as empty whatever the
// size.
chunkReader::chunkReader(const void *data, size_t size)
    : file(nullptr), memory(static_cast<const uint8_t *>(data)), bufferStart(0), bufferEnd(0), pos(0),
      limitPos(data ? size : 0), length(data ? size : 0), readError(false)
{}

chunkReader::~chunkReader() = default;

// Call only with the buffer used up, when the file stands at pos. Reading ahead is bounded by
// length, not by the chunk limit, so the buffer may hold bytes of later chunks.
bool chunkReader::fill()
{
    bufferStart = 0;
    bufferEnd = 0;
    const uint64_t left = length - pos;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, BUFFER_SIZE));
    while (bufferEnd < wanted) {
        const ssize_t got = file->Read(buffer.get() + bufferEnd, wanted - bufferEnd);
        if (got <= 0) {
            // The file is shorter than it was, or unreadable: its end is here.
            readError = true;
            length = pos + bufferEnd;
            limitPos = std::min(limitPos, length);
            break;
        }
        bufferEnd += static_cast<size_t>(got);
    }
    return bufferEnd > 0;
}

size_t chunkReader::readSome(void *data, size_t size)
{
    // A record that runs past its chunk was cut.
    if (size > remaining())
        damage = true;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, remaining()));
    uint8_t *out = static_cast<uint8_t *>(data);
    if (memory) {
        if (wanted)
            std::memcpy(out, memory + pos, wanted);
        pos += wanted;
        return wanted;
    }
    size_t done = 0;
    while (done < wanted) {
        // After a short file has lowered length, the next fill wants 0 bytes and returns false,
        // which ends this loop with a partial count.
        if (bufferStart == bufferEnd && !fill())
            break;
        const size_t n = std::min(wanted - done, bufferEnd - bufferStart);
        std::memcpy(out + done, buffer.get() + bufferStart, n);
        bufferStart += n;
        done += n;
        pos += n;
    }
    return done;
}

bool chunkReader::readU32(uint32_t &value)
{
    uint8_t bytes[4];
    if (!read(bytes, 4))
        return false;
    value = loadU32(bytes);
    return true;
}

bool chunkReader::readI32(int32_t &value)
{
    uint32_t raw;
    if (!readU32(raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

uint64_t chunkReader::skip(uint64_t count)
{
    if (count > remaining())
        damage = true;
    const uint64_t n = std::min(count, remaining());
    if (memory || n == 0) {
        pos += n;
        return n;
    }
    const uint64_t buffered = bufferEnd - bufferStart;
    if (n <= buffered) {
        bufferStart += static_cast<size_t>(n);
        pos += n;
        return n;
    }
    // Past the buffer: move the file instead of reading what is skipped.
    bufferStart = bufferEnd = 0;
    if (file->Seek(static_cast<wxFileOffset>(pos + n)) == wxInvalidOffset) {
        readError = true;
        length = pos;
        limitPos = pos;
        return 0;
    }
    pos += n;
    return n;
}

bool chunkReader::moveTo(uint64_t to)
{
    // Only the upper end is checked: a target before the current chunk is accepted.
    if (to > limitPos)
        return false;
    if (to >= pos)
        return skip(to - pos) == to - pos;
    if (memory) {
        pos = to;
        return true;
    }
    // Still in the buffer: the file stays where the buffer ends.
    const uint64_t bufferBase = pos - bufferStart;
    if (to >= bufferBase) {
        bufferStart = static_cast<size_t>(to - bufferBase);
        pos = to;
        return true;
    }
    bufferStart = bufferEnd = 0;
    if (file->Seek(static_cast<wxFileOffset>(to)) == wxInvalidOffset) {
        readError = true;
        return false;
    }
    pos = to;
    return true;
}

// Can only tighten the limit: at pos 100 with limit 500, 50 gives 150 and 1000 leaves 500. Nested
// calls must hand their results to restoreLimit in reverse order.
uint64_t chunkReader::narrow(uint64_t byteCount)
{
    const uint64_t previous = limitPos;
    limitPos = pos + std::min(byteCount, remaining());
    return previous;
}

void chunkReader::restoreLimit(uint64_t previous)
{
    // A file found shorter meanwhile keeps its new end.
    limitPos = std::min(previous, length);
}

bool chunkHeader::is(const char *other) const
{
    return std::memcmp(id, other, 4) == 0;
}

void chunkReader::noteOutOfRange(const char *what)
{
    for (const std::string &noted : rangeNotes)
        if (noted == what)
            return;
    rangeNotes.emplace_back(what);
}

bool readChunkHeader(chunkReader &in, chunkHeader &header)
{
    if (in.remaining() < 8) {
        // Must come before the skip, which leaves nothing remaining; 0 bytes left is a normal end,
        // 1 to 7 a cut header.
        if (in.remaining() > 0)
            in.noteDamage();
        in.skip(in.remaining());
        return false;
    }
    uint8_t bytes[8];
    if (!in.read(bytes, 8))
        return false;
    std::memcpy(header.id, bytes, 4);
    header.id[4] = 0;
    const int32_t stored = static_cast<int32_t>(loadU32(bytes + 4));
    // A length below 1 means no payload; one that reaches past the enclosing
    // chunk stops at its end. The writer stores neither a negative length
    // nor one past the container: the data after it is not what it says.
    if (stored < 0 || static_cast<uint64_t>(std::max<int32_t>(stored, 0)) > in.remaining())
        in.noteDamage();
    // The 8 header bytes are already consumed here: with 20 bytes left before them, a stored 30
    // becomes 12.
    header.length = stored < 1 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(stored), in.remaining());
    return true;
}
