#include "exchange/exportFile.h"

#include "model/resultCodes.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Larger than stdio's default: exports write many short rows.
constexpr size_t EXPORT_BUFFER_SIZE = 1 << 20;
} // namespace

exportFile::~exportFile() { abort(); }

int exportFile::open(const char *path)
{
    abort();
    if (!path || !*path)
        return RESULT_CREATE_FAILED;
    target = path;
    // A short name of our own in the target's folder (so that the rename
    // stays on one file system), created exclusively; the process umask
    // applies to it as to any new file.
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + ".~export-" + std::to_string(static_cast<long>(getpid())) + "-" +
                    std::to_string(counter++) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            temporary.clear();
            return RESULT_CREATE_FAILED;
        }
        file = fdopen(fd, "wb");
        if (!file) {
            ::close(fd);
            ::unlink(temporary.c_str());
            temporary.clear();
            return RESULT_CREATE_FAILED;
        }
        std::setvbuf(file, nullptr, _IOFBF, EXPORT_BUFFER_SIZE);
        return RESULT_OK;
    }
    temporary.clear();
    return RESULT_CREATE_FAILED;
}

int exportFile::commit()
{
    if (!file)
        return RESULT_WRITE_FAILED;
    const bool writeFailed = std::ferror(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    file = nullptr;
    if (writeFailed || closeFailed) {
        ::unlink(temporary.c_str());
        temporary.clear();
        return RESULT_WRITE_FAILED;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        temporary.clear();
        return RESULT_CREATE_FAILED;
    }
    temporary.clear();
    return RESULT_OK;
}

void exportFile::abort()
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

bool writeBytes(std::FILE *out, const char *data, size_t length)
{
    if (!out)
        return false;
    if (length == 0)
        return true;
    return std::fwrite(data, 1, length, out) == length;
}
