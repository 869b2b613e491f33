// Entry point of the GUI test programs: a real wxApp under Xvfb, then the
// tests. A warning or critical from the toolkit fails the test it came in
// (or the program, outside any test): support/toolkitMessages.h.
#include "model/vadoProject.h"
#include "support/toolkitMessages.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Tells the messages that came while no test ran; true when there were any.
bool reportOutsideTests(const char *when)
{
    const std::vector<std::string> lines = toolkitMessages::takeOutsideTests();
    for (const std::string &line : lines)
        fprintf(stderr, "the toolkit complained %s: %s\n", when, line.c_str());
    return !lines.empty();
}
// A folder as GLib (the toolkit's file chooser, its recently used files)
// names it, by the name of GLib's function; the tests reach GLib through
// the loaded toolkit, as support/toolkitMessages.h does.
wxString toolkitFolder(const char *function)
{
    using folderCall = const char *(*)();
    const auto call = reinterpret_cast<folderCall>(dlsym(RTLD_DEFAULT, function));
    const char *folder = call ? call() : nullptr;
    return folder ? wxString::FromUTF8(folder) : wxString::Format("(%s answers nothing)", function);
}
// The folders the program and the toolkit use, as they stood when the
// program started, before any test ran: some tests give themselves a home
// of their own for a while (HOME set to a folder of the test's), and GLib
// keeps the first home it is asked for, so a later reading would tell
// which test asked first, not where the program started.
std::vector<std::pair<const char *, wxString>> &foldersAtStart()
{
    static std::vector<std::pair<const char *, wxString>> folders;
    return folders;
}

void noteFoldersAtStart()
{
    const wxStandardPathsBase &paths = wxStandardPaths::Get();
    foldersAtStart() = {
        {"home", wxGetHomeDir()},
        {"default configuration", vadoProject::userDefaultsPath()},
        {"configuration", paths.GetUserConfigDir()},
        {"data", paths.GetUserDataDir()},
        {"local data", paths.GetUserLocalDataDir()},
        {"documents", paths.GetDocumentsDir()},
        {"toolkit home", toolkitFolder("g_get_home_dir")},
        {"toolkit configuration", toolkitFolder("g_get_user_config_dir")},
        {"toolkit data (recently used files)", toolkitFolder("g_get_user_data_dir")},
        {"toolkit cache", toolkitFolder("g_get_user_cache_dir")},
        {"toolkit runtime", toolkitFolder("g_get_user_runtime_dir")},
    };
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

// Every window test program runs in a home of its own (scripts/own-home.sh,
// which scripts/own-display.sh goes through): a default configuration the
// user saved (pens renamed, other settings) would change what the windows
// show, and a test that saves would overwrite the user's. Every folder the
// program and the toolkit read settings from or write to lies inside that
// fresh home, which is neither the home the tests were started with nor
// the account's.
TEST(OwnHome, ProgramAndToolkitKeepToAHomeOfTheirOwn)
{
    const char *own = std::getenv("QV_TEST_OWN_HOME");
    const char *started = std::getenv("QV_TEST_USER_HOME");
    ASSERT_TRUE(own && started)
        << "not started through scripts/own-display.sh, which gives the program a home of its own";
    const std::string home = own;
    ASSERT_FALSE(home.empty());
    std::vector<std::string> userHomes = {started};
    if (const passwd *account = getpwuid(getuid()))
        userHomes.emplace_back(account->pw_dir);
    for (const std::string &user : userHomes) {
        if (user.empty())
            continue;
        const wxFileName userFolder = wxFileName::DirName(user);
        EXPECT_FALSE(wxFileName::DirName(home).SameAs(userFolder)) << home << " is the user's home";
        EXPECT_NE(user.rfind(home + "/", 0), 0u) << "the user's home " << user << " lies inside " << home;
    }

    for (const auto &[what, folder] : foldersAtStart()) {
        const std::string path = folder.utf8_string();
        EXPECT_TRUE(path == home || path.rfind(home + "/", 0) == 0) << what << ": " << path << " is outside " << home;
    }
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Before the toolkit starts: GLib takes its writer only before the
    // first message.
    if (!toolkitMessages::install()) {
        fprintf(stderr, "GLib's log writer cannot be set: the toolkit's complaints would go unseen\n");
        return 1;
    }
    wxApp::SetInstance(new TestApp);
    int wxArgc = 1;
    char *wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        fprintf(stderr, "cannot initialise wxWidgets (no display?)\n");
        return 1;
    }
    toolkitMessages::fileDialogsPutAway fileDialogs;
    wxEvtHandler::AddFilter(&fileDialogs);
    wxTheApp->CallOnInit();
    wxLog::EnableLogging(false);
    noteFoldersAtStart();
    bool complained = reportOutsideTests("while the program started");
    int rc = RUN_ALL_TESTS();
    complained = reportOutsideTests("outside the tests") || complained;
    wxTheApp->OnExit();
    wxEvtHandler::RemoveFilter(&fileDialogs);
    wxEntryCleanup();
    complained = reportOutsideTests("while the program ended") || complained;
    return rc != 0 ? rc : complained ? 1 : 0;
}
