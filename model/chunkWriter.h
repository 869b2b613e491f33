#pragma once

// Buffered writer of the project file's big-endian chunks. Everything goes
// through one buffer that is handed to the file in large blocks, so writing
// a point costs no system call. A chunk's length is patched when the chunk
// ends: in the buffer while it is still there, otherwise in the file.
//
// The first failure is kept (its result code and the name of what failed);
// everything written after it is dropped, so a writer can be used without
// checking every call and asked once at the end.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class wxFile;

class chunkWriter {
public:
    // Writes to an open, empty file from its start.
    explicit chunkWriter(wxFile *file);
    // Collects everything in memory (memory()).
    chunkWriter();
    chunkWriter(const chunkWriter &) = delete;
    chunkWriter &operator=(const chunkWriter &) = delete;

    void write(const void *data, size_t size);
    void putU16(uint16_t value);
    void putU32(uint32_t value);
    void putI32(int32_t value) { putU32(static_cast<uint32_t>(value)); }
    void putZeros(size_t count);
    // Four characters of a chunk id.
    void putId(const char *id);

    // Bytes written so far.
    uint64_t position() const { return flushed + buffer.size(); }

    // Writes the id and a zero length; returns the position of the length
    // field for endChunk.
    uint64_t beginChunk(const char *id);
    // Patches the length field: the bytes written after it. A chunk that
    // outgrows the signed 32-bit field fails the writer (RESULT_INVALID_DATA).
    void endChunk(uint64_t lengthField);
    // Overwrites four bytes already written with a big-endian value.
    void patchU32(uint64_t at, uint32_t value);

    // Hands the buffer to the file. False once the writer has failed.
    bool flush();

    // 0, or the result code of the first failure.
    int error() const { return errorCode; }
    bool failed() const { return errorCode != 0; }
    // Remembers the first failure; what names the element or file concerned.
    void fail(int code, const wxString &what = wxString());
    const wxString &failedName() const { return errorName; }

    // Memory mode: the bytes written.
    const std::vector<uint8_t> &memory() const { return buffer; }

private:
    bool writeToFile(const void *data, size_t size);

    wxFile *file;
    std::vector<uint8_t> buffer;
    uint64_t flushed; // bytes already handed to the file
    int errorCode;
    wxString errorName;
};
