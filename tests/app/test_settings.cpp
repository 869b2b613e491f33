// The laser edition's settings dialogs under Xvfb: the pen dialog opened
// from the main window and driven through its controls' events, and the
// project settings with the simulated device plug-ins.
#include "guiEnvironment.h"

#include "canvas/unitWords.h"
#include "canvas/userEdits.h"

#include "app/DlgPenSettings.h"
#include "app/DlgProjectSettings.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "model/vadoProject.h"
#include "output/ExternalIOLib.h"
#include "plugins/pluginInterface.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textdlg.h>

#if QV_TEST_GTK3
#include <gtk/gtk.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The initialiser of this constant is what registers the environment, before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here may delete it.
const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// A string literal, so that DEVICES_FOLDER "/libsimcard.so" joins at compile time. The path is
// relative to the working directory, and the tests compare it as text with the libraries' own
// paths, so the same spelling has to be used everywhere.
#define DEVICES_FOLDER "../tests/ioplugins/devices"

// Answers the modal colour dialog in the user's place: inside wxTEST_DIALOG, wxWidgets calls
// OnInvoked instead of showing the dialog, and its return value becomes the result of ShowModal.
class expectColour : public wxExpectModalBase<wxColourDialog> {
public:
    expectColour(int answer, wxColour colour) : answer(answer), colour(colour) {}

protected:
    int OnInvoked(wxColourDialog *dialog) const override
    {
        dialog->GetColourData().SetColour(colour);
#if QV_TEST_GTK3
        // The toolkit's dialog hands back what its own chooser holds.
        const GdkRGBA rgba = {colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, 1.0};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog->GetHandle()), &rgba);
#endif
        // The colour has been set even when the answer is wxID_CANCEL, so a cancelled row proves
        // that the caller goes by the result and not by the colour it finds in the dialog.
        return answer;
    }

private:
    int answer;
    wxColour colour;
};

// Answers a text entry dialog and reports the text it offered. OnInvoked is const, so the proposal
// leaves through a pointer; the string it points to belongs to the test and must outlive the
// wxTEST_DIALOG call.
class expectText : public wxExpectModalBase<wxTextEntryDialog> {
public:
    expectText(int answer, const wxString &text, wxString *proposed) : answer(answer), text(text), proposed(proposed) {}

protected:
    int OnInvoked(wxTextEntryDialog *dialog) const override
    {
        *proposed = dialog->GetValue();
        // The proposal has to be read before this line, which overwrites it with the test's
        // answer.
        dialog->SetValue(text);
        return answer;
    }

private:
    int answer;
    wxString text;
    wxString *proposed;
};

// An event of the control's own kind, sent through the control so that it
// takes the path the toolkit's own event would take.
void send(wxWindow *control, wxEventType type)
{
    // The control must not be null, as its id is read at once; a FindWindow result passed here has
    // to exist.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    // Handlers may take the chosen index from the event instead of the control, so it is filled in
    // as the toolkit does. A control that is not a wxChoice is cast to vadoPenComboBox unchecked,
    // so these two event types may be sent only through those two classes.
    if (type == wxEVT_CHOICE || type == wxEVT_COMBOBOX)
        event.SetInt(static_cast<wxItemContainerImmutable *>(
                         dynamic_cast<wxChoice *>(control)
                             ? static_cast<wxItemContainerImmutable *>(static_cast<wxChoice *>(control))
                             : static_cast<vadoPenComboBox *>(control))
                         ->GetSelection());
    // Processed synchronously: when send returns, the handlers have run and the test can look at
    // the result. A command event not handled by the control goes on to its parents, which is how
    // the dialog gets it.
    control->ProcessWindowEvent(event);
}

// Types a text and presses Enter. ChangeValue raises no text event, so the Enter event alone makes
// the dialog take the value over.
void enter(tovaFloatCtrl *field, const wxString &text)
{
    field->ChangeValue(text);
    send(field, wxEVT_TEXT_ENTER);
}

// Drags a slider to a position. SetValue raises no event, so the scroll event is sent by hand; the
// position is both in the control and in the event, and a handler may read either.
void slide(wxSlider *slider, int position)
{
    slider->SetValue(position);
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position, wxVERTICAL);
    event.SetEventObject(slider);
    slider->ProcessWindowEvent(event);
}

// Common ground of both dialogs' tests: a project with default settings and no devices, shown in
// an open main window.
class settingsTest : public guiTest {
protected:
    void SetUp() override
    {
        guiTest::SetUp();
        // The defaults are set before the window opens, so that the window is built on them; the
        // base class has to be set up first.
        defaultsWithoutDevices(testProject());
        openMainWindow();
    }
    void TearDown() override
    {
        // A test may end with the pen dialog still open, also after a failed assertion. It is
        // closed while its parent window still exists.
        if (windowPenDialog()) {
            testWindow()->ClosePenSettingsDialog();
        }
        // wxWidgets deletes a destroyed top-level window later, from a pending list. The list is
        // emptied here so that no dialog outlives the test it belongs to.
        flushPendingDeletes();
        guiTest::TearDown();
    }
    // Sends the menu command and returns the dialog that is open afterwards. The command is a
    // toggle: called while the dialog is open, this closes it and returns null.
    DlgPenSettings *openPenDialog()
    {
        wxCommandEvent event(wxEVT_MENU, ID_MENU_PEN_SETTINGS);
        testWindow()->ProcessWindowEvent(event);
        return dynamic_cast<DlgPenSettings *>(windowPenDialog());
    }
    // The index is not checked. The project holds pointers to its pens, so a reference taken here
    // stays good when appending a pen makes the vector grow.
    penData &pen(int index) { return *testProject()->pens[static_cast<size_t>(index)]; }
    // The dialog on the default pen, made a normal (not pilot) pen.
    DlgPenSettings *openOnNormalPen()
    {
        DlgPenSettings *dialog = openPenDialog();
        if (dialog) {
            // The flag is changed in the record behind the dialog's back, so the pen has to be
            // shown again and the enabling worked out anew; otherwise the power field would stay
            // disabled when the default pen is the pilot pen.
            pen(dialog->currentPen).penFlags &= ~PEN_FLAG_PILOT;
            dialog->ShowPen(dialog->currentPen);
            dialog->UpdateEnables();
        }
        // Null when the dialog did not open, so callers assert on it before they use it.
        return dialog;
    }
};

class PenSettings : public settingsTest {};

// The default flag is moved from pen 0 to pen 1 before opening. A dialog that simply started at
// the first pen would show 0 and fail.
TEST_F(PenSettings, MenuCommandOpensOnTheDefaultPenAndTogglesClosed)
{
    pen(0).penFlags &= ~PEN_FLAG_DEFAULT;
    pen(1).penFlags |= PEN_FLAG_DEFAULT;
    DlgPenSettings *dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Pen Settings");
    EXPECT_EQ(dialog->currentPen, 1);
    EXPECT_EQ(dialog->penBox->GetSelection(), 1);
    // the pens and the "Append new pen..." entry
    EXPECT_EQ(dialog->penBox->GetCount(), testProject()->pens.size() + 1);
    EXPECT_EQ(dialog->penBox->GetString(dialog->penBox->GetCount() - 1), "Append new pen...");
    // The same command again closes the dialog, hence the null.
    EXPECT_EQ(openPenDialog(), nullptr);
    EXPECT_EQ(windowPenDialog(), nullptr);
}

TEST_F(PenSettings, EditButtonOpensOverTheCanvasOnItsPen)
{
    // The property panel's "Edit" button reaches the window through the host.
    ASSERT_NE(canvasSwitcher(), nullptr);
    DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
    ASSERT_NE(canvas, nullptr);
    // Goes through the host interface instead of the menu, and names the pen to open on; it is a
    // toggle as well, so the same call further down closes the dialog.
    host().togglePenSettingsDialog(1);
    auto *dialog = dynamic_cast<DlgPenSettings *>(windowPenDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetParent(), canvas);
    EXPECT_EQ(dialog->currentPen, 1);
    EXPECT_EQ(dialog->penBox->GetSelection(), 1);
    // At the canvas's right edge, 70 pixels below its top, as the canvas
    // reports its position and size.
    const wxPoint at = canvas->GetPosition();
    const wxSize size = canvas->GetSize();
    // The left edge is worked back from the right one: a canvas at x = 10 that is 800 wide and a
    // dialog 300 wide give 10 + 800 - 300 = 510.
    EXPECT_EQ(dialog->GetPosition(), wxPoint(at.x + size.x - dialog->GetSize().x, at.y + 70));
    host().togglePenSettingsDialog(1);
    EXPECT_EQ(windowPenDialog(), nullptr);

    // The menu's dialog stands over the window.
    DlgPenSettings *fromMenu = openPenDialog();
    ASSERT_NE(fromMenu, nullptr);
    EXPECT_EQ(fromMenu->GetParent(), testWindow());
}

// Checks the way from a field to the record without any OK: the text entered is converted, held
// within its range and stored while the dialog stays open.
TEST_F(PenSettings, FieldsWriteThePenAtOnce)
{
    DlgPenSettings *dialog = openOnNormalPen();
    ASSERT_NE(dialog, nullptr);
    // A reference to the live pen, so each expectation below reads what the dialog has just
    // written.
    penData &p = pen(dialog->currentPen);

    // The typed name reaches the pen and every live pen box.
    dialog->nameField->ChangeValue("Engrave");
    send(dialog->nameField, wxEVT_TEXT_ENTER);
    EXPECT_EQ(utf16beToString(p.penName, PEN_NAME_TEXT_SIZE), "Engrave");
    EXPECT_EQ(dialog->penBox->GetString(static_cast<unsigned>(dialog->currentPen)), "Engrave");
    // The field takes no more than the 63 characters the file keeps, so the
    // name shown is the name saved.
    dialog->nameField->Clear();
    // 70 characters are added one at a time, as typing would; the last seven must be dropped.
    for (int typed = 0; typed < 70; ++typed)
        dialog->nameField->AppendText("n");
    EXPECT_EQ(dialog->nameField->GetValue(), wxString(63, 'n'));
    send(dialog->nameField, wxEVT_TEXT_ENTER);
    EXPECT_EQ(utf16beToString(p.penName, PEN_NAME_TEXT_SIZE), wxString(63, 'n'));
    EXPECT_EQ(dialog->penBox->GetString(static_cast<unsigned>(dialog->currentPen)), wxString(63, 'n'));

    // The power field takes up to 1000 %, stored as typed; the slider ends
    // at 100 % and stays there.
    enter(dialog->powerField, "150");
    // Power is stored in thousandths of a percent and the slider counts tenths: 42.5 % is 42500 in
    // the pen and 425 on the slider. 150 % is stored as 150000, while the slider rests at its end,
    // 1000.
    EXPECT_EQ(p.power, 150000);
    EXPECT_EQ(dialog->powerField->wxTextCtrl::GetValue(), "150"); // in range: left as typed
    EXPECT_EQ(dialog->powerSlider->GetValue(), 1000);
    // Above the range, so the value becomes 1000 %, stored as 1000000, and the field is rewritten
    // with four decimals to show what was really taken.
    enter(dialog->powerField, "5000");
    EXPECT_EQ(p.power, 1000000);
    EXPECT_EQ(dialog->powerField->wxTextCtrl::GetValue(), "1000.0000");
    // Showing the pen again fills the slider from a stored 1000 %; it must stop at its end here
    // too.
    dialog->ShowPen(dialog->currentPen);
    EXPECT_EQ(dialog->powerSlider->GetValue(), 1000);
    enter(dialog->powerField, "42.5");
    EXPECT_EQ(p.power, 42500);
    EXPECT_EQ(dialog->powerSlider->GetValue(), 425);
    // Moving the slider to where it already stands must give the stored value back: 425 tenths are
    // 42500 again.
    slide(dialog->powerSlider, 425);
    EXPECT_EQ(p.power, 42500);

    // A delay of 0.5 ms is 500 us; wobble values are rounded, others truncated.
    struct row {
        // Position of the field in the dialog's numbers array. It has to match the member named in
        // the same row, so a change to the order of that array means a change to these rows too.
        int index;
        const char *text;
        int32_t penData::*member;
        int32_t stored;
    };
    // The delays are multiplied by 1000 and cut off: 0.00049 gives 0.49, stored as 0. Wobble
    // values are rounded: 1.0006 gives 1000.6, stored as 1001, and 0.0006 gives 0.6, stored as 1.
    // The spot size has a factor of 10000: 0.12345 gives 1234.5, stored as 1234. 1e308 is held at
    // the top of the delay range, 100000 ms.
    const row rows[] = {
        {3, "0.5", &penData::jumpDelay, 500},
        {3, "1.001", &penData::jumpDelay, 1001}, // no binary noise takes a unit off
        {1, "-1.001", &penData::laserOnDelay, -1001},
        {5, "0.00049", &penData::inPolygonDelay, 0},
        {6, "1.0006", &penData::wobbleFrequency, 1001},
        {7, "0.0004", &penData::wobbleAmplitude, 0},
        {7, "0.0006", &penData::wobbleAmplitude, 1},
        {0, "0.12345", &penData::spotSize, 1234},
        {3, "inf", &penData::jumpDelay, 0}, // no number: 0, within the range
        {3, "1e308", &penData::jumpDelay, 100000000},
        {8, "", &penData::pulseLength, 1}, // empty: the range's bottom
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text);
        enter(dialog->numbers[static_cast<size_t>(r.index)].field, r.text);
        EXPECT_EQ(p.*r.member, r.stored);
    }
}

// Two different rules are at work: a Laser Off delay not above the Laser On delay is corrected as
// it is entered, while a mark delay that is too short is accepted and only refused on OK or on a
// change of pen.
TEST_F(PenSettings, DelayEntryRulesAndTheCheckBeforeOk)
{
    DlgPenSettings *dialog = openOnNormalPen();
    ASSERT_NE(dialog, nullptr);
    penData &p = pen(dialog->currentPen);
    tovaFloatCtrl *on = dialog->numbers[1].field;
    tovaFloatCtrl *off = dialog->numbers[2].field;
    tovaFloatCtrl *mark = dialog->numbers[4].field;
    // Laser Off goes up first, so that 0.3 for Laser On lies below it when it is entered.
    enter(off, "1");
    enter(on, "0.3");
    // 0.2 ms is below the Laser On delay of 300 us, so the entry is raised to one microsecond
    // above it: 301, shown as 0.3010.
    enter(off, "0.2");
    EXPECT_EQ(p.laserOffDelay, 301);
    EXPECT_EQ(off->wxTextCtrl::GetValue(), "0.3010");

    enter(on, "0.1");
    enter(off, "0.2");
    enter(mark, "0.15");
    // With on = 100 and mark = 150, raising off from 200 to 400 us widens the difference from 100
    // to 300, more than the mark delay. The mark delay still stays 150: entering a value in one
    // field does not repair another.
    enter(off, "0.4");
    EXPECT_EQ(p.markDelay, 150);
    messageRecord box;
    // wxTEST_DIALOG fails the test when the expected box does not appear. The record keeps its
    // caption and text for the checks that follow.
    wxTEST_DIALOG(send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.message,
              "The mark delay must be longer than the difference between the Laser Off delay and the Laser On delay!");
    EXPECT_EQ(windowPenDialog(), dialog); // stays open

    // Switching pens is refused while the check fails.
    dialog->penBox->SetSelection(0);
    // The refusal has to put the box back to the pen still being edited, or box and fields would
    // show different pens.
    wxTEST_DIALOG(send(dialog->penBox, wxEVT_COMBOBOX), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(dialog->penBox->GetSelection(), dialog->currentPen);
    // The same record served both refusals: one for OK, one for the change of pen.
    EXPECT_EQ(box.shown, 2);

    // A pilot pen with equal delays passes.
    p.penFlags |= PEN_FLAG_PILOT;
    // Flag and delays go straight into the record without ShowPen, so the fields still show 0.1,
    // 0.4 and 0.15. OK can only pass if the check looks at the record.
    p.laserOnDelay = p.laserOffDelay = 200;
    send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
    EXPECT_EQ(windowPenDialog(), nullptr);
}

// Speeds are entered in whole units and stored times 1000. The limits are set before the dialog is
// opened, so that it is built with them.
TEST_F(PenSettings, SpeedsAreClampedToTheLimitsAndUnusableLimitsDoNotZeroThem)
{
    testProject()->markSpeedMin = 1;
    testProject()->markSpeedMax = 10000;
    // With both limits at 0, clamping would turn each jump speed into 0; the 2500 entered below
    // has to arrive as 2500000 all the same.
    testProject()->jumpSpeedMin = 0; // an old file without limits
    testProject()->jumpSpeedMax = 0;
    DlgPenSettings *dialog = openOnNormalPen();
    ASSERT_NE(dialog, nullptr);
    penData &p = pen(dialog->currentPen);
    enter(dialog->markSpeed.field, "20000");
    // 20000 is above the limit of 10000, so 10000 times 1000 is stored, and field and slider
    // follow the limited value.
    EXPECT_EQ(p.markSpeed, 10000000);
    EXPECT_EQ(dialog->markSpeed.field->wxTextCtrl::GetValue(), "10000.0000");
    EXPECT_EQ(dialog->markSpeed.slider->GetValue(), 10000);
    EXPECT_TRUE(dialog->speedsChanged);
    enter(dialog->jumpSpeed.field, "2500");
    EXPECT_EQ(p.jumpSpeed, 2500000);
    // The slider counts whole speed units here: 1200 is stored as 1200000.
    slide(dialog->jumpSpeed.slider, 1200);
    EXPECT_EQ(p.jumpSpeed, 1200000);
}

// The logarithmic scale converts positions through floating point, so both ends are checked for
// exact values: a conversion that came out one too low would give 9 instead of 10, or 99999
// instead of 100000.
TEST_F(PenSettings, LogarithmicFrequencySlider)
{
    testProject()->frequencyMin = 10;
    testProject()->frequencyMax = 100000;
    testProject()->projectFlags |= PROJECT_FLAG_LOG_FREQUENCY;
    DlgPenSettings *dialog = openOnNormalPen();
    ASSERT_NE(dialog, nullptr);
    penData &p = pen(dialog->currentPen);
    slide(dialog->frequencySlider, 10);
    EXPECT_EQ(p.frequency, 10);
    slide(dialog->frequencySlider, 100000);
    EXPECT_EQ(p.frequency, 100000);
    slide(dialog->frequencySlider, 50000);
    // Between the ends the exact frequency is left open. What must hold is that the spin control
    // and the pen agree and that the value lies strictly inside the limits.
    EXPECT_EQ(p.frequency, dialog->frequencySpin->GetValue());
    EXPECT_GT(p.frequency, 10);
    EXPECT_LT(p.frequency, 100000);
}

// These commands write several values or several pens at once, and most ask first. The test looks
// at the pens that were not shown as well as at the one in the dialog.
TEST_F(PenSettings, CommandsToAllPensCalculatorsAndColours)
{
    DlgPenSettings *dialog = openOnNormalPen();
    ASSERT_NE(dialog, nullptr);
    const int shown = dialog->currentPen;

    wxString proposed;
    // The text is a time lag in milliseconds. From 0.3 ms, that is 300 us, come on = 0.6 * 300 =
    // 180, off = 1.2 * 300 = 360, mark = 0.975 * 300 = 292.5, rounded to 293, in-polygon = 0.5 *
    // 300 = 150 and jump = 1.975 * 300 = 592.5, rounded to 593.
    wxTEST_DIALOG(send(dialog->calculateDelaysButton, wxEVT_BUTTON), expectText(wxID_OK, "0.3", &proposed));
    EXPECT_EQ(proposed, "0.300000");
    EXPECT_EQ(pen(shown).laserOnDelay, 180);
    EXPECT_EQ(pen(shown).laserOffDelay, 360);
    EXPECT_EQ(pen(shown).markDelay, 293);
    EXPECT_EQ(pen(shown).inPolygonDelay, 150);
    EXPECT_EQ(pen(shown).jumpDelay, 593);
    EXPECT_EQ(dialog->numbers[1].field->wxTextCtrl::GetValue(), "0.1800");
    // An answer that is no number leaves the delays alone and shows no message; an unexpected box
    // would fail the test here.
    wxTEST_DIALOG(send(dialog->calculateDelaysButton, wxEVT_BUTTON), expectText(wxID_OK, "nan", &proposed));
    EXPECT_EQ(pen(shown).laserOnDelay, 180);

    // "To All Pens" beside "Draw Off-Movements", box unticked: cleared everywhere.
    for (penData *each : testProject()->pens)
        each->penFlags |= PEN_FLAG_OFF_MOVES;
    // SetValue raises no event, so the shown pen still has the flag at this point. The button must
    // go by the state of the box and clear the flag in the shown pen too.
    dialog->offMovesBox->SetValue(false);
    messageRecord question;
    wxTEST_DIALOG(send(dialog->offMovesToAll, wxEVT_BUTTON), recordedMessageBox(wxID_YES, &question));
    EXPECT_EQ(question.caption, "Question");
    EXPECT_EQ(question.message,
              "Do you really want to set this value to all pens?\r\nThis operation can't be reverted!");
    for (penData *each : testProject()->pens)
        EXPECT_EQ(each->penFlags & PEN_FLAG_OFF_MOVES, 0u);

    // Mark delay to all pens, declined and then accepted.
    wxTEST_DIALOG(send(dialog->numbers[4].toAll, wxEVT_BUTTON), recordedMessageBox(wxID_NO, &question));
    // Some pen other than the shown one: after "No" it must not have received the calculated 293.
    EXPECT_NE(pen(shown == 0 ? 1 : 0).markDelay, 293);
    wxTEST_DIALOG(send(dialog->numbers[4].toAll, wxEVT_BUTTON), recordedMessageBox(wxID_YES, &question));
    for (penData *each : testProject()->pens)
        EXPECT_EQ(each->markDelay, 293);

    // Bitmap defaults on a 100 mm working area.
    testProject()->workingAreaWidth = 100000;
    wxTEST_DIALOG(send(dialog->bitmapDefaultsButton, wxEVT_BUTTON), recordedMessageBox(wxID_YES, &question));
    // 25 * 65535 is 1638375, a speed of 1638.375 in the units of the field.
    EXPECT_EQ(pen(shown).jumpSpeed, 25 * 65535);
    EXPECT_EQ(pen(shown).frequency, 5000);

    // The on-colour: cancelled changes nothing, OK reaches the pen and the boxes.
    const uint32_t before = pen(shown).onColour;
    wxTEST_DIALOG(send(dialog->onColourButton, wxEVT_BUTTON), expectColour(wxID_CANCEL, wxColour(1, 2, 3)));
    EXPECT_EQ(pen(shown).onColour, before);
#if QV_TEST_GTK3
    wxTEST_DIALOG(send(dialog->onColourButton, wxEVT_BUTTON), expectColour(wxID_OK, wxColour(0x10, 0x20, 0x30)));
    // Red is in the lowest byte, so 0x10, 0x20, 0x30 is stored as 0x302010. Three different
    // channels make a swapped order show up.
    EXPECT_EQ(pen(shown).onColour, 0x302010u);
    EXPECT_EQ(dialog->onColourButton->GetBackgroundColour(), wxColour(0x10, 0x20, 0x30));
#endif
}

// Follows the pilot role from one pen to another: which controls a pilot pen allows, that only one
// pen keeps the flag, and that leaving a pen depends on its delays.
TEST_F(PenSettings, DefaultAndPilotFlagsAndEnables)
{
    DlgPenSettings *dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    const int pilot = pilotPenIndex(testProject());
    dialog->penBox->SetSelection(pilot);
    send(dialog->penBox, wxEVT_COMBOBOX);
    ASSERT_EQ(dialog->currentPen, pilot);
    // The power of the pilot pen cannot be edited, but its speeds can.
    EXPECT_FALSE(dialog->powerField->IsEnabled());
    EXPECT_TRUE(dialog->markSpeed.field->IsEnabled());
    // no scanner card: the "Laser" page is disabled
    for (const auto &row : dialog->spins)
        EXPECT_FALSE(row.spin->IsEnabled());

    const int other = pilot == 0 ? 1 : 0;
    // Delays that pass the check made on leaving a pen: off - on is 1, well below the mark delay
    // of 10. This pen is left again when a new one is appended.
    pen(other).laserOnDelay = 1;
    pen(other).laserOffDelay = 2;
    pen(other).markDelay = 10;
    dialog->penBox->SetSelection(other);
    send(dialog->penBox, wxEVT_COMBOBOX);
    ASSERT_EQ(dialog->currentPen, other);
    EXPECT_TRUE(dialog->powerField->IsEnabled());
    dialog->pilotBox->SetValue(true);
    send(dialog->pilotBox, wxEVT_CHECKBOX);
    EXPECT_EQ(pilotPenIndex(testProject()), other);
    // Ticking the box moves the role, so the former pilot pen must lose its flag.
    EXPECT_EQ(pen(pilot).penFlags & PEN_FLAG_PILOT, 0u);
    // The box is locked on the pilot pen itself: the role is given up only by ticking the box on
    // another pen, so the project is not left without one.
    EXPECT_FALSE(dialog->pilotBox->IsEnabled());

    // The last entry appends a pen, inserted before "Append new pen...".
    const size_t count = testProject()->pens.size();
    pen(other).laserOnDelay = 1;
    pen(other).laserOffDelay = 2;
    // The box holds one entry more than there are pens, so its last index, equal to the old pen
    // count, stands for the append command.
    dialog->penBox->SetSelection(static_cast<int>(dialog->penBox->GetCount()) - 1);
    send(dialog->penBox, wxEVT_COMBOBOX);
    EXPECT_EQ(testProject()->pens.size(), count + 1);
    // The new pen goes to the end: with pens 0 to count - 1 its index is count, and the dialog
    // moves to it.
    EXPECT_EQ(dialog->currentPen, static_cast<int>(count));
    EXPECT_EQ(dialog->penBox->GetString(dialog->penBox->GetCount() - 1), "Append new pen...");
}

// Runs the calculation through ordinary, badly written, cancelled and oversized answers. A refused
// or ignored answer must leave all five delays as they were, not just some of them.
TEST_F(PenSettings, CalculateDelaysFromTheTypedTimeLag)
{
    DlgPenSettings *dialog = openOnNormalPen();
    ASSERT_NE(dialog, nullptr);
    penData &p = pen(dialog->currentPen);
    // One answer and its expected outcome. The delays are 0.6, 1.2, 0.975, 0.5 and 1.975 times the
    // lag in microseconds, so the jump delay is the first to reach the limit of 100000000:
    // 50632.91 ms gives 99999997, while 50632.92 ms gives about 100000017 and is refused. Rows
    // with neither changes nor refused set are ignored without a message.
    struct row {
        const char *answer;
        int button;
        bool changes, refused;
        int32_t on, off, mark, poly, jump;
        const char *onShown;
    };
    // Each row starts from the delays 7, 8, 9, 10 and 11 us.
    const row rows[] = {
        {"60", wxID_OK, true, false, 36000, 72000, 58500, 30000, 118500, "36.0000"},
        {"0.3", wxID_OK, true, false, 180, 360, 293, 150, 593, "0.1800"},
        {"0.06", wxID_OK, true, false, 36, 72, 59, 30, 119, "0.0360"},
        {"60,5", wxID_OK, true, false, 36000, 72000, 58500, 30000, 118500, "36.0000"},
        {"50632.91", wxID_OK, true, false, 30379746, 60759492, 49367087, 25316455, 99999997, "30379.7460"},
        {"0,3", wxID_OK, false, false, 0, 0, 0, 0, 0, nullptr}, // its leading number is 0
        {"0.05", wxID_OK, false, false, 0, 0, 0, 0, 0, nullptr},
        {"", wxID_OK, false, false, 0, 0, 0, 0, 0, nullptr},
        {"60", wxID_CANCEL, false, false, 0, 0, 0, 0, 0, nullptr},
        {"50632.92", wxID_OK, false, true, 0, 0, 0, 0, 0, nullptr},
        {"1e300", wxID_OK, false, true, 0, 0, 0, 0, 0, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.answer);
        // Small known delays that differ from each other, so that an untouched, a swapped and a
        // newly written one can be told apart.
        p.laserOnDelay = 7;
        p.laserOffDelay = 8;
        p.markDelay = 9;
        p.inPolygonDelay = 10;
        p.jumpDelay = 11;
        // The record was written directly, so the dialog has to load it; otherwise the field would
        // still show the result of the previous row.
        dialog->ShowPen(dialog->currentPen);
        wxString proposed;
        messageRecord box;
        if (r.refused) {
            // Two dialogs are expected, in this order: the question for the lag, then the error
            // box.
            wxTEST_DIALOG(send(dialog->calculateDelaysButton, wxEVT_BUTTON), expectText(r.button, r.answer, &proposed),
                          recordedMessageBox(wxID_OK, &box));
        } else {
            // No second dialog is listed, so an error box for an accepted or ignored answer fails
            // the test.
            wxTEST_DIALOG(send(dialog->calculateDelaysButton, wxEVT_BUTTON), expectText(r.button, r.answer, &proposed));
        }
        EXPECT_EQ(proposed, "0.300000");
        if (r.refused) {
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.message,
                      "The time lag is too long: the delays calculated from it do not fit into the delay fields!");
        }
        if (r.changes) {
            EXPECT_EQ(p.laserOnDelay, r.on);
            EXPECT_EQ(p.laserOffDelay, r.off);
            EXPECT_EQ(p.markDelay, r.mark);
            EXPECT_EQ(p.inPolygonDelay, r.poly);
            EXPECT_EQ(p.jumpDelay, r.jump);
            EXPECT_EQ(dialog->numbers[1].field->wxTextCtrl::GetValue(), r.onShown);
        } else {
            EXPECT_EQ(p.laserOnDelay, 7);
            EXPECT_EQ(p.laserOffDelay, 8);
            EXPECT_EQ(p.markDelay, 9);
            EXPECT_EQ(p.inPolygonDelay, 10);
            EXPECT_EQ(p.jumpDelay, 11);
            // The field must keep the old value as well: 7 us reads 0.0070.
            EXPECT_EQ(dialog->numbers[1].field->wxTextCtrl::GetValue(), "0.0070");
        }
    }
    // What was calculated passes the check before OK.
    p.laserOnDelay = 7;
    wxString proposed;
    wxTEST_DIALOG(send(dialog->calculateDelaysButton, wxEVT_BUTTON), expectText(wxID_OK, "60", &proposed));
    // A lag of 60 ms gives on = 36000, off = 72000 and mark = 58500. The difference of 36000 is
    // below the mark delay, so OK closes the dialog without a message.
    send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
    EXPECT_EQ(windowPenDialog(), nullptr);
}

// Equal delays on a normal pen break the rule that Laser Off lies above Laser On, yet closing the
// window by its close box must neither complain nor keep it open.
TEST_F(PenSettings, CloseBoxClosesWithoutCheck)
{
    DlgPenSettings *dialog = openPenDialog();
    ASSERT_NE(dialog, nullptr);
    pen(dialog->currentPen).penFlags &= ~PEN_FLAG_PILOT;
    pen(dialog->currentPen).laserOnDelay = pen(dialog->currentPen).laserOffDelay = 5;
    // Close sends the same close event as the box in the title bar.
    dialog->Close();
    EXPECT_EQ(windowPenDialog(), nullptr);
}

// Every change the dialog makes to the pens marks the project changed: each
// field, slider and check box, the name, the colours, the calculators, "To
// All Pens", a new pen and the default pen, each as the user makes it; and
// OK marks it, as the other settings dialogs' OK does.
TEST_F(PenSettings, EveryChangeAndOkMarkTheProjectChanged)
{
    DlgPenSettings *dialog = openOnNormalPen();
    ASSERT_NE(dialog, nullptr);
    const int shown = dialog->currentPen;
    const int other = shown == 0 ? 1 : 0;
    ASSERT_GT(testProject()->pens.size(), 1u);
    // A change that the project must count.
    auto expectMarked = [](const char *what, const std::function<void()> &change) {
        SCOPED_TRACE(what);
        // Reset before each change, so that a mark left by an earlier step cannot hide a change
        // that sets none.
        testProject()->projectSaved = true;
        change();
        EXPECT_FALSE(testProject()->projectSaved) << "the project still counts as saved";
    };

    // The report's two: Frequency 50000 -> 1234 and Power 75 -> 150.
    pen(shown).frequency = 50000;
    pen(shown).power = 75000;
    // The starting values were written into the record only; the dialog has to show them before
    // the user's edits begin.
    dialog->ShowPen(shown);
    expectMarked("Frequency", [&] {
        dialog->frequencySpin->SetValue(1234);
        send(dialog->frequencySpin, wxEVT_SPINCTRL);
        EXPECT_EQ(pen(shown).frequency, 1234);
    });
    expectMarked("Power", [&] {
        enter(dialog->powerField, "150");
        EXPECT_EQ(pen(shown).power, 150000);
    });
    expectMarked("Name", [&] {
        dialog->nameField->ChangeValue("Renamed");
        send(dialog->nameField, wxEVT_TEXT_ENTER);
    });
    // One change for each control listed. The label serves only as the trace text; its temporary
    // UTF-8 string lives until the whole call has ended, so passing its c_str is sound.
    for (wxWindow *control : std::initializer_list<wxWindow *>{
             dialog->powerSlider, dialog->frequencySlider, dialog->markSpeed.slider, dialog->jumpSpeed.slider,
             dialog->markSpeed.field, dialog->jumpSpeed.field, dialog->offMovesBox})
        expectMarked(control->GetLabel().utf8_string().c_str(), [&] { changeAsUser(control); });
    // Rows that the dialog has disabled are passed over, as a user could not change them either.
    for (const DlgPenSettings::numberRow &row : dialog->numbers)
        if (row.field->IsEnabled())
            expectMarked(row.label.utf8_string().c_str(), [&] { changeAsUser(row.field); });
    // These controls are disabled while no scanner card is set up, so in a project without devices
    // the loop changes nothing.
    for (const DlgPenSettings::spinRow &row : dialog->spins)
        if (row.spin->IsEnabled())
            expectMarked(row.label.utf8_string().c_str(), [&] { changeAsUser(row.spin); });
    // Delays that pass the check, so that the dialog lets the user go to
    // another pen.
    auto passingDelays = [](penData &p) {
        // off - on is 1 and the mark delay is 10, so both rules for the delays hold.
        p.laserOnDelay = 1;
        p.laserOffDelay = 2;
        p.markDelay = 10;
    };

    // "To All Pens", each with a value that another pen does not have.
    auto toAll = [&](const char *what, wxButton *button, const std::function<void()> &makeDifferent) {
        // Runs before expectMarked resets the saved state: the difference is the test's own
        // preparation, and only the button may mark the project.
        makeDifferent();
        expectMarked(what, [&] {
            messageRecord question;
            wxTEST_DIALOG(send(button, wxEVT_BUTTON), recordedMessageBox(wxID_YES, &question));
            // Exactly one question for each command, answered with "Yes".
            EXPECT_EQ(question.shown, 1);
        });
    };
    toAll("mark speed to all pens", dialog->markSpeed.toAll,
          [&] { pen(other).markSpeed = pen(shown).markSpeed + 1000; });
    toAll("jump speed to all pens", dialog->jumpSpeed.toAll,
          [&] { pen(other).jumpSpeed = pen(shown).jumpSpeed + 1000; });
    // One more than the shown pen's value in the other pen is enough to give the command something
    // to change, whatever the earlier steps have left there.
    for (const DlgPenSettings::numberRow &row : dialog->numbers)
        if (row.toAll->IsEnabled())
            toAll(row.label.utf8_string().c_str(), row.toAll,
                  [&] { pen(other).*row.member = pen(shown).*row.member + 1; });
    // Ticked and sent, so that the shown pen has the flag; the other pen then has it cleared, and
    // copying makes a real change.
    dialog->offMovesBox->SetValue(true);
    send(dialog->offMovesBox, wxEVT_CHECKBOX);
    toAll("off-movements to all pens", dialog->offMovesToAll,
          [&] { pen(other).penFlags &= ~uint32_t(PEN_FLAG_OFF_MOVES); });
    // The exclusive or flips one bit, so the two colours differ whatever the shown pen's colour
    // is.
    toAll("off colour to all pens", dialog->offColourToAll,
          [&] { pen(other).offColour = pen(shown).offColour ^ 0x10u; });

    expectMarked("Calculate Delays", [&] {
        wxString proposed;
        wxTEST_DIALOG(send(dialog->calculateDelaysButton, wxEVT_BUTTON), expectText(wxID_OK, "0.45", &proposed));
    });
    // The frequency is moved away from the default of 5000 that the command sets, so there is
    // something to change. The saved state is set again after that direct write, leaving only the
    // button to clear it.
    expectMarked("Set Defaults for Bitmap Marking", [&] {
        pen(shown).frequency = 1234;
        testProject()->projectSaved = true;
        wxTEST_DIALOG(send(dialog->bitmapDefaultsButton, wxEVT_BUTTON), wxExpectModal<wxMessageDialog>(wxYES));
    });
#if QV_TEST_GTK3
    expectMarked("on colour", [&] {
        wxTEST_DIALOG(send(dialog->onColourButton, wxEVT_BUTTON), expectColour(wxID_OK, wxColour(0x11, 0x22, 0x33)));
    });
    expectMarked("off colour", [&] {
        wxTEST_DIALOG(send(dialog->offColourButton, wxEVT_BUTTON), expectColour(wxID_OK, wxColour(0x44, 0x55, 0x66)));
    });
#endif
    // A cancelled question changes nothing and marks nothing.
    testProject()->projectSaved = true;
    pen(other).markSpeed = pen(shown).markSpeed + 1000;
    // Another pen does differ at this moment, so "Yes" would have changed it; only the answer
    // keeps the project unmarked.
    wxTEST_DIALOG(send(dialog->markSpeed.toAll, wxEVT_BUTTON), wxExpectModal<wxMessageDialog>(wxNO));
    EXPECT_TRUE(testProject()->projectSaved);

    // Another pen made the default; a new pen appended.
    expectMarked("Use As Default Pen", [&] {
        // The earlier steps have changed these delays, and the dialog would refuse to leave the
        // pen if they failed the check.
        passingDelays(pen(shown));
        dialog->penBox->SetSelection(other);
        send(dialog->penBox, wxEVT_COMBOBOX);
        // A failed ASSERT returns from this lambda only, and the test goes on; it also needs the
        // lambda to return void.
        ASSERT_EQ(dialog->currentPen, other);
        ASSERT_TRUE(dialog->defaultBox->IsEnabled());
        dialog->defaultBox->SetValue(true);
        send(dialog->defaultBox, wxEVT_CHECKBOX);
    });
    const size_t pens = testProject()->pens.size();
    expectMarked("Append new pen...", [&] {
        // The dialog now stands on the other pen, so it is that pen's delays that must pass before
        // the append entry is accepted.
        passingDelays(pen(other));
        dialog->penBox->SetSelection(static_cast<int>(dialog->penBox->GetCount()) - 1);
        send(dialog->penBox, wxEVT_COMBOBOX);
        EXPECT_EQ(testProject()->pens.size(), pens + 1);
    });

    // Leaving a field as it stands changes nothing.
    passingDelays(pen(dialog->currentPen));
    testProject()->projectSaved = true;
    leaveField(dialog->powerField);
    EXPECT_TRUE(testProject()->projectSaved);
    // OK confirms the pens: the project counts as changed, and Quit asks.
    wxWindow *ok = dialog->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    // The project still counts as saved from the step before and no field has changed since, so
    // the mark checked below can only come from OK itself.
    send(ok, wxEVT_BUTTON);
    flushPendingDeletes();
    EXPECT_EQ(windowPenDialog(), nullptr);
    EXPECT_FALSE(testProject()->projectSaved);
}

// The project settings dialog, built as the main window builds it but
// driven without its modal loop.
class ProjectSettings : public settingsTest {
protected:
    // A test's dialogs are local to its body and gone by now, so nothing of theirs still refers to
    // the libraries deleted here. Deleting null is harmless, and the pointers are cleared so that
    // later teardown does not meet freed collections.
    void TearDown() override
    {
        delete cardLibs;
        delete motionLibs;
        cardLibs = nullptr;
        motionLibs = nullptr;
        settingsTest::TearDown();
    }
    // To be called before open, because the dialog makes its lists from these collections. Both
    // scan the same folder and differ in the kind of device they ask for.
    void loadDevices()
    {
        // The main window loaded the program's own (empty) collections.
        delete cardLibs;
        delete motionLibs;
        cardLibs = new ExternalIOLibs(DEVICES_FOLDER, DEVICE_KIND_SCANNER_CARD);
        motionLibs = new ExternalIOLibs(DEVICES_FOLDER, DEVICE_KIND_MOTION_CONTROLLER);
    }
    // Writes a path into a fixed field of the record as UTF-16 big-endian. The field is cleared
    // first, so that no tail of a longer earlier path remains. The pointer carries no size: it
    // must lead to DEVICE_PATH_FIELD_SIZE bytes.
    static void setPath(uint8_t *field, const wxString &path)
    {
        std::memset(field, 0, DEVICE_PATH_FIELD_SIZE);
        stringToUtf16be(path, field, DEVICE_PATH_FIELD_SIZE);
    }
    // The caller owns the dialog. As no modal loop runs, OK leaves the object alive, and a test
    // can read its controls and GetReturnCode afterwards.
    std::unique_ptr<DlgProjectSettings> open()
    {
        return std::make_unique<DlgProjectSettings>(testWindow(), "Project Settings", testProject(),
                                                    testWindow()->ColourDialog());
    }
    // Index of the library with this path in the list the dialog built, used as the position in
    // its choice, which therefore has to be in the same order. Paths must match exactly; -1 means
    // not found, and callers assert against it.
    static int positionOf(wxChoice *choice, const wxString &path, const std::vector<ExternalIOLib *> &list)
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->libraryPath == path)
                return static_cast<int>(i);
        (void)choice;
        return -1;
    }
};

TEST_F(ProjectSettings, UnitsReadAsInTheToolEditionInEnglishAndGerman)
{
    // Both dialogs are built anew in each pass, since their texts are those of the language in
    // force when they are made.
    inEnglishAndGerman([&](bool german) {
        std::vector<wxString> shown;
        // The temporary dialog lives until the end of this statement, long enough for its texts to
        // be copied into the list.
        collectStaticTexts(open().get(), shown);
        ASSERT_NE(openPenDialog(), nullptr);
        collectStaticTexts(windowPenDialog(), shown);
        // Closed within the pass, because the command is a toggle: a dialog left open would be
        // closed by the next pass instead of opened.
        testWindow()->ClosePenSettingsDialog();
        flushPendingDeletes();
        for (const std::string &line : unitsNotAsTabled(shown, german))
            ADD_FAILURE() << line;
    });
}

TEST_F(ProjectSettings, TheDotAndPilotCheckBoxesKeepTheirEnglishLabelsInGerman)
{
    inEnglishAndGerman([&](bool german) {
        auto dialog = open();
        // The control sample: it proves that German is really in force, without which the English
        // labels below would prove nothing.
        EXPECT_EQ(dialog->snapBox->GetLabel(), german ? wxString::FromUTF8("Am Raster ausrichten") : "Snap To Grid")
            << "the other check boxes follow the language";
        EXPECT_EQ(dialog->ccwBox->GetLabel(), "Draw CCW");
        EXPECT_EQ(dialog->insideOutBox->GetLabel(), "Inside To Outside");
        EXPECT_EQ(dialog->invertBox->GetLabel(), "Invert Output Logic");
    });
}

TEST_F(ProjectSettings, MenuCommandRunsTheDialogAndCancelKeepsTheRecord)
{
    // A byte copy of the plain record. The cast picks the projectRecord part of the project, so
    // only that part is copied and later compared.
    projectRecord before;
    std::memcpy(&before, static_cast<projectRecord *>(testProject()), sizeof before);
    // Changes a number, a check box and a colour before it cancels. Any of them written to the
    // project ahead of OK would show in the byte comparison.
    class cancelSettings : public wxExpectModalBase<DlgProjectSettings> {
    protected:
        int OnInvoked(DlgProjectSettings *dialog) const override
        {
            dialog->gridField[0]->ChangeValue("7");
            dialog->snapBox->SetValue(!dialog->snapBox->GetValue());
            dialog->backgroundButton->SetBackgroundColour(wxColour(1, 2, 3));
            return wxID_CANCEL;
        }
    };
    ASSERT_NE(canvasSwitcher(), nullptr);
    // Starts from the split view, so that the change to the top view can be seen.
    canvasSwitcher()->SetViewMode(VIEW_SPLIT);
    ASSERT_EQ(canvasSwitcher()->GetViewMode(), VIEW_SPLIT);
    wxCommandEvent event(wxEVT_MENU, wxID_PREFERENCES);
    testProject()->projectSaved = true;
    wxTEST_DIALOG(testWindow()->ProcessWindowEvent(event), cancelSettings());
    EXPECT_EQ(std::memcmp(&before, static_cast<projectRecord *>(testProject()), sizeof before), 0);
    EXPECT_TRUE(testProject()->projectSaved);
    // Whatever the answer, the top view alone follows the dialog.
    EXPECT_EQ(canvasSwitcher()->GetViewMode(), VIEW_TOP);
}

// Drives one dialog over several pages and then reads what OK stored. Most values are put in
// without an Enter event, so OK has to read the controls itself.
TEST_F(ProjectSettings, OkStoresDrawingAreaCustomDotAndLimits)
{
    testProject()->projectSaved = true;
    auto dialog = open();
    // An empty entry becomes the bottom of the range, 0.01 mm, which is stored as 10.
    dialog->gridField[0]->ChangeValue("");
    send(dialog->gridField[0], wxEVT_TEXT_ENTER);
    EXPECT_EQ(dialog->gridField[0]->wxTextCtrl::GetValue(), "0.0100");
    dialog->gridField[1]->ChangeValue("2.5");
    dialog->snapBox->SetValue(true);
    dialog->dotStyleChoice->SetSelection(1);
    send(dialog->dotStyleChoice, wxEVT_CHOICE);
    EXPECT_TRUE(dialog->slopeField->IsEnabled());
    EXPECT_TRUE(dialog->insideOutBox->IsEnabled());
    dialog->dotStyleChoice->SetSelection(0);
    send(dialog->dotStyleChoice, wxEVT_CHOICE);
    EXPECT_FALSE(dialog->slopeField->IsEnabled());
    // The field is disabled for dot style 0, but its value is stored nonetheless: 0.25 becomes
    // 250.
    dialog->slopeField->ChangeValue("0.25");
    // Above the range: 500 is held at 100, stored as 100000.
    dialog->outerField->ChangeValue("500");
    dialog->dotEdgesSpin->SetValue(12);
    dialog->ccwBox->SetValue(true);
    const uint32_t background = testProject()->backgroundColour;
#if QV_TEST_GTK3
    wxTEST_DIALOG(send(dialog->backgroundButton, wxEVT_BUTTON), expectColour(wxID_OK, wxColour(0x11, 0x22, 0x33)));
#else
    wxTEST_DIALOG(send(dialog->backgroundButton, wxEVT_BUTTON), expectColour(wxID_CANCEL, wxColour(0x11, 0x22, 0x33)));
#endif
    // the frequency pair keeps min < max
    dialog->frequencyMax->SetValue(500);
    // The minimum is the field being entered, so it is the one that gives way: 800 against a
    // maximum of 500 becomes 499.
    dialog->frequencyMin->SetValue(800);
    send(dialog->frequencyMin, wxEVT_TEXT_ENTER);
    EXPECT_EQ(dialog->frequencyMin->GetValue(), 499);
    dialog->logMark->SetValue(true);
    dialog->markMin->SetValue(5000);
    dialog->markMax->SetValue(20); // no rule for the speeds
    messageRecord warning;
    // The warning does not stop OK; the values are stored and the return code is wxID_OK.
    wxTEST_DIALOG(send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON), recordedMessageBox(wxID_OK, &warning));
    EXPECT_EQ(warning.caption, "Warning"); // no card configured
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(testProject()->gridX, 10);
    EXPECT_EQ(testProject()->gridY, 2500);
    EXPECT_NE(testProject()->projectFlags & PROJECT_FLAG_SNAP_TO_GRID, 0u);
    EXPECT_EQ(testProject()->customDot.dotStyle, 0);
    EXPECT_EQ(testProject()->customDot.dotSlope, 250);
    EXPECT_EQ(testProject()->customDot.dotOuterRadius, 100000);
    EXPECT_EQ(testProject()->customDot.dotEdges, 12);
    EXPECT_NE(testProject()->customDot.dotFlags & VADO_DOT_CCW, 0u);
#if QV_TEST_GTK3
    EXPECT_EQ(testProject()->backgroundColour, 0x332211u);
#else
    EXPECT_EQ(testProject()->backgroundColour, background);
#endif
    EXPECT_EQ(testProject()->frequencyMin, 499);
    EXPECT_EQ(testProject()->frequencyMax, 500);
    EXPECT_EQ(testProject()->markSpeedMin, 5000);
    EXPECT_EQ(testProject()->markSpeedMax, 20);
    EXPECT_NE(testProject()->projectFlags & PROJECT_FLAG_LOG_MARK_SPEED, 0u);
    // Without a port no output is chosen, which the record keeps as port 0 and bit -1.
    EXPECT_EQ(testProject()->pilotPort, 0u);
    EXPECT_EQ(testProject()->pilotBit, -1);
    EXPECT_FALSE(testProject()->projectSaved);
}

// Takes the pilot output through its whole course with a card present: the stored port and bit are
// shown, the bit list follows the port, a port in use is refused and a free one is stored.
TEST_F(ProjectSettings, HardwarePageWithTheSimulatedCard)
{
    loadDevices();
    ASSERT_TRUE(cardLibs && !cardLibs->libs.empty());
    setPath(testProject()->scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    // Port value 0x2 is the second entry of the list, and bits count from 0, so bit 3 appears as
    // selection 3.
    testProject()->pilotPort = 0x2;
    testProject()->pilotBit = 3;
    auto dialog = open();
    ASSERT_GE(dialog->cardChoice->GetSelection(), 0);
    EXPECT_EQ(dialog->GetChosenCardPath(), DEVICES_FOLDER "/libsimcard.so");
    // Plug-ins that report themselves hidden must not be offered.
    for (ExternalIOLib *lib : dialog->cardList)
        EXPECT_FALSE(lib->isHidden());
    EXPECT_EQ(dialog->portChoice->GetCount(), 6u);
    EXPECT_EQ(dialog->portChoice->GetStringSelection(), "Laserport 2 (8 Bit)");
    EXPECT_EQ(dialog->bitChoice->GetCount(), 8u);
    EXPECT_EQ(dialog->bitChoice->GetSelection(), 3);
    EXPECT_TRUE(dialog->invertBox->IsEnabled());
    EXPECT_TRUE(dialog->cardConfigure->IsEnabled());

    // A 16-bit port lists 16 bits; back on an 8-bit port bit 12 becomes 0.
    dialog->portChoice->SetSelection(4);
    send(dialog->portChoice, wxEVT_CHOICE);
    EXPECT_EQ(dialog->bitChoice->GetCount(), 16u);
    dialog->bitChoice->SetSelection(12);
    dialog->portChoice->SetSelection(1);
    // Bit 12 does not exist on an 8-bit port, so the selection returns to the first bit and does
    // not stay out of range.
    send(dialog->portChoice, wxEVT_CHOICE);
    EXPECT_EQ(dialog->bitChoice->GetSelection(), 0);

    // The card drives Laserport 1 itself: OK refuses it and stays open.
    dialog->portChoice->SetSelection(0);
    send(dialog->portChoice, wxEVT_CHOICE);
    dialog->bitChoice->SetSelection(2);
    messageRecord error;
    wxTEST_DIALOG(send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON), recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(dialog->GetReturnCode(), 0); // still open

    // A free output is stored with OK.
    dialog->portChoice->SetSelection(1);
    send(dialog->portChoice, wxEVT_CHOICE);
    dialog->bitChoice->SetSelection(5);
    dialog->factorField[0]->ChangeValue("1.5");
    dialog->offsetField[1]->ChangeValue("-2.25");
    dialog->invertBox->SetValue(true);
    // No dialog is expected this time: the output is free and a card is chosen. The factor is
    // stored in millionths, 1.5 as 1500000, and the offset in thousandths, -2.25 as -2250.
    send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
    EXPECT_EQ(testProject()->pilotPort, 0x2u);
    EXPECT_EQ(testProject()->pilotBit, 5);
    EXPECT_EQ(testProject()->pilotFactorX, 1500000);
    EXPECT_EQ(testProject()->pilotOffsetY, -2250);
    EXPECT_EQ(testProject()->pilotInvert & 1, 1u);
    EXPECT_EQ(testProject()->cardConfig.deviceKind, static_cast<uint32_t>(DEVICE_KIND_SCANNER_CARD));
}

// A card's stored block makes sense only to the plug-in that wrote it. It is dropped as soon as
// another card is chosen, whereas the path in the record waits for OK.
TEST_F(ProjectSettings, ChangingTheCardDiscardsItsBlockAndRefusingPluginsDoNotCrash)
{
    loadDevices();
    setPath(testProject()->scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    // Any bytes will do: the test only asks whether the block is still there.
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(testProject()->cardBlock.assign(bytes, 3));
    auto dialog = open();
    const int refusing = positionOf(dialog->cardChoice, DEVICES_FOLDER "/librefuse.so", dialog->cardList);
    ASSERT_GE(refusing, 0);
    dialog->cardChoice->SetSelection(refusing);
    send(dialog->cardChoice, wxEVT_CHOICE);
    EXPECT_EQ(testProject()->cardBlock.length, 0u);
    // the record's path changes only with OK
    EXPECT_EQ(utf16beToString(testProject()->scannerCardPath, DEVICE_PATH_FIELD_SIZE), DEVICES_FOLDER "/libsimcard.so");
    // The simulated card that refuses only to open is usable for the setup.
    send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(utf16beToString(testProject()->scannerCardPath, DEVICE_PATH_FIELD_SIZE), DEVICES_FOLDER "/librefuse.so");
}

// Both controllers start with equal blocks and only the first changes its plug-in, so the test
// shows that the two are treated separately.
TEST_F(ProjectSettings, AnotherMotionPluginNeverGetsTheOldBlock)
{
    loadDevices();
    setPath(testProject()->motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
    const uint8_t bytes[4] = {9, 9, 9, 9};
    ASSERT_TRUE(testProject()->motion1Block.assign(bytes, 4));
    ASSERT_TRUE(testProject()->motion2Block.assign(bytes, 4));
    auto dialog = open();
    const int other = positionOf(dialog->motionChoice[0], DEVICES_FOLDER "/libmotionb.so", dialog->motionList);
    ASSERT_GE(other, 0);
    dialog->motionChoice[0]->SetSelection(other);
    send(dialog->motionChoice[0], wxEVT_CHOICE);
    messageRecord warning;
    // The box is the warning about the scanner card, as none is set up here; the motion settings
    // are stored all the same.
    wxTEST_DIALOG(send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON), recordedMessageBox(wxID_OK, &warning));
    EXPECT_EQ(utf16beToString(testProject()->motionController1Path, DEVICE_PATH_FIELD_SIZE),
              DEVICES_FOLDER "/libmotionb.so");
    EXPECT_EQ(testProject()->motion1Block.length, 0u);
    EXPECT_EQ(testProject()->motion1Block.data, nullptr);
    // controller 2 stayed "no selection" and had no path: its block is its own
    EXPECT_EQ(testProject()->motion2Block.length, 4u);
}

// The top view's fit of a square working area of this side (mm), as the
// canvas makes it in its window.
double fittedZoom(DrawCanvasBase *canvas, double side)
{
    const wxSize size = canvas->GetClientSize();
    // The smaller ratio decides, so that the whole square fits, and 2.5 % is kept free. For a
    // client area of 800 x 600 and a side of 200 mm: min(4, 3) * 0.975 = 2.925.
    return 0.975 * std::min(size.GetWidth() / side, size.GetHeight() / side);
}

// The card's own field sets the working area. The test follows it from the stored block through
// the settings dialog, then through New, and at last into a saved file.
TEST_F(ProjectSettings, TheSettingsKeepTheZoomAndNewShowsTheCardsField)
{
    loadDevices();
    ExternalIOLib *card = cardLibs->findConfigured(DEVICES_FOLDER "/libsimcard.so");
    ASSERT_NE(card, nullptr);
    {
        // The card configured for a field of 200 mm about the origin.
        void *instance = card->tova_create_instance2(IO_INSTANCE_CONFIG);
        ASSERT_NE(instance, nullptr);
        // A field 200 wide with its origin at -100 and 100 comes back below as width 200000, left
        // -100000 and top 100000.
        for (const auto &value :
             {std::pair<const char *, const char *>{"fieldSize", "200"}, {"originX", "-100"}, {"originY", "100"}})
            ASSERT_EQ(card->tova_set_config_data(instance, value.first, value.second), IO_OK) << value.first;
        uint32_t size = 0;
        const void *data = card->tova_get_save_data(instance, &size);
        ASSERT_NE(data, nullptr);
        // The block is copied into the project before the instance that supplied the data is
        // deleted.
        ASSERT_TRUE(testProject()->cardBlock.assign(data, size));
        card->tova_delete_instance(instance);
    }
    DrawCanvasBase *top = canvasSwitcher()->GetMainCanvas();
    // The area starts at 100 mm, so the card's 200 mm is a visible change.
    ASSERT_EQ(testProject()->workingAreaWidth, 100000);
    // The card is the one the record names when the dialog opens, which
    // sets it up (with its stored block) at once.
    setPath(testProject()->scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
    // Project settings > Hardware: the card chosen, OK.
    class chooseCard : public wxExpectModalBase<DlgProjectSettings> {
    protected:
        int OnInvoked(DlgProjectSettings *dialog) const override
        {
            EXPECT_EQ(dialog->GetChosenCardPath(), DEVICES_FOLDER "/libsimcard.so");
            // OK is sent from inside the answer, and the dialog's own return code is passed on, so
            // the main window sees wxID_OK only if the dialog really accepted.
            send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
            return dialog->GetReturnCode();
        }
    };
    const double zoomBefore = top->GetViewState().zoom;
    wxCommandEvent settings(wxEVT_MENU, wxID_PREFERENCES);
    wxTEST_DIALOG(testWindow()->ProcessWindowEvent(settings), chooseCard());
    EXPECT_EQ(testProject()->workingAreaWidth, 200000);
    EXPECT_EQ(testProject()->workingAreaLeft, -100000);
    // The views are redrawn, not zoomed: the zoom stays as the user left
    // it ("Show full working area" fits the new field).
    EXPECT_DOUBLE_EQ(top->GetViewState().zoom, zoomBefore);

    // New (the project changed, saved): the card kept sets the area again.
    testProject()->projectEmpty = false;
    // Counted as saved, so that New does not stop to ask about changes; the project is marked not
    // empty so that the flag checked below can show that New ran.
    testProject()->projectSaved = true;
    wxCommandEvent newProject(wxEVT_MENU, wxID_NEW);
    testWindow()->ProcessWindowEvent(newProject);
    EXPECT_TRUE(testProject()->projectEmpty) << "New ran";
    EXPECT_EQ(testProject()->cardConfig.deviceKind, static_cast<uint32_t>(DEVICE_KIND_SCANNER_CARD));
    EXPECT_EQ(testProject()->workingAreaWidth, 200000);
    EXPECT_EQ(testProject()->workingAreaTop, 100000);
    // Unlike the settings dialog, New does fit the view to the area, here 200 mm.
    EXPECT_DOUBLE_EQ(top->GetViewState().zoom, fittedZoom(top, 200));

    // What is saved is what is shown.
    const wxString path = wxFileName::CreateTempFileName("qv-new-area");
    // Read back into a separate project by a separate reader, so the width checked comes from the
    // file and not from memory.
    ASSERT_TRUE(testWindow()->Document().save(path, false));
    projectData reread;
    vadoProject reader;
    ASSERT_EQ(reader.load(path, &reread, false), PROJECT_LOAD_OK);
    wxRemoveFile(path);
    EXPECT_EQ(reread.workingAreaWidth, 200000);
    testProject()->cardBlock.clear();
}

TEST_F(ProjectSettings, AStoredPilotPortThatIsNotOfferedIsNotMovedElsewhere)
{
    // no card: no port is offered
    testProject()->pilotPort = 0x2;
    testProject()->pilotBit = 1;
    messageRecord warning;
    std::unique_ptr<DlgProjectSettings> dialog;
    // The warning appears while the dialog is being built, so open itself has to run under the
    // expectation; the pointer is declared outside so that the dialog can be examined afterwards.
    wxTEST_DIALOG(dialog = open(), recordedMessageBox(wxID_OK, &warning));
    EXPECT_EQ(warning.caption, "Warning");
    // Nothing is selected. Falling back to the first entry would silently move the pilot laser to
    // another output.
    EXPECT_EQ(dialog->portChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->bitChoice->GetCount(), 0u);
    EXPECT_FALSE(dialog->portChoice->IsEnabled());
}

} // namespace
