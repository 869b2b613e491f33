// The tool edition's Process and settings commands through its real main
// window under Xvfb: Simulate with its box, the data-input steps, and the
// project settings dialog writing the project record (or, cancelled,
// nothing). Every modal dialog is answered by the toolkit's test hooks.
#include "canvas/commandsTestSupport.h"
#include "canvas/unitWords.h"
#include "canvas/userEdits.h"

#include "edition/DlgPenSettings.h"
#include "edition/DlgProjectSettings.h"
#include "model/entityGroup.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "model/vadoExternalIOLib.h"
#include "tova.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

// The commands and dialogs exercised below belong to the tool edition, so a build set up for
// another one stops at compile time instead of failing test by test.
static_assert(QV_EDITION_TOOL == 1, "built for the tool edition");

namespace {

// Answers the project settings dialog: the callback edits the shown dialog
// and clicks a button through the dialog's own command handler.
class settingsAnswer : public wxExpectModalBase<DlgProjectSettings> {
public:
    // The callback is taken by value and moved into the member. Lambdas that capture test locals
    // by reference are fine, because the answer is used within the wxTEST_DIALOG statement that
    // creates it.
    explicit settingsAnswer(std::function<void(DlgProjectSettings *)> edit) : edit(std::move(edit)) {}

protected:
    // The toolkit's modal hook calls this in place of running the dialog's modal loop, and the
    // value returned here becomes the result of ShowModal. The callback therefore has to click a
    // button that sets the return code. If an ASSERT inside the callback fails, it leaves only the
    // callback, and the code returned is whatever the dialog held at that moment.
    int OnInvoked(DlgProjectSettings *dialog) const override
    {
        edit(dialog);
        return dialog->GetReturnCode();
    }

private:
    std::function<void(DlgProjectSettings *)> edit;
};

// Calls the handler directly with a made-up button event. No event loop is needed, and the
// button's enabled state plays no part.
void click(DlgProjectSettings *dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    dialog->OnCommand(event);
}

// Decodes a fixed-size UTF-16BE record field into UTF-8, so that it compares directly with the
// string literals in the tests. The size is passed in because the array decays to a pointer.
std::string nameOf(const uint8_t *field, size_t size)
{
    return utf16beToString(field, size).ToStdString(wxConvUTF8);
}

} // namespace

// Our element plug-ins keep transcripts of their calls when the
// environment asks before they are loaded (the window loads them).
const bool pluginCallsRecorded = setenv("QV_PLUGIN_CALL_LOG", "1", 1) == 0;

// Adds nothing to the shared fixture. It gives these tests a suite name of their own.
class ToolWindow : public windowCommandsTest {};

// Opens the settings with one plug-in element selected, then reads the plug-in's own transcript of
// calls. The dialog is cancelled, so the expected call does not depend on anything being stored.
TEST_F(ToolWindow, ProjectSettingsTellTheSelectedPlugInOnceWithCapabilityZero)
{
    // Without the environment variable in place before the plug-ins load there would be no
    // transcript, and the count below would fail for a misleading reason.
    ASSERT_TRUE(pluginCallsRecorded);
    // The library list may be null and the plug-in may not be there. Both cases end in a skip,
    // since they say nothing about the settings command.
    vadoExternalIOLib *rectangle =
        primaryPluginLibs ? primaryPluginLibs->findByPath("priplugins/librectangle.so") : nullptr;
    if (!rectangle)
        GTEST_SKIP() << "the rectangle plug-in is not staged";
    // The log functions are exported by the plug-in itself and looked up by name in its loaded
    // library. A missing symbol gives null, which the asserts below catch before the first call.
    auto log =
        reinterpret_cast<size_t (*)(char *, size_t)>(tova_dlib_get_symbol(rectangle->handle, "qv_plugin_call_log"));
    auto clear = reinterpret_cast<void (*)()>(tova_dlib_get_symbol(rectangle->handle, "qv_plugin_clear_call_log"));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(clear, nullptr);
    entityBase *element = rectangle->createElement(nullptr, testProject(), false);
    ASSERT_NE(element, nullptr);
    // Selecting the element may itself reach the plug-in, so the transcript is cleared after this
    // step and just before the command. What is counted later then comes from the settings command
    // alone.
    windowSelection().addChild(element, nullptr, false, false);
    clear();
    wxTEST_DIALOG(runMenu(wxID_PREFERENCES), settingsAnswer([](DlgProjectSettings *d) { click(d, wxID_CANCEL); }));
    // Called with no buffer, the log function gives the length of the text. One more byte makes
    // room for the terminator, and the second call fills the buffer.
    std::string text(log(nullptr, 0) + 1, '\0');
    log(&text[0], text.size());
    size_t selects = 0;
    // Walks through the occurrences of the call name, restarting one character past the last hit
    // so that the loop moves on. For an entry of the form select(X,0,1) the first comma after the
    // hit starts the five characters ",0,1)" that are compared.
    for (size_t at = text.find("select("); at != std::string::npos; at = text.find("select(", at + 1)) {
        ++selects;
        // capability 0, reason 1 (refresh)
        EXPECT_EQ(text.substr(text.find(',', at), 5), ",0,1)") << text;
    }
    EXPECT_EQ(selects, 1u) << text;
    // The selection is emptied before the element leaves the root group, so it does not go on
    // referring to an element that is no longer in the project.
    windowSelection().clearList();
    testProject()->rootGroup->removeChild(element, true);
}

// The line starts at the origin, so no off movement adds to the estimate: 100 / 2500 = 0.04 s plus
// 0.45 s gives 0.49 s, shown with the six decimals of %f.
TEST_F(ToolWindow, SimulateShowsTheHandComputedTime)
{
    // The standard pen: on speed 2500 mm/s, tool off delay 450 ms. 100 mm
    // from the origin take 0.04 s, then the tool off delay.
    addLine("line", 0, 0, 100, 0);
    ASSERT_TRUE(testWindow()->GetMenuBar()->IsEnabled(ID_MENU_SIMULATE));
    messageRecord box;
    wxTEST_DIALOG(runMenu(ID_MENU_SIMULATE), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.message, "Estimated total process time: 0.490000 sec");
    EXPECT_TRUE(box.style & wxICON_INFORMATION);
}

// With nothing to draw, the tool off delay is not charged either: the result is exactly zero, and
// the box still appears.
TEST_F(ToolWindow, SimulateOnAnEmptyProjectShowsZero)
{
    messageRecord box;
    wxTEST_DIALOG(runMenu(ID_MENU_SIMULATE), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.message, "Estimated total process time: 0.000000 sec");
}

TEST_F(ToolWindow, TheStepCommandsAreHandledAndShowNothing)
{
    addLine("line", 0, 0, 10, 0);
    for (int id : {ID_MENU_INCREMENT, ID_MENU_DECREMENT, ID_MENU_RESET}) {
        EXPECT_TRUE(testWindow()->GetMenuBar()->IsEnabled(id)) << id;
        // ProcessWindowEvent returns true when a handler took the event and did not skip it. This
        // shows that the id is really bound, which an enabled menu item alone would not.
        wxCommandEvent command(wxEVT_MENU, id);
        // No box: the fallback hook would fail the test for any dialog.
        EXPECT_TRUE(testWindow()->ProcessWindowEvent(command)) << id;
    }
}

// Fills in the dialog in one go and compares the record after OK. No field is left on the way, so
// the clamping and rounding seen here are done by the OK path itself. Lengths are typed in
// millimetres and stored in thousandths of a millimetre.
TEST_F(ToolWindow, ProjectSettingsStoreWhatOkTakes)
{
    const std::string name31(31, 'n'), name40(40, 'x');
    // Set by hand so that the last check can tell that OK cleared it.
    testProject()->projectSaved = true;
    testProject()->customDot.dotFlags = 0x10; // bits the dialog has no control for stay
    wxTEST_DIALOG(runMenu(wxID_PREFERENCES), settingsAnswer([&](DlgProjectSettings *d) {
                      EXPECT_EQ(d->GetTitle(), "Project Settings");
                      ASSERT_EQ(d->notebook->GetPageCount(), 3u);
                      EXPECT_EQ(d->notebook->GetPageText(0), "Working Area");
                      EXPECT_EQ(d->notebook->GetPageText(1), "Custom Dot");
                      EXPECT_EQ(d->notebook->GetPageText(2), "Pen Parameters");
                      EXPECT_EQ(d->areaSize->ParseValue(), 100.0);
                      EXPECT_EQ(d->paramNames[0]->GetValue(), "Custom Parameter");
                      d->areaLeft->ChangeValue("2500");
                      // A comma is accepted as the decimal sign: 12,3456 mm is 12345.6 um and is
                      // stored as 12346.
                      d->areaTop->ChangeValue("12,3456");
                      // Here the rounding goes down: 250.0004 mm is 250000.4 um and is stored as
                      // 250000.
                      d->areaSize->ChangeValue("250.0004");
                      d->gridX->ChangeValue("0");
                      d->gridY->ChangeValue("5000");
                      d->snapToGrid->SetValue(true);
                      // Setting the selection from code sends no choice event, so the inner radius
                      // and slope controls are not enabled by it. Their values are stored all the
                      // same.
                      d->dotStyle->SetSelection(1);
                      d->dotEdges->SetValue(12);
                      d->dotOuter->ChangeValue("0.5");
                      // 0.0004 mm is 0.4 um, below the smallest radius, so 1 is stored.
                      d->dotInner->ChangeValue("0.0004");
                      d->dotSlope->ChangeValue("0.25");
                      d->drawCcw->SetValue(true);
                      d->insideOut->SetValue(true);
                      // The four names cover the cases of the field: 31 characters still fit, 40
                      // do not and leave the old name in place, a non-ASCII letter has to survive
                      // the conversion, and an empty text has to clear the field.
                      d->paramNames[0]->ChangeValue(name31);
                      d->paramNames[1]->ChangeValue(name40);
                      d->paramNames[2]->ChangeValue(wxString::FromUTF8("Druck \xC3\xA4"));
                      d->paramNames[3]->ChangeValue("");
                      // Seven characters fit into the unit field and ten do not. As with the
                      // names, a text that is too long is refused as a whole and not cut off.
                      d->paramUnits[0]->ChangeValue("1234567");
                      d->paramUnits[1]->ChangeValue("0123456789");
                      d->paramUnits[2]->ChangeValue("bar");
                      click(d, wxID_OK);
                  }));
    const projectData &p = *testProject();
    // 2500 mm lies beyond the limit of 2000 mm, so 2000000 um is stored.
    EXPECT_EQ(p.workingAreaLeft, 2000000);
    EXPECT_EQ(p.workingAreaTop, 12346); // rounded half away from zero
    EXPECT_EQ(p.workingAreaWidth, 250000);
    EXPECT_EQ(p.workingAreaHeight, 250000); // both extents follow the square
    EXPECT_EQ(p.gridX, 10); // clamped to 0.01 mm
    // 5000 mm is cut to the largest grid of 1000 mm.
    EXPECT_EQ(p.gridY, 1000000);
    EXPECT_TRUE(p.projectFlags & PROJECT_FLAG_SNAP_TO_GRID);
    EXPECT_EQ(p.customDot.dotStyle, 1);
    EXPECT_EQ(p.customDot.dotEdges, 12);
    EXPECT_EQ(p.customDot.dotOuterRadius, 500);
    EXPECT_EQ(p.customDot.dotInnerRadius, 1);
    EXPECT_EQ(p.customDot.dotSlope, 250);
    // The preset 0x10 is kept, and the two ticked boxes add the two lowest bits: 0x10 + 0x03 =
    // 0x13.
    EXPECT_EQ(p.customDot.dotFlags, 0x13u);
    EXPECT_EQ(nameOf(p.customParamNames[0], CUSTOM_NAME_TEXT_SIZE), name31);
    EXPECT_EQ(nameOf(p.customParamNames[1], CUSTOM_NAME_TEXT_SIZE), "Custom Parameter"); // too long: kept
    EXPECT_EQ(nameOf(p.customParamNames[2], CUSTOM_NAME_TEXT_SIZE), "Druck \xC3\xA4");
    EXPECT_EQ(nameOf(p.customParamNames[3], CUSTOM_NAME_TEXT_SIZE), "");
    // Checks the whole field and not just its first character, because leftover bytes of the old
    // name behind an early terminator would still be part of the record.
    for (size_t i = 0; i < CUSTOM_NAME_TEXT_SIZE; ++i)
        EXPECT_EQ(p.customParamNames[3][i], 0) << i;
    EXPECT_EQ(nameOf(p.customParamUnits[0], CUSTOM_UNIT_TEXT_SIZE), "1234567");
    EXPECT_EQ(nameOf(p.customParamUnits[1], CUSTOM_UNIT_TEXT_SIZE), ""); // too long: kept
    EXPECT_EQ(nameOf(p.customParamUnits[2], CUSTOM_UNIT_TEXT_SIZE), "bar");
    EXPECT_FALSE(testProject()->projectSaved);
}

// OK counts as a change even when nothing was edited, yet the record must come out byte for byte
// the same. This also shows that the values survive the way into the text fields and back.
TEST_F(ToolWindow, ProjectSettingsOkChangesTheProjectEvenUnaltered)
{
    testProject()->projectSaved = true;
    uint8_t before[PROJECT_RECORD_SIZE];
    // The cast selects the record part of the project object, which is what gets compared. The
    // saved flag lies outside it, since the flag changes while the bytes stay equal.
    std::memcpy(before, static_cast<projectRecord *>(testProject()), sizeof before);
    wxTEST_DIALOG(runMenu(wxID_PREFERENCES), settingsAnswer([](DlgProjectSettings *d) { click(d, wxID_OK); }));
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(std::memcmp(before, static_cast<projectRecord *>(testProject()), sizeof before), 0);
}

// Edits a number, two texts and a check box before cancelling, so a control that wrote straight
// through to the project would show up in the comparison.
TEST_F(ToolWindow, ProjectSettingsCancelStoresNothing)
{
    testProject()->projectSaved = true;
    uint8_t before[PROJECT_RECORD_SIZE];
    std::memcpy(before, static_cast<projectRecord *>(testProject()), sizeof before);
    wxTEST_DIALOG(runMenu(wxID_PREFERENCES), settingsAnswer([](DlgProjectSettings *d) {
                      d->areaSize->ChangeValue("3");
                      d->paramNames[0]->ChangeValue("Anders");
                      d->paramUnits[0]->ChangeValue("N");
                      d->snapToGrid->SetValue(true);
                      click(d, wxID_CANCEL);
                      // The return code is checked inside the callback, because the dialog object
                      // is not available to the test after the command returns.
                      EXPECT_EQ(d->GetReturnCode(), wxID_CANCEL);
                  }));
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(std::memcmp(before, static_cast<projectRecord *>(testProject()), sizeof before), 0);
}

TEST_F(ToolWindow, ProjectSettingsTakeAWorkingAreaOfZeroOrLessAsTheSmallest)
{
    // Leaving the size field with 0 or a negative size shows the smallest
    // size, 0.01 mm, without a box (the fallback hook fails the test for
    // any); OK with it stores 10 um and closes the dialog.
    for (const char *typed : {"0", "-5", "0.0000"}) {
        SCOPED_TRACE(typed);
        // Built directly and not shown, so its handler can be driven without a modal hook. The
        // project is the real one, which lets the loop check that leaving a field does not write
        // to it.
        DlgProjectSettings dialog(testWindow(), "Project Settings", testProject(), testWindow()->ColourDialog());
        dialog.areaSize->ChangeValue(typed);
        // An Enter event with the field's id stands for leaving the field. ChangeValue sends no
        // event, so without this the dialog would not look at the typed text.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog.areaSize->GetId());
        dialog.OnCommand(enter);
        EXPECT_DOUBLE_EQ(dialog.areaSize->ParseValue(), 0.01);
        EXPECT_EQ(testProject()->workingAreaWidth, 100000); // nothing stored before OK
    }

    for (const char *typed : {"0", "-5"}) {
        SCOPED_TRACE(typed);
        // The previous round stored 10 um, so size and saved flag are set back. Otherwise the
        // second value would pass even if OK did nothing.
        testProject()->workingAreaWidth = testProject()->workingAreaHeight = 100000;
        testProject()->projectSaved = true;
        int code = -1;
        // The size is not left before the click, so OK has to apply the lower limit itself. The
        // left edge shows that a negative position is legal: -10 mm becomes -10000.
        wxTEST_DIALOG(runMenu(wxID_PREFERENCES), settingsAnswer([&](DlgProjectSettings *d) {
                          d->areaLeft->ChangeValue("-10");
                          d->areaSize->ChangeValue(typed);
                          // Clears the code first, so that wxID_OK can only come from the click
                          // that follows.
                          d->SetReturnCode(0);
                          click(d, wxID_OK);
                          code = d->GetReturnCode();
                      }));
        EXPECT_EQ(code, wxID_OK);
        EXPECT_EQ(testProject()->workingAreaWidth, 10);
        EXPECT_EQ(testProject()->workingAreaHeight, 10);
        EXPECT_EQ(testProject()->workingAreaLeft, -10000);
        EXPECT_FALSE(testProject()->projectSaved);
    }
}

// Gathers the static texts of both settings dialogs in each language and reports every unit that
// differs from the expected table as a failure of its own, so one run lists them all.
TEST_F(ToolWindow, UnitsReadAsInTheLaserEditionInEnglishAndGerman)
{
    inEnglishAndGerman([&](bool german) {
        std::vector<wxString> shown;
        {
            // The inner scope destroys this dialog before the pen settings open. Its texts remain,
            // since they are collected into the list outside.
            DlgProjectSettings settings(testWindow(), "Project Settings", testProject(), testWindow()->ColourDialog());
            collectStaticTexts(&settings, shown);
        }
        runMenu(ID_MENU_PEN_SETTINGS);
        ASSERT_NE(windowPenDialog(), nullptr);
        collectStaticTexts(windowPenDialog(), shown);
        // The pen dialog is modeless and its deletion is deferred. Closing and flushing here keeps
        // a dialog in the old language from lasting into the next round, where the toggling
        // command would close it instead of opening one.
        testWindow()->ClosePenSettingsDialog();
        flushPendingDeletes();
        for (const std::string &line : unitsNotAsTabled(shown, german))
            ADD_FAILURE() << line;
    });
}

// Covers the two things the dialog does while it is open: enabling the controls that the chosen
// dot style uses, and correcting a field once it is left.
TEST_F(ToolWindow, ProjectSettingsClampFieldsOnLeavingThemAndFollowTheDotStyle)
{
    DlgProjectSettings dialog(testWindow(), "Project Settings", testProject(), testWindow()->ColourDialog());
    EXPECT_EQ(dialog.dotStyle->GetSelection(), 0);
    EXPECT_FALSE(dialog.dotInner->IsEnabled());
    EXPECT_FALSE(dialog.dotSlope->IsEnabled());
    EXPECT_FALSE(dialog.insideOut->IsEnabled());
    EXPECT_TRUE(dialog.dotOuter->IsEnabled());
    EXPECT_TRUE(dialog.drawCcw->IsEnabled());
    EXPECT_TRUE(dialog.dotEdges->IsEnabled());
    dialog.dotStyle->SetSelection(1);
    // The choice event has to be sent by hand, because SetSelection from code sends none and the
    // controls would stay disabled.
    wxCommandEvent choice(wxEVT_CHOICE, DlgProjectSettings::ID_DOT_STYLE);
    dialog.OnCommand(choice);
    EXPECT_TRUE(dialog.dotInner->IsEnabled());
    EXPECT_TRUE(dialog.dotSlope->IsEnabled());
    EXPECT_TRUE(dialog.insideOut->IsEnabled());

    // Pairs a field with the text typed into it and the value it must show after the handler has
    // run.
    struct fieldRow {
        tovaFloatCtrl *field;
        const char *typed;
        double shown;
    };
    // The rows touch both ends of the ranges: positions stop at 2000 mm either way, the grid runs
    // from 0.01 to 1000 mm and the outer radius ends at 100 mm. Text that is no number, such as
    // "abc", falls back to the minimum, and "7,5" reads as 7.5.
    const fieldRow rows[] = {
        {dialog.areaLeft, "2500", 2000}, {dialog.areaTop, "-3000", -2000}, {dialog.areaSize, "0.001", 0.01},
        {dialog.gridX, "1001", 1000},    {dialog.gridY, "abc", 0.01},      {dialog.dotOuter, "500", 100},
        {dialog.dotInner, "0", 0.001},   {dialog.dotSlope, "7,5", 7.5},
    };
    for (const fieldRow &row : rows) {
        row.field->ChangeValue(row.typed);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, row.field->GetId());
        dialog.OnCommand(enter);
        EXPECT_DOUBLE_EQ(row.field->ParseValue(), row.shown) << row.typed;
    }
    EXPECT_EQ(testProject()->workingAreaWidth, 100000); // nothing stored before OK
}

// Reads the translation files directly and needs no window. It checks that the German files have a
// key for the texts listed, not what the translation says.
TEST(ToolTexts, EveryNewTextHasAGermanLine)
{
    // The keys of the shipped German files, as the translation table reads
    // them ("\\n" stands for a line feed).
    std::set<std::string> keys;
    for (const char *file : {"corvane_de.property", "common_de.property"}) {
        std::ifstream in(std::string(QV_SOURCE_DIR) + "/resources/translations/" + file);
        // An unreadable file stops the test here. Otherwise the missing keys would be reported one
        // by one as missing translations.
        ASSERT_TRUE(in) << file;
        std::string line;
        while (std::getline(in, line)) {
            // The key is everything before the first " = ". Blank lines, lines starting with # and
            // lines without that separator are passed over.
            const size_t split = line.find(" = ");
            if (!line.empty() && line[0] != '#' && split != std::string::npos)
                keys.insert(line.substr(0, split));
        }
    }
    // Keys are compared character for character, so the spelling, punctuation and placeholders
    // here must equal the key in the file, even where a spelling looks odd. A text that changes in
    // the program has to change here and in the translation file too.
    const char *texts[] = {"Project Settings",
                           "Working Area",
                           "Custom Dot",
                           "Pen Parameters",
                           "Working Area Upper Left",
                           "Working Area Size",
                           "Visual Grid Size",
                           "Snap To Grid",
                           "Background Colour",
                           "Working Area Border",
                           "Custom Dot Style",
                           "Polygon",
                           "Spiral",
                           "Edges/Segments",
                           "Outer Radius",
                           "Inner Radius",
                           "Slope",
                           "Draw CCW",
                           "Inside To Outside",
                           "Custom Pen Parameter Name",
                           "Unit",
                           "Working area size too small!",
                           "Choose the background colour",
                           "Choose the working area border colour",
                           "Error",
                           "Simulating process",
                           "...",
                           "Estimated total process time: %f sec",
                           "Information",
                           "Pen Settings",
                           "General",
                           "Miscellaneous",
                           "Custom",
                           "Power",
                           "Freqency",
                           "On Speed",
                           "Off Speed",
                           "To All Pens",
                           "Pen Name",
                           "Tool Size",
                           "Draw Off-Movements",
                           "Use As Default Pen",
                           "Pen On-Colour",
                           "Pen Off-Colour",
                           "Tool On Delay",
                           "Tool Off Delay",
                           "In-Polygon Delay",
                           "Append new pen",
                           "Choose the pens on drawing colour",
                           "Choose the pens off drawing colour",
                           "Question",
                           "Do you really want to set this value to all pens?\\nThis operation can't be reverted!"};
    for (const char *text : texts)
        EXPECT_EQ(keys.count(text), 1u) << text;
}

// ---- pen settings -------------------------------------------------------------------------

namespace {

// Sends the menu command straight to the window's handler. The command toggles, so the pointer
// returned is of use only when no pen dialog was open before. The cast also gives null if there is
// no dialog or it is of another type.
DlgPenSettings *openPenSettings()
{
    wxCommandEvent command(wxEVT_MENU, ID_MENU_PEN_SETTINGS);
    testWindow()->OnMenu(command);
    return dynamic_cast<DlgPenSettings *>(windowPenDialog());
}

// Types the text into the field and leaves it through the dialog's handler.
void type(DlgPenSettings *d, tovaFloatCtrl *field, const char *text)
{
    // ChangeValue sets the text without sending an event, so the Enter event below is what makes
    // the dialog take the value over.
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    d->OnCommand(enter);
}

// The event carries just its kind and the control's id. The caller has to put the control into the
// wanted state first, because the handler can learn the new value from nowhere else.
void command(DlgPenSettings *d, wxEventType kind, int id)
{
    wxCommandEvent event(kind, id);
    d->OnCommand(event);
}

} // namespace

TEST_F(ToolWindow, PenSettingsToggleAndTheCloseBoxClearThePointer)
{
    ASSERT_TRUE(testWindow()->GetMenuBar()->IsEnabled(ID_MENU_PEN_SETTINGS));
    DlgPenSettings *d = openPenSettings();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsShown());
    // Being modeless, the dialog stays open across the following calls and needs no modal hook,
    // unlike the project settings.
    EXPECT_FALSE(d->IsModal());
    EXPECT_EQ(d->GetTitle(), "Pen Settings");
    ASSERT_EQ(d->notebook->GetPageCount(), 3u);
    EXPECT_EQ(d->notebook->GetPageText(0), "General");
    EXPECT_EQ(d->notebook->GetPageText(1), "Miscellaneous");
    EXPECT_EQ(d->notebook->GetPageText(2), "Custom");
    openPenSettings(); // the command toggles
    // Closing only schedules the window for deletion. The pending deletes have to run before the
    // pointer is checked.
    flushPendingDeletes();
    EXPECT_EQ(windowPenDialog(), nullptr);

    d = openPenSettings();
    ASSERT_NE(d, nullptr);
    // This takes the path of the window's close box, which must clear the pointer just as the
    // toggling command does.
    d->Close();
    flushPendingDeletes();
    EXPECT_EQ(windowPenDialog(), nullptr);
}

// Types values into the open dialog and reads the pen directly, since this dialog writes as soon
// as a field is left and does not wait for OK. Power, speeds and delays are stored as thousandths
// of the unit shown.
TEST_F(ToolWindow, PenSettingsWriteTruncatedValuesIntoThePenShown)
{
    DlgPenSettings *d = openPenSettings();
    ASSERT_NE(d, nullptr);
    // The dialog opens on the first pen, so this is the pen the fields write to.
    penData &pen = *testProject()->pens[0];
    EXPECT_EQ(d->power->ParseValue(), 75.0);
    EXPECT_EQ(d->penList->GetCount(), testProject()->pens.size() + 1); // and "Append new pen..."

    // The pointer leads into the shown pen, so a row reads back what its own typing has just
    // stored. Rows for the same field run in order, and the last one decides what remains.
    struct typedRow {
        tovaFloatCtrl *field;
        const char *typed;
        int32_t *stored;
        int32_t expected;
    };
    const typedRow rows[] = {
        {d->power, "12.3456", &pen.power, 12345}, // truncated, not rounded
        {d->power, "150", &pen.power, 150000}, // up to 1000 %
        {d->power, "0,3", &pen.power, 300}, // no binary noise takes a unit off
        {d->power, "5000", &pen.power, 1000000},
        {d->onSpeed, "2.0005", &pen.markSpeed, 2000},
        {d->onSpeed, "0", &pen.markSpeed, 1000}, // at least 1 mm/s
        {d->offSpeed, "123456", &pen.jumpSpeed, 100000000},
        {d->toolSize, "0.00015", &pen.toolSize, 1},
        {d->polygonDelay, "-5", &pen.inPolygonDelay, 0},
        {d->polygonDelay, "2.0009", &pen.inPolygonDelay, 2000},
    };
    for (const typedRow &row : rows) {
        type(d, row.field, row.typed);
        EXPECT_EQ(*row.stored, row.expected) << row.typed;
    }
    // The last power row typed 5000 and was cut to 1000 %, and the slider has to follow the
    // corrected value rather than the typed one.
    EXPECT_EQ(d->powerSlider->GetValue(), 1000);

    // The tool goes on before it goes off: equal or crossing delays are
    // moved one microsecond apart.
    type(d, d->onDelay, "5");
    type(d, d->offDelay, "10");
    EXPECT_EQ(pen.toolOnDelay, 5000);
    // The on delay now equals the off delay of 10000 us. The field being edited gives way, so the
    // on delay becomes 10000 - 1 = 9999 and the off delay stays.
    type(d, d->onDelay, "10");
    EXPECT_EQ(pen.toolOffDelay, 10000);
    EXPECT_EQ(pen.toolOnDelay, 9999);
    EXPECT_DOUBLE_EQ(d->onDelay->ParseValue(), 9.999);
    // The same rule from the other side: -3 lies below the on delay of 9999, so the off delay is
    // lifted to 9999 + 1 = 10000 and the field shows 10.
    type(d, d->offDelay, "-3");
    EXPECT_EQ(pen.toolOffDelay, 10000);
    EXPECT_DOUBLE_EQ(d->offDelay->ParseValue(), 10.0);

    // Custom values are stored as entered, without scaling, and may be negative. The control's id
    // is the first custom id plus the index.
    d->custom[2]->SetValue(-5);
    command(d, wxEVT_SPINCTRL, DlgPenSettings::ID_CUSTOM_FIRST + 2);
    EXPECT_EQ(pen.customParams[2], -5);
    d->frequency->SetValue(4321);
    command(d, wxEVT_SPINCTRL, DlgPenSettings::ID_FREQUENCY);
    EXPECT_EQ(pen.frequency, 4321);
    EXPECT_EQ(d->frequencySlider->GetValue(), 4321);

    // A letter outside ASCII shows that the name goes through a real conversion to UTF-16BE and is
    // not copied byte by byte.
    d->name->ChangeValue(wxString::FromUTF8("Fr\xC3\xA4ser"));
    command(d, wxEVT_TEXT_ENTER, DlgPenSettings::ID_NAME);
    EXPECT_EQ(utf16beToString(pen.penName, PEN_NAME_TEXT_SIZE), wxString::FromUTF8("Fr\xC3\xA4ser"));
    // The field takes no more than the 63 characters the file keeps, and
    // what it shows is what is stored.
    d->name->Clear();
    // Appends one character at a time, as typing does, so the field's length limit applies: of the
    // 70 characters the last 7 are dropped.
    for (int typed = 0; typed < 70; ++typed)
        d->name->AppendText("x");
    EXPECT_EQ(d->name->GetValue(), wxString(63, 'x'));
    command(d, wxEVT_TEXT_ENTER, DlgPenSettings::ID_NAME);
    EXPECT_EQ(utf16beToString(pen.penName, PEN_NAME_TEXT_SIZE), wxString(63, 'x'));

    command(d, wxEVT_BUTTON, wxID_OK);
    flushPendingDeletes();
    EXPECT_EQ(windowPenDialog(), nullptr);
}

// Follows the pen list through choosing, making default, appending and copying to all pens. The
// steps build on one another, so their order matters.
TEST_F(ToolWindow, PenSettingsDefaultPenNewPensAndToAllPens)
{
    DlgPenSettings *d = openPenSettings();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->defaultPen->IsEnabled()); // the default pen cannot be unset
    d->penList->SetSelection(1);
    command(d, wxEVT_COMBOBOX, DlgPenSettings::ID_PEN_LIST);
    EXPECT_EQ(d->penIndex, 1);
    EXPECT_TRUE(d->defaultPen->IsEnabled());
    // Ticking the box moves the default flag: pen 1 gains it and pen 0 loses it, so there are not
    // two defaults. The box then disables itself, since the shown pen is now the default.
    d->defaultPen->SetValue(true);
    command(d, wxEVT_CHECKBOX, DlgPenSettings::ID_DEFAULT_PEN);
    EXPECT_FALSE(testProject()->pens[0]->penFlags & PEN_FLAG_DEFAULT);
    EXPECT_TRUE(testProject()->pens[1]->penFlags & PEN_FLAG_DEFAULT);
    EXPECT_FALSE(d->defaultPen->IsEnabled());

    // The off colour follows "Draw Off-Movements".
    d->drawOffMoves->SetValue(false);
    command(d, wxEVT_CHECKBOX, DlgPenSettings::ID_DRAW_OFF_MOVES);
    EXPECT_FALSE(d->offColour->IsEnabled());
    d->drawOffMoves->SetValue(true);
    command(d, wxEVT_CHECKBOX, DlgPenSettings::ID_DRAW_OFF_MOVES);
    EXPECT_TRUE(d->offColour->IsEnabled());
    EXPECT_TRUE(testProject()->pens[1]->penFlags & PEN_FLAG_OFF_MOVES);

    // The last entry appends a pen and shows it.
    const size_t before = testProject()->pens.size();
    // List entries 0 to before - 1 are the pens, so the index equal to the pen count is the entry
    // for a new one. Afterwards the list holds before + 1 pens and that entry again, which makes
    // before + 2.
    d->penList->SetSelection(static_cast<int>(before));
    command(d, wxEVT_COMBOBOX, DlgPenSettings::ID_PEN_LIST);
    ASSERT_EQ(testProject()->pens.size(), before + 1);
    EXPECT_EQ(d->penIndex, static_cast<int>(before));
    EXPECT_EQ(d->penList->GetCount(), before + 2);
    EXPECT_TRUE(d->name->GetValue().StartsWith("Pen "));

    // "To All Pens": No changes nothing, Yes copies the value.
    type(d, d->onSpeed, "77");
    // Remembers the first pen's speed, so that answering No can be shown to leave it alone.
    const int32_t other = testProject()->pens[0]->markSpeed;
    messageRecord question;
    wxTEST_DIALOG(command(d, wxEVT_BUTTON, DlgPenSettings::ID_ALL_ON_SPEED), recordedMessageBox(wxID_NO, &question));
    EXPECT_EQ(question.caption, "Question");
    // The box shows a carriage return and a line feed, where the translation key has a written-out
    // "\n".
    EXPECT_EQ(question.message,
              "Do you really want to set this value to all pens?\r\nThis operation can't be reverted!");
    EXPECT_EQ(testProject()->pens[0]->markSpeed, other);
    d->custom[4]->SetValue(123);
    command(d, wxEVT_SPINCTRL, DlgPenSettings::ID_CUSTOM_FIRST + 4);
    wxTEST_DIALOG(command(d, wxEVT_BUTTON, DlgPenSettings::ID_ALL_ON_SPEED), wxExpectModal<wxMessageDialog>(wxYES));
    wxTEST_DIALOG(command(d, wxEVT_BUTTON, DlgPenSettings::ID_ALL_CUSTOM_FIRST + 4),
                  wxExpectModal<wxMessageDialog>(wxYES));
    // The loop includes the shown pen, which must keep its value while the others receive it: 77
    // mm/s is stored as 77000, and the custom value 123 stays unscaled.
    for (const penData *pen : testProject()->pens) {
        EXPECT_EQ(pen->markSpeed, 77000);
        EXPECT_EQ(pen->customParams[4], 123);
    }
    d->Close();
    flushPendingDeletes();
}

TEST_F(ToolWindow, PenSettingsCustomLabelsFollowTheProjectNames)
{
    // The texts are written before the dialog opens, so that it builds its labels from them. Entry
    // 1 is left alone and shows the default name.
    stringToUtf16be("Druck", testProject()->customParamNames[0], CUSTOM_NAME_TEXT_SIZE);
    stringToUtf16be("bar", testProject()->customParamUnits[0], CUSTOM_UNIT_TEXT_SIZE);
    stringToUtf16be("", testProject()->customParamUnits[4], CUSTOM_UNIT_TEXT_SIZE);
    DlgPenSettings *d = openPenSettings();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->customLabels[0]->GetLabel(), "Druck");
    EXPECT_EQ(d->customUnits[0]->GetLabel(), "bar");
    EXPECT_EQ(d->customLabels[1]->GetLabel(), "Custom Parameter");
    EXPECT_EQ(d->customUnits[4]->GetLabel(), "");
    d->Close();
    flushPendingDeletes();
}

// Every change the dialog makes to the pens marks the project changed, each
// as the user makes it through the control; and OK marks it, as the other
// settings dialogs' OK does.
TEST_F(ToolWindow, PenSettingsEveryChangeAndOkMarkTheProjectChanged)
{
    DlgPenSettings *d = openPenSettings();
    ASSERT_NE(d, nullptr);
    // The "To All Pens" steps need a second pen that can differ from the shown one.
    ASSERT_GT(testProject()->pens.size(), 1u);
    const int shown = d->penIndex;
    // The list holds pointers, so these references stay valid when a pen is appended later in the
    // test.
    penData &pen = *testProject()->pens[static_cast<size_t>(shown)];
    penData &other = *testProject()->pens[shown == 0 ? 1 : 0];
    // Sets the saved flag again before the change, so the mark must come from this one change.
    // Without that, the first change would hide later ones that fail to mark the project.
    auto expectMarked = [](const std::string &what, const std::function<void()> &change) {
        SCOPED_TRACE(what);
        testProject()->projectSaved = true;
        change();
        EXPECT_FALSE(testProject()->projectSaved) << "the project still counts as saved";
    };

    // The report's two: Frequency 50000 -> 1234 and Power 75 -> 150.
    pen.frequency = 50000;
    pen.power = 75000;
    // The two values were written past the dialog, so the controls are reloaded. Otherwise they
    // would still show the old numbers.
    d->ShowPen(shown);
    expectMarked("Frequency", [&] {
        // SetValue from code sends no event. Leaving the field afterwards is what hands the value
        // to the pen.
        d->frequency->SetValue(1234);
        leaveField(d->frequency);
        EXPECT_EQ(pen.frequency, 1234);
    });
    expectMarked("Power", [&] {
        typeAndLeave(d->power, "150");
        EXPECT_EQ(pen.power, 150000);
    });
    expectMarked("Name", [&] {
        d->name->ChangeValue("Renamed");
        leaveField(d->name);
    });
    // The name goes into the failure trace. The helper works on a plain window, so sliders, text
    // fields, spin controls and the check box can share one list.
    std::vector<std::pair<std::string, wxWindow *>> controls = {
        {"power slider", d->powerSlider},
        {"frequency slider", d->frequencySlider},
        {"on speed", d->onSpeed},
        {"on speed slider", d->onSpeedSlider},
        {"off speed", d->offSpeed},
        {"off speed slider", d->offSpeedSlider},
        {"tool size", d->toolSize},
        {"on delay", d->onDelay},
        {"off delay", d->offDelay},
        {"polygon delay", d->polygonDelay},
        {"Draw Off-Movements", d->drawOffMoves},
    };
    for (int i = 0; i < PEN_CUSTOM_PARAM_COUNT; ++i)
        controls.push_back({"custom value " + std::to_string(i + 1), d->custom[i]});
    for (const auto &control : controls)
        expectMarked(control.first, [&] { changeAsUser(control.second); });
    // The loop above has changed this box. It is set again so that the shown pen has the flag,
    // because copying it to a pen without the flag is a change only then.
    d->drawOffMoves->SetValue(true);
    command(d, wxEVT_CHECKBOX, DlgPenSettings::ID_DRAW_OFF_MOVES);

    // "To All Pens", each with a value that another pen does not have.
    struct toAll {
        int id;
        // Runs just before the button is pressed, and makes the other pen differ from the shown
        // one so that the copy has something to change.
        std::function<void()> makeDifferent;
    };
    // The offsets give a value that surely differs: the XOR flips one colour bit, and the mask
    // clears just the one flag. The delays are moved outwards, the on delay down and the off delay
    // up, in keeping with the rule that the tool goes on before it goes off.
    const toAll rows[] = {
        {DlgPenSettings::ID_ALL_ON_SPEED, [&] { other.markSpeed = pen.markSpeed + 1000; }},
        {DlgPenSettings::ID_ALL_OFF_SPEED, [&] { other.jumpSpeed = pen.jumpSpeed + 1000; }},
        {DlgPenSettings::ID_ALL_TOOL_SIZE, [&] { other.toolSize = pen.toolSize + 1; }},
        {DlgPenSettings::ID_ALL_DRAW_OFF_MOVES, [&] { other.penFlags &= ~uint32_t(PEN_FLAG_OFF_MOVES); }},
        {DlgPenSettings::ID_ALL_OFF_COLOUR, [&] { other.offColour = pen.offColour ^ 0x10u; }},
        {DlgPenSettings::ID_ALL_ON_DELAY, [&] { other.toolOnDelay = pen.toolOnDelay - 1; }},
        {DlgPenSettings::ID_ALL_OFF_DELAY, [&] { other.toolOffDelay = pen.toolOffDelay + 1; }},
        {DlgPenSettings::ID_ALL_POLYGON_DELAY, [&] { other.inPolygonDelay = pen.inPolygonDelay + 1; }},
        {DlgPenSettings::ID_ALL_CUSTOM_FIRST + 2, [&] { other.customParams[2] = pen.customParams[2] + 1; }},
    };
    for (const toAll &row : rows) {
        // This writes to the pen directly and comes before the saved flag is set again, so the
        // mark can be put down to the button alone.
        row.makeDifferent();
        wxWindow *button = d->FindWindow(row.id);
        ASSERT_NE(button, nullptr);
        expectMarked("To All Pens " + std::to_string(row.id),
                     [&] { wxTEST_DIALOG(changeAsUser(button), wxExpectModal<wxMessageDialog>(wxYES)); });
    }
    // Declined, it changes nothing and marks nothing.
    other.markSpeed = pen.markSpeed + 1000;
    testProject()->projectSaved = true;
    wxTEST_DIALOG(command(d, wxEVT_BUTTON, DlgPenSettings::ID_ALL_ON_SPEED), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_TRUE(testProject()->projectSaved);

    // The box is disabled for the default pen, so the list is switched to the other pen before the
    // box is ticked.
    expectMarked("Use As Default Pen", [&] {
        d->penList->SetSelection(shown == 0 ? 1 : 0);
        command(d, wxEVT_COMBOBOX, DlgPenSettings::ID_PEN_LIST);
        changeAsUser(d->defaultPen);
    });
    // The pen count is also the list index of the entry that appends a pen. It is read now, before
    // the list grows.
    const size_t pens = testProject()->pens.size();
    expectMarked("Append new pen...", [&] {
        d->penList->SetSelection(static_cast<int>(pens));
        command(d, wxEVT_COMBOBOX, DlgPenSettings::ID_PEN_LIST);
        EXPECT_EQ(testProject()->pens.size(), pens + 1);
    });
    // Leaving a field as it stands changes nothing; OK confirms the pens.
    testProject()->projectSaved = true;
    leaveField(d->power);
    // The flag must still be set at this point, so that the last check can put its loss down to OK
    // alone.
    EXPECT_TRUE(testProject()->projectSaved);
    command(d, wxEVT_BUTTON, wxID_OK);
    flushPendingDeletes();
    EXPECT_EQ(windowPenDialog(), nullptr);
    EXPECT_FALSE(testProject()->projectSaved);
}
