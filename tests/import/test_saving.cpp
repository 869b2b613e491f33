// How every writer replaces its file: the project file, the exports and the
// DXF writer all write beside the target and rename over it. A symbolic
// link is written through, a write-protected file is refused with the
// writer's error, the replaced file keeps its mode, and temporary files
// that a killed save left behind are removed by the next save.

#include "importTestSupport.h"

#include "dxf/dxfrModel.h"
#include "exchange/exportCSV.h"
#include "exchange/exportHPGL.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"
#include "platform/replace/replaceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Every fsync of this program is recorded (what it synced, and what the
// target held then) before it is done.
struct syncRecord {
    std::string path;
    std::string targetThen;
};
std::vector<syncRecord> *syncRecords = nullptr;
std::string syncWatchedTarget;

extern "C" int fsync(int fd)
{
    if (syncRecords) {
        char path[4096];
        const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof(path) - 1);
        std::string target;
        if (FILE *in = std::fopen(syncWatchedTarget.c_str(), "rb")) {
            char buffer[64];
            const size_t got = std::fread(buffer, 1, sizeof(buffer), in);
            target.assign(buffer, got);
            std::fclose(in);
        }
        syncRecords->push_back({length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string(), target});
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

struct writer {
    const char *name;
    // 0 when written, else the writer's failure (the DXF writer's -1).
    std::function<int(projectData &, const std::string &)> write;
    int refused; // what a write-protected target gives
};

std::vector<writer> writers()
{
    return {
        {"project file", [](projectData &p, const std::string &path) { return vadoProject().save(path, &p, false); },
         RESULT_CREATE_FAILED},
        {"CSV export", [](projectData &p, const std::string &path) { return exportCSV(path.c_str(), 0, ';', &p); },
         RESULT_CREATE_FAILED},
        {"HPGL export", [](projectData &p, const std::string &path) { return exportHPGL(path.c_str(), 0.01f, &p); },
         RESULT_CREATE_FAILED},
        {"DXF writer",
         [](projectData &, const std::string &path) { return dxfrModel().writeFile(path.c_str()) ? 0 : -1; }, -1},
    };
}

class savingTest : public importTest {
protected:
    void SetUp() override
    {
        importTest::SetUp();
        auto *element = new entityPrimary(&project, project.rootGroup);
        element->points = vado_geom_realloc(nullptr, 2);
        std::memset(element->points, 0, 2 * sizeof(geometryPoint));
        element->points[1].x = 10;
        element->pointCount = 2;
        element->pen = project.pens[0];
        project.rootGroup->addChild(element, nullptr, false, false);
        element->updateGeometry(true);
    }
    std::vector<std::string> entries() const { return folderEntries(folder); }
    void clearFolder()
    {
        for (const std::string &name : entries()) {
            const std::string path = folder + "/" + name;
            chmod(path.c_str(), 0600);
            unlink(path.c_str());
        }
    }
    static mode_t modeOf(const std::string &path)
    {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
    // A process number that surely runs no process any more.
    static long deadProcess()
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        int status = 0;
        waitpid(child, &status, 0);
        return child;
    }
};

TEST_F(savingTest, ALinkIsWrittenThroughToItsTarget)
{
    for (const writer &w : writers()) {
        SCOPED_TRACE(w.name);
        clearFolder();
        const std::string target = writeFile("real.out", "old");
        ASSERT_EQ(symlink("real.out", (folder + "/link.out").c_str()), 0);
        ASSERT_EQ(w.write(project, folder + "/link.out"), 0);
        struct stat status;
        ASSERT_EQ(lstat((folder + "/link.out").c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays a link";
        EXPECT_NE(readFileText(target), "old") << "its target has the new content";
        EXPECT_EQ(entries(), (std::vector<std::string>{"link.out", "real.out"}));
    }
}

TEST_F(savingTest, AWriteProtectedFileIsRefusedAndKept)
{
    hostCalls.clearErrors();
    for (const writer &w : writers()) {
        SCOPED_TRACE(w.name);
        clearFolder();
        const std::string target = writeFile("kept.out", "old");
        ASSERT_EQ(chmod(target.c_str(), 0444), 0);
        EXPECT_EQ(w.write(project, target), w.refused);
        EXPECT_EQ(readFileText(target), "old");
        EXPECT_EQ(modeOf(target), 0444u);
        EXPECT_EQ(entries(), std::vector<std::string>{"kept.out"}) << "no temporary file stays";
    }
    // The project file tells the user that it could not be saved.
    EXPECT_TRUE(hostCalls.errors.empty());
    EXPECT_EQ(hostCalls.errorMessages, std::vector<std::string>{"Could not save file!"});
}

TEST_F(savingTest, TheReplacedFileKeepsItsMode)
{
    const mode_t mask = umask(022);
    for (const writer &w : writers()) {
        SCOPED_TRACE(w.name);
        clearFolder();
        for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
            const std::string target = writeFile("private.out", "old");
            ASSERT_EQ(chmod(target.c_str(), mode), 0);
            ASSERT_EQ(w.write(project, target), 0);
            EXPECT_EQ(modeOf(target), mode);
        }
        ASSERT_EQ(w.write(project, folder + "/new.out"), 0);
        EXPECT_EQ(modeOf(folder + "/new.out"), 0644u) << "a new file: what the umask allows";
    }
    umask(mask);
}

TEST_F(savingTest, TemporaryFilesOfKilledSavesAreRemovedByTheNextSave)
{
    for (const writer &w : writers()) {
        SCOPED_TRACE(w.name);
        clearFolder();
        const std::string target = folder + "/job.out";
        const std::string stale = replaceFile::temporaryName(target, deadProcess(), 3);
        const std::string running = replaceFile::temporaryName(target, static_cast<long>(getppid()), 0);
        const std::string otherTarget = replaceFile::temporaryName(folder + "/other.out", deadProcess(), 0);
        for (const std::string &path : {stale, running, otherTarget}) {
            FILE *out = std::fopen(path.c_str(), "w");
            ASSERT_NE(out, nullptr);
            std::fclose(out);
        }
        ASSERT_EQ(w.write(project, target), 0);
        const std::vector<std::string> left = entries();
        auto has = [&](const std::string &path) {
            return std::find(left.begin(), left.end(), path.substr(path.rfind('/') + 1)) != left.end();
        };
        EXPECT_FALSE(has(stale)) << "the killed process's file is gone";
        EXPECT_TRUE(has(running)) << "a running process's file stays";
        EXPECT_TRUE(has(otherTarget)) << "another target's file stays";
        EXPECT_TRUE(has(target));
        EXPECT_EQ(left.size(), 3u);
    }
}

// The new content reaches the disk before it replaces the old: the
// temporary file is synced while the target still holds the old content,
// and the folder after the rename, so that a power failure leaves the old
// file or the new one, whole.
TEST_F(savingTest, TheFileIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    for (const writer &w : writers()) {
        SCOPED_TRACE(w.name);
        clearFolder();
        const std::string target = writeFile("synced.out", "old");
        std::vector<syncRecord> records;
        syncWatchedTarget = target;
        syncRecords = &records;
        const int result = w.write(project, target);
        syncRecords = nullptr;
        ASSERT_EQ(result, 0);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_NE(records[0].path.find("/.synced.out~"), std::string::npos) << records[0].path;
        EXPECT_EQ(records[0].targetThen, "old");
        EXPECT_EQ(records[1].path, folder);
        EXPECT_NE(records[1].targetThen, "old");
    }
}

// A name as long as the folder takes (255 bytes on ext4 and tmpfs) saves
// and saves again: the temporary name beside it is cut to fit, also in the
// middle of a long run of two-byte characters, and the next save's sweep
// still finds what a killed save of that target left.
TEST_F(savingTest, NamesAsLongAsTheFolderTakesSave)
{
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 30);
    std::string umlauts;
    while (umlauts.size() + 2 <= static_cast<size_t>(limit) - 4)
        umlauts += "\xc3\xa4";
    const std::vector<std::string> names = {std::string(static_cast<size_t>(limit) - 4, 'n') + ".out",
                                            std::string(static_cast<size_t>(limit) - 15, 'n') + ".out"};
    for (const writer &w : writers()) {
        for (const std::string &name : names) {
            SCOPED_TRACE(std::string(w.name) + " " + std::to_string(name.size()));
            clearFolder();
            const std::string target = folder + "/" + name;
            const std::string stale = replaceFile::temporaryName(target, deadProcess(), 3);
            EXPECT_LE(stale.size() - folder.size() - 1, static_cast<size_t>(limit));
            FILE *out = std::fopen(stale.c_str(), "w");
            ASSERT_NE(out, nullptr);
            std::fclose(out);
            ASSERT_EQ(w.write(project, target), 0);
            ASSERT_EQ(w.write(project, target), 0) << "and again";
            EXPECT_EQ(entries(), std::vector<std::string>{name}) << "the stale file was swept";
        }
    }
    // Two-byte characters are cut whole: the name part stays valid UTF-8.
    const std::string target = folder + "/" + umlauts + ".out";
    const std::string temporary = replaceFile::temporaryName(target, 4194304, 4000000000u);
    const std::string name = temporary.substr(folder.size() + 1);
    EXPECT_LE(name.size(), static_cast<size_t>(limit));
    const std::string cut = name.substr(1, name.find('~') - 1);
    EXPECT_EQ(cut.size() % 2, 0u);
    EXPECT_EQ(cut, umlauts.substr(0, cut.size()));
    clearFolder();
    ASSERT_EQ(writers()[1].write(project, target), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{umlauts + ".out"});
}

// Every temporary file has the one pattern its sweep recognises.
TEST(replaceFileNames, OnePatternBesideTheTarget)
{
    EXPECT_EQ(replaceFile::temporaryName("/a/b/job.zizer", 42, 7), "/a/b/.job.zizer~42-7.tmp");
    EXPECT_EQ(replaceFile::temporaryName("job.csv", 1, 0), "./.job.csv~1-0.tmp");
}

} // namespace
