// The pen and project settings dialogs worked by the wheel through the X
// server, each edition: the dialogs do not scroll, so the wheel over a spin
// field, a choice or a slider without the keyboard focus changes nothing
// (no pen written, none appended, the project not marked changed); a
// focused field takes it; a focused pen box moves among the pens but never
// to "Append new pen...", which a key still chooses.
#include "guiEnvironment.h"
#include "wheelInput.h"

#include "support/toolkitMessages.h"

#if QV_EDITION_TOOL
#include "edition/DlgPenSettings.h"
#include "edition/DlgProjectSettings.h"
#else
#include "app/DlgPenSettings.h"
#include "app/DlgProjectSettings.h"
#endif
#include "model/penData.h"
#include "widgets/toolkitLayout.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// Every pen record as its bytes.
std::vector<std::vector<unsigned char>> penRecords()
{
    std::vector<std::vector<unsigned char>> records;
    for (const penData *pen : testProject()->pens) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(pen);
        records.emplace_back(bytes, bytes + sizeof(penData));
    }
    return records;
}

// The pages of the dialog's notebooks (none: the dialog itself once).
std::vector<std::pair<wxNotebook *, size_t>> pagesOf(wxWindow *dialog)
{
    std::vector<wxWindow *> books;
    collectControls(
        dialog, [](wxWindow *w) { return dynamic_cast<wxNotebook *>(w) != nullptr; }, books);
    std::vector<std::pair<wxNotebook *, size_t>> pages;
    for (wxWindow *w : books)
        for (size_t i = 0; i < static_cast<wxNotebook *>(w)->GetPageCount(); ++i)
            pages.emplace_back(static_cast<wxNotebook *>(w), i);
    if (pages.empty())
        pages.emplace_back(nullptr, 0);
    return pages;
}

// The dialog shown whole on the screen, in front.
void showWhole(wxDialog *dialog)
{
    if (!dialog->IsShown())
        dialog->Show();
    dialog->Move(40, 40);
    dialog->Raise();
    runToolkitEventsUntil([&] { return dialog->IsShownOnScreen() && dialog->GetScreenPosition().y >= 40; }, 30);
    runToolkitEvents();
}

wxPoint middleOf(wxWindow *control)
{
    const wxSize size = control->GetSize();
    return control->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

class DialogWheel : public guiTest {
protected:
    void SetUp() override
    {
        guiTest::SetUp();
        ASSERT_TRUE(toolkitMessages::installed()) << "the toolkit's messages are not watched";
#if !QV_EDITION_TOOL
        defaultsWithoutDevices(testProject());
#endif
        MainWin *window = openMainWindow();
        runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30);
        ASSERT_NE(xDisplay(), nullptr);
    }
    void TearDown() override
    {
        if (windowPenDialog())
            testWindow()->ClosePenSettingsDialog();
        flushPendingDeletes();
        guiTest::TearDown();
    }
    wxDialog *openPenDialog()
    {
        wxCommandEvent command(wxEVT_MENU, ID_MENU_PEN_SETTINGS);
        testWindow()->OnMenu(command);
        wxDialog *dialog = windowPenDialog();
        if (dialog)
            showWhole(dialog);
        return dialog;
    }
    std::unique_ptr<DlgProjectSettings> openProjectSettings()
    {
        auto dialog = std::make_unique<DlgProjectSettings>(testWindow(), "Project Settings", testProject(),
                                                           testWindow()->ColourDialog());
        showWhole(dialog.get());
        return dialog;
    }
    // Three notches (down, down, up) over every control of every page of
    // the dialog, the keyboard focus on its OK button: each control keeps
    // its value. Counts the controls worked.
    int wheelOverEveryControl(wxDialog *dialog, const std::string &what)
    {
        int turned = 0;
        auto *ok = dialog->FindWindow(wxID_OK);
        EXPECT_NE(ok, nullptr) << what;
        const wxRect screen = wxDisplay(0u).GetGeometry();
        for (const auto &[book, page] : pagesOf(dialog)) {
            if (book) {
                book->SetSelection(page);
                runToolkitEvents();
            }
            std::vector<wxWindow *> controls;
            collectControls(dialog, wheelTurnsIt, controls);
            for (wxWindow *control : controls) {
                const std::string where =
                    what + (book ? " / " + book->GetPageText(page).utf8_string() : "") + " / " + controlName(control);
                if (ok) {
                    ok->SetFocus();
                    runToolkitEvents();
                }
                EXPECT_NE(wxWindow::FindFocus(), control) << where;
                const wxPoint middle = middleOf(control);
                if (!screen.Contains(middle)) {
                    ADD_FAILURE() << where << ": off the screen";
                    continue;
                }
                pointerTo(middle);
                const std::string before = wheelValueOf(control);
                for (const bool down : {true, true, false}) {
                    EXPECT_TRUE(turnWheel(down));
                    EXPECT_EQ(wheelValueOf(control), before) << where << ": the wheel changed it";
                }
                ++turned;
            }
        }
        return turned;
    }
};

} // namespace

// Every spin field, choice, slider and the pen box of the pen dialog, none
// of them focused: no pen is written, none appended, and the project stays
// saved.
TEST_F(DialogWheel, ThePenDialogsControlsWithoutFocusKeepEveryPen)
{
    wxDialog *dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    const auto pens = penRecords();
    ASSERT_FALSE(pens.empty());
    const int turned = wheelOverEveryControl(dialog, "pen settings");
    EXPECT_EQ(testProject()->pens.size(), pens.size()) << "the wheel appended pens";
    EXPECT_TRUE(penRecords() == pens) << "the wheel changed a pen";
    EXPECT_TRUE(testProject()->projectSaved) << "the project is marked changed";
    // The pen box and the dialog's sliders and fields at least.
    EXPECT_GE(turned, 3);
}

// The same over the project settings, every page: every control keeps its
// value, so OK would store what was there.
TEST_F(DialogWheel, TheProjectSettingsControlsWithoutFocusKeepTheirValues)
{
    auto dialog = openProjectSettings();
    const auto pens = penRecords();
    const int turned = wheelOverEveryControl(dialog.get(), "project settings");
    EXPECT_GE(turned, 2);
    EXPECT_TRUE(penRecords() == pens);
    EXPECT_TRUE(testProject()->projectSaved) << "the project is marked changed";
}

// The pen box with the keyboard focus on the last pen: a notch down would
// reach "Append new pen...", and stays where it is; a notch up chooses the
// pen before, as GTK's box does; the Down key then reaches the command,
// which appends a pen.
TEST_F(DialogWheel, AFocusedPenBoxNeverRunsItsCommandFromTheWheel)
{
    wxDialog *dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<wxWindow *> boxes;
    collectControls(
        dialog, [](wxWindow *w) { return dynamic_cast<vadoPenComboBox *>(w) != nullptr; }, boxes);
    ASSERT_EQ(boxes.size(), 1u);
    auto *box = static_cast<vadoPenComboBox *>(boxes.front());
    const int penCount = static_cast<int>(testProject()->pens.size());
    ASSERT_GE(penCount, 2);
    ASSERT_EQ(static_cast<int>(box->GetCount()), penCount + 1);
    // The last pen chosen, as a click would.
    box->SetSelection(penCount - 1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
    chosen.SetEventObject(box);
    chosen.SetInt(penCount - 1);
    box->ProcessWindowEvent(chosen);
    box->SetFocus();
    ASSERT_TRUE(runToolkitEventsUntil([&] { return wxWindow::FindFocus() == box; }))
        << "the box did not get the keyboard focus";
    pointerTo(middleOf(box));
    const auto pens = penRecords();
    // Each notch is waited for by what it does, so the notches that must do
    // nothing are known to have been handled once a later one has: GTK
    // handles them in order.
    ASSERT_TRUE(turnWheel(false));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 2; }))
        << "the focused box did not take the wheel";
    ASSERT_TRUE(turnWheel(true));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 1; }))
        << "the focused box did not take the wheel back to the last pen";
    for (int notch = 0; notch < 3; ++notch)
        ASSERT_TRUE(turnWheel(true));
    ASSERT_TRUE(turnWheel(false));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 2; }))
        << "the notch after those that would reach the command was not taken";
    EXPECT_EQ(static_cast<int>(testProject()->pens.size()), penCount) << "the wheel appended a pen";
    EXPECT_TRUE(penRecords() == pens);
    ASSERT_TRUE(turnWheel(true));
    ASSERT_TRUE(runToolkitEventsUntil([&] { return box->GetSelection() == penCount - 1; }));
    // The keys still reach the command.
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    EXPECT_TRUE(runToolkitEventsUntil([&] { return static_cast<int>(testProject()->pens.size()) == penCount + 1; }))
        << "the Down key did not append a pen";
}

// A spin field with the keyboard focus takes the wheel as GTK's field does.
TEST_F(DialogWheel, AFocusedFieldTakesTheWheel)
{
    auto settings = openProjectSettings();
    wxSpinCtrl *field = nullptr;
    wxDialog *dialog = nullptr;
    for (wxDialog *candidate : {static_cast<wxDialog *>(settings.get()), openPenDialog()}) {
        if (!candidate)
            continue;
        showWhole(candidate);
        for (const auto &[book, page] : pagesOf(candidate)) {
            if (book) {
                book->SetSelection(page);
                runToolkitEvents();
            }
            std::vector<wxWindow *> spins;
            collectControls(
                candidate, [](wxWindow *w) { return dynamic_cast<wxSpinCtrl *>(w) != nullptr; }, spins);
            if (!spins.empty()) {
                field = static_cast<wxSpinCtrl *>(spins.front());
                break;
            }
        }
        if (field) {
            dialog = candidate;
            break;
        }
    }
    ASSERT_NE(field, nullptr) << "no spin field in the dialogs";
    field->SetFocus();
    runToolkitEventsUntil([&] { return wxWindow::FindFocus() == field; }, 10);
    pointerTo(middleOf(field));
    const int before = field->GetValue();
    const bool up = before < field->GetMax();
    ASSERT_TRUE(turnWheel(!up));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return field->GetValue() != before; }, 10))
        << controlName(field) << " in " << dialog->GetTitle().utf8_string() << " did not take the wheel";
}

// A guarded dialog's spin field made after the dialog is shown, and one made
// hidden and shown later: neither follows the wheel without the focus.
TEST_F(DialogWheel, ControlsMadeOrShownLaterAreGuardedToo)
{
    wxDialog dialog(testWindow(), wxID_ANY, "later");
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    auto *ok = new wxButton(&dialog, wxID_OK);
    auto *hidden =
        new wxSpinCtrl(&dialog, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1), wxSP_ARROW_KEYS, 0, 100, 50);
    hidden->Hide();
    sizer->Add(ok, 0, wxALL, 5);
    sizer->Add(hidden, 0, wxALL, 5);
    dialog.SetSizer(sizer);
    guardWheelInDialog(&dialog);
    showWhole(&dialog);
    auto *made =
        new wxSpinCtrl(&dialog, wxID_ANY, wxString(), wxDefaultPosition, wxSize(160, -1), wxSP_ARROW_KEYS, 0, 100, 50);
    sizer->Add(made, 0, wxALL, 5);
    hidden->Show();
    dialog.SetSize(wxSize(300, 300));
    dialog.Layout();
    runToolkitEventsUntil([&] { return made->IsShownOnScreen() && hidden->IsShownOnScreen(); }, 10);
    runToolkitEvents();
    for (wxSpinCtrl *field : {made, hidden}) {
        ok->SetFocus();
        runToolkitEvents();
        pointerTo(middleOf(field));
        for (const bool down : {true, false, false})
            ASSERT_TRUE(turnWheel(down));
        EXPECT_EQ(field->GetValue(), 50) << (field == made ? "made later" : "shown later");
    }
}
