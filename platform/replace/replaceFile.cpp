#include "platform/replace/replaceFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINK_HOPS = 40; // as the kernel's own limit
constexpr const char *TEMPORARY_SUFFIX = ".tmp";

std::atomic<unsigned> serial{0};

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest tail after the prefix: "PID-N.tmp" with the nine digits of
// any process number and the ten of any serial.
constexpr size_t LONGEST_TAIL = 9 + 1 + 10 + 4;

// The longest file name the target's folder takes (255 on most).
size_t nameLimit(const std::string &folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// The prefix every temporary file of this target begins with: ".NAME~",
// with NAME cut (at a whole UTF-8 character) where the whole temporary name
// would pass the folder's limit, so that a target of a name as long as the
// folder takes can still be replaced.
std::string temporaryPrefix(const std::string &target)
{
    std::string name = nameOf(target);
    const size_t limit = nameLimit(folderOf(target));
    const size_t room = limit > LONGEST_TAIL + 2 ? limit - LONGEST_TAIL - 2 : 1;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return "." + name + "~";
}

// The writing process of a temporary file name of this target, or 0 when
// the name is none of ours.
long writerOf(const std::string &entry, const std::string &prefix)
{
    const size_t suffix = std::strlen(TEMPORARY_SUFFIX);
    if (entry.size() <= prefix.size() + suffix || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix, suffix, TEMPORARY_SUFFIX) != 0)
        return 0;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size())
        return 0;
    for (size_t i = 0; i < middle.size(); ++i)
        if (i != dash && (middle[i] < '0' || middle[i] > '9'))
            return 0;
    if (dash > 9)
        return 0; // no process number is that long
    return std::strtol(middle.substr(0, dash).c_str(), nullptr, 10);
}

bool processRuns(long pid)
{
    if (pid <= 0)
        return true; // not ours to judge
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// The folder's entries reach the disk: a rename is only durable then.
void syncFolder(const std::string &folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

// Whether the existing file may be written: its permissions must allow it
// for this process, and a file nobody may write (0444) stays protected even
// for a process that could override that.
bool writable(const std::string &path, const struct stat &status)
{
    return (status.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

} // namespace

replaceFile::~replaceFile()
{
    abort();
}

std::string replaceFile::resolveLinks(const std::string &target)
{
    std::string path = target;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof(buffer) - 1);
        if (length <= 0)
            return path;
        const std::string link(buffer, static_cast<size_t>(length));
        path = link[0] == '/' ? link : folderOf(path) + "/" + link;
    }
    return path;
}

std::string replaceFile::temporaryName(const std::string &target, long pid, unsigned n)
{
    return folderOf(target) + "/" + temporaryPrefix(target) + std::to_string(pid) + "-" + std::to_string(n) +
           TEMPORARY_SUFFIX;
}

int replaceFile::removeStaleTemporaries(const std::string &target)
{
    const std::string folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long pid = writerOf(name, prefix);
        if (pid <= 0 || processRuns(pid))
            continue;
        const std::string path = folder + "/" + name;
        struct stat status;
        // Only regular files: a name of the pattern that is something else
        // is not ours.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

int replaceFile::open(const std::string &target)
{
    abort();
    if (target.empty() || target.back() == '/')
        return REPLACE_CREATE_FAILED;
    finalPath = resolveLinks(target);
    keepMode = false;
    struct stat status;
    if (::stat(finalPath.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return REPLACE_CREATE_FAILED;
        if (!writable(finalPath, status))
            return REPLACE_PROTECTED;
        keepMode = true;
        mode = status.st_mode & 07777;
    }
    removeStaleTemporaries(finalPath);
    const long pid = static_cast<long>(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(finalPath, pid, serial++);
        // Private while it is written; the mode comes at the commit.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return REPLACE_OK;
        if (errno != EEXIST)
            break;
    }
    temporary.clear();
    return REPLACE_CREATE_FAILED;
}

int replaceFile::commit()
{
    if (fd < 0)
        return REPLACE_WRITE_FAILED;
    if (!keepMode) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fsync(fd) == 0;
    ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    fd = -1;
    if (ok)
        ok = ::rename(temporary.c_str(), finalPath.c_str()) == 0;
    if (!ok) {
        abort();
        return REPLACE_WRITE_FAILED;
    }
    temporary.clear();
    syncFolder(folderOf(finalPath));
    return REPLACE_OK;
}

void replaceFile::abort()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}
