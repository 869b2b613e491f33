#pragma once

// The file an export writes: a temporary file beside the target, renamed
// over it only when every write and the close succeeded, so that a failed
// export leaves neither a broken file nor a destroyed previous one. The
// replacement itself (links written through, write-protected files
// refused, the replaced file's mode kept, syncs) is replaceFile's.

#include "platform/replace/replaceFile.h"

#include <cstddef>
#include <cstdio>
#include <string>

class exportFile {
public:
    exportFile() = default;
    // Removes the temporary file unless commit succeeded.
    ~exportFile();
    exportFile(const exportFile &) = delete;
    exportFile &operator=(const exportFile &) = delete;

    // Creates the temporary file beside path (UTF-8). RESULT_OK, or
    // RESULT_CREATE_FAILED when it cannot be created or the target is
    // write-protected.
    int open(const char *path);
    // The stream to write to while the file is open.
    std::FILE *stream() const { return file; }
    // Closes the stream and renames the file over the target. RESULT_OK;
    // RESULT_WRITE_FAILED when a write, the close, the sync or the rename
    // failed; the temporary file is removed then.
    int commit();
    // Closes and removes the temporary file.
    void abort();

private:
    std::FILE *file = nullptr;
    replaceFile replacement;
};

// Writes the bytes; false unless all of them were taken.
bool writeBytes(std::FILE *out, const char *data, size_t length);
inline bool writeText(std::FILE *out, const std::string &text)
{
    return writeBytes(out, text.data(), text.size());
}
