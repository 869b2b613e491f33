// A failed Project > Import through the real main window, the same tests in
// both editions: the project and the open pen settings dialog are as they
// were (its pen box ends with "Append new pen..." as before), and the user
// is told why in one box.
#pragma once

#include "commandsTestSupport.h"

#include "exchange/ui/DlgImportDXF.h"
#include "exchange/ui/DlgImportSVG.h"
#include "model/penData.h"
#include "model/textFields.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/msgdlg.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The entries of the first pen box among the window's descendants.
vadoPenComboBox *findPenBox(wxWindow *window)
{
    if (auto *box = dynamic_cast<vadoPenComboBox *>(window))
        return box;
    for (wxWindow *child : window->GetChildren())
        if (vadoPenComboBox *box = findPenBox(child))
            return box;
    return nullptr;
}

std::vector<wxString> entriesOf(vadoPenComboBox *box)
{
    std::vector<wxString> entries;
    for (unsigned int i = 0; i < box->GetCount(); ++i)
        entries.push_back(box->GetString(i));
    return entries;
}

std::vector<std::string> penNames(const projectData *project)
{
    std::vector<std::string> names;
    for (const penData *pen : project->pens)
        names.push_back(utf16beToString(pen->penName, PEN_NAME_TEXT_SIZE).utf8_string());
    return names;
}

class FailedImport : public windowCommandsTest {
protected:
    void TearDown() override
    {
        if (windowPenDialog()) {
            testWindow()->ClosePenSettingsDialog();
        }
        windowCommandsTest::TearDown();
    }
    // Project > Import of the file with its reader's dialog confirmed; the
    // one message box that follows is recorded.
    template <typename ReaderDialog> messageRecord importAnswered(const std::string &name)
    {
        messageRecord shown;
        wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx(name)),
                      wxExpectDismissableModal<ReaderDialog>(wxID_OK), recordedMessageBox(wxID_OK, &shown));
        return shown;
    }
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream out(dir.file(name), std::ios::binary);
        out << text;
    }
};

// A DXF holding only text makes pens up to pen 7 (its layer's colour) before
// it proves to hold nothing; an SVG makes a pen for its first colour before
// its arc ends the import. Both take their pens back out of the project and
// out of the open pen dialog.
TEST_F(FailedImport, ThePenDialogAndTheProjectStayAsTheyWere)
{
    write("text.dxf", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                      "0\nMTEXT\n8\n0\n62\n3\n10\n1\n20\n2\n40\n2.5\n1\nhello\n0\nENDSEC\n0\nEOF\n");
    write("arc.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path stroke='red' d='M0,0 L5,5'/>"
                     "<path stroke='blue' d='M0,0 A5,5 0 0 1 10,0'/></svg>");
    runMenu(ID_MENU_PEN_SETTINGS);
    ASSERT_NE(windowPenDialog(), nullptr);
    vadoPenComboBox *box = findPenBox(windowPenDialog());
    ASSERT_NE(box, nullptr);
    const std::vector<wxString> before = entriesOf(box);
    ASSERT_EQ(before.size(), testProject()->pens.size() + 1);
    EXPECT_EQ(before.back(), "Append new pen...");
    const std::vector<std::string> pens = penNames(testProject());
    // Every live pen box: the dialog's and the property panel's.
    auto allEntries = [] {
        std::vector<std::vector<wxString>> entries;
        for (vadoPenComboBox *live : testWindow()->PenBoxes()->LiveBoxes())
            entries.push_back(entriesOf(live));
        return entries;
    };
    const auto allBefore = allEntries();
    ASSERT_GE(allBefore.size(), 2u);

    auto expectAsBefore = [&](const messageRecord &shown, const std::string &file, const char *text) {
        SCOPED_TRACE(file);
        EXPECT_EQ(shown.shown, 1);
        EXPECT_EQ(shown.message, dir.wx(file) + ":\n" + text);
        EXPECT_EQ(entriesOf(box), before);
        EXPECT_EQ(allEntries(), allBefore);
        EXPECT_EQ(penNames(testProject()), pens);
    };
    expectAsBefore(importAnswered<DlgImportDXF>("text.dxf"), "text.dxf",
                   "File holds nothing that can be imported, loading failed!");
    expectAsBefore(importAnswered<DlgImportSVG>("arc.svg"), "arc.svg",
                   "Unsupported variant of file format, loading canceled!");

    EXPECT_EQ(elementCount(), 0);
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_TRUE(testProject()->projectEmpty);
}

// A successful import that adds pens still shows them in the dialog, before
// its "Append new pen...".
TEST_F(FailedImport, PensOfASuccessfulImportJoinThePenDialog)
{
    write("two.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path stroke='red' d='M0,0 L5,5'/>"
                     "<path stroke='blue' d='M0,0 L5,0'/></svg>");
    runMenu(ID_MENU_PEN_SETTINGS);
    ASSERT_NE(windowPenDialog(), nullptr);
    vadoPenComboBox *box = findPenBox(windowPenDialog());
    ASSERT_NE(box, nullptr);
    const size_t pens = testProject()->pens.size();
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), wxExpectModal<wxFileDialog>(dir.wx("two.svg")),
                  wxExpectDismissableModal<DlgImportSVG>(wxID_OK));
    ASSERT_EQ(testProject()->pens.size(), pens + 2);
    const std::vector<wxString> entries = entriesOf(box);
    ASSERT_EQ(entries.size(), pens + 3);
    const std::vector<std::string> names = penNames(testProject());
    EXPECT_EQ(entries[pens].utf8_string(), names[pens]);
    EXPECT_EQ(entries[pens + 1].utf8_string(), names[pens + 1]);
    EXPECT_EQ(entries.back(), "Append new pen...");
}

} // namespace
