// Entry point of the GUI test programs: a real wxApp under Xvfb, then the
// tests. A warning or critical from the toolkit fails the test it came in
// (or the program, outside any test): support/toolkitMessages.h.
#include "support/toolkitMessages.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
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
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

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
    bool complained = reportOutsideTests("while the program started");
    int rc = RUN_ALL_TESTS();
    complained = reportOutsideTests("outside the tests") || complained;
    wxTheApp->OnExit();
    wxEvtHandler::RemoveFilter(&fileDialogs);
    wxEntryCleanup();
    complained = reportOutsideTests("while the program ended") || complained;
    return rc != 0 ? rc : complained ? 1 : 0;
}
