#pragma once

// Bounded, buffered reader of the project file's big-endian chunks, over an
// open file or a block of memory. Reads never pass the current limit: the
// end of the chunk being read, narrowed for each nested chunk and never
// beyond its parent's end, so no length taken from the file can make a
// reader run past the data it belongs to. Reading a file goes through one
// buffer, so reading a point costs no system call.

// Its users decode the records with the byte-order helpers.
#include "model/byteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class wxFile;

class chunkReader {
public:
    // Reads the open file from its start to its current length.
    explicit chunkReader(wxFile *file);
    // Reads size bytes of memory that the caller keeps alive.
    chunkReader(const void *data, size_t size);
    chunkReader(const chunkReader &) = delete;
    chunkReader &operator=(const chunkReader &) = delete;
    ~chunkReader();

    // Reads up to size bytes, never past the limit; returns how many.
    size_t readSome(void *data, size_t size);
    // All size bytes or false (what could be read is consumed).
    bool read(void *data, size_t size) { return readSome(data, size) == size; }
    // Reads what the chunk holds of a record of size bytes: its leading
    // bytes, up to the limit. A chunk shorter than the record it carries is
    // no damage (its reader says what the missing fields hold); returns how
    // many. (A chunk cut by the end of the file is damage already: its
    // length passed its container.)
    size_t readLeading(void *data, size_t size)
    {
        return readSome(data, static_cast<size_t>(std::min<uint64_t>(size, remaining())));
    }
    bool readU32(uint32_t &value);
    bool readI32(int32_t &value);
    // Skips up to count bytes, never past the limit; returns how many.
    uint64_t skip(uint64_t count);

    uint64_t position() const { return pos; }
    // Goes back (or on) to a position within the current limit, as for a
    // second pass over the same chunks; false when the file cannot be
    // positioned there.
    bool moveTo(uint64_t to);
    uint64_t remaining() const { return limitPos - pos; }
    // True when the file could not deliver bytes it claimed to have.
    bool ioFailed() const { return readError; }
    // True once the data was found not to be what its lengths and counts
    // say: a chunk length past its container, stray bytes too few for a
    // chunk header, a read or skip that met the end of its chunk, or what a
    // reader noted with noteDamage (a count beyond its data, a known chunk
    // where it does not belong). What was read is kept; the caller reports
    // the file as read incompletely.
    bool damaged() const { return damage; }
    void noteDamage() { damage = true; }
    // What a reader reports otherwise (an element left out and counted).
    void forgetDamage() { damage = false; }
    // A value that a reader brought into its range (an element's layer, a
    // tool pen's power): what (untranslated) is named once in the warning
    // of the load, and the project no longer is the file.
    void noteOutOfRange(const char *what);
    const std::vector<std::string> &outOfRange() const { return rangeNotes; }
    // Drops the notes from the first `kept` on (those of an element that
    // was left out after all).
    void keepRangeNotes(size_t kept)
    {
        if (kept < rangeNotes.size())
            rangeNotes.resize(kept);
    }

    // Narrows the readable range to at most length bytes from here (never
    // beyond the current limit); returns the previous limit for
    // restoreLimit.
    uint64_t narrow(uint64_t length);
    void restoreLimit(uint64_t previous);

private:
    bool fill();

    wxFile *file;
    const uint8_t *memory;
    std::unique_ptr<uint8_t[]> buffer;
    size_t bufferStart; // next unread byte of the buffer
    size_t bufferEnd;
    uint64_t pos; // stream position of the next byte
    uint64_t limitPos;
    uint64_t length; // of the whole stream
    bool readError;
    bool damage = false;
    std::vector<std::string> rangeNotes;
};

// The extent of one chunk's payload: narrows the reader to it and, when it
// ends, skips what its handler left unread and restores the parent's limit.
class chunkScope {
public:
    chunkScope(chunkReader &reader, uint64_t payloadLength) : in(reader), previous(reader.narrow(payloadLength)) {}
    ~chunkScope()
    {
        in.skip(in.remaining());
        in.restoreLimit(previous);
    }
    chunkScope(const chunkScope &) = delete;
    chunkScope &operator=(const chunkScope &) = delete;

private:
    chunkReader &in;
    uint64_t previous;
};

// A chunk header: four id characters and the payload length. The length is
// already checked: negative and zero lengths give 0, and a length beyond
// the end of the enclosing chunk is cut to that end (both note damage: the
// writer never stores them).
struct chunkHeader {
    char id[5] = {0, 0, 0, 0, 0};
    uint64_t length = 0;
    bool is(const char *other) const;
};

// Reads the next chunk header; false when fewer than 8 bytes remain (any
// such bytes are damage: chunks follow each other without padding).
bool readChunkHeader(chunkReader &in, chunkHeader &header);
