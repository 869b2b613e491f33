/*
 * Lets an export write through a stdio stream to a temporary file and swap it in at the end. open
 * makes the replacement and a buffered stream on a copy of its descriptor; commit closes the
 * stream first and only then renames. An export that stops before commit ends in abort, by a call
 * or by the destructor.
 */
#include "exchange/exportFile.h"

#include "model/resultCodes.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Larger than stdio's default: exports write many short rows.
constexpr size_t EXPORT_BUFFER_SIZE = 1 << 20;
} // namespace

exportFile::~exportFile()
{
    abort();
}

int exportFile::open(const char *path)
{
    abort();
    if (!path || !*path)
        return RESULT_CREATE_FAILED;
    if (replacement.open(path) != REPLACE_OK)
        return RESULT_CREATE_FAILED;
    // The stream has a descriptor of its own: closing it leaves the
    // replacement's open for the sync.
    const int fd = ::fcntl(replacement.descriptor(), F_DUPFD_CLOEXEC, 0);
    file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!file) {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it is closed
        // here.
        if (fd >= 0)
            ::close(fd);
        replacement.abort();
        return RESULT_CREATE_FAILED;
    }
    std::setvbuf(file, nullptr, _IOFBF, EXPORT_BUFFER_SIZE);
    return RESULT_OK;
}

int exportFile::commit()
{
    if (!file)
        return RESULT_WRITE_FAILED;
    // The error flag has to be read before fclose, which ends the stream even when it fails. The
    // result of fclose counts too, since it flushes the last buffered bytes.
    const bool writeFailed = std::ferror(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    file = nullptr;
    if (writeFailed || closeFailed) {
        replacement.abort();
        return RESULT_WRITE_FAILED;
    }
    return replacement.commit() == REPLACE_OK ? RESULT_OK : RESULT_WRITE_FAILED;
}

void exportFile::abort()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    replacement.abort();
}

bool writeBytes(std::FILE *out, const char *data, size_t length)
{
    if (!out)
        return false;
    if (length == 0)
        return true;
    return std::fwrite(data, 1, length, out) == length;
}
