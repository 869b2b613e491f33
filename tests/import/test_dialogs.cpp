// The import and export parameter dialogs under a real display: start
// values, OK as the only way out, clamping, and the values they hand on.

#include <gtest/gtest.h>

#include "app/guiTestSupport.h"
#include "app/shellImport.h"
#include "exchange/importImage.h"
#include "exchange/importSVG.h"
#include "exchange/importSettings.h"
#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportDXF.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "exchange/ui/DlgImportSVG.h"
#include "exchange/ui/guiImport.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "support/headlessHost.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Drives the dialogs without a user: a test sets the controls, sends the button's event here and
// then compares the dialog's members or the settings it hands on. ProcessEvent runs the handlers
// before it returns, so the results can be read at once, and the dialog need not be shown.
void press(wxDialog &dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(event);
}

// Runs idle processing by hand, since no event loop is running here. wxWidgets deletes top-level
// windows only in idle time after Destroy(), so without this they would outlive the test.
void flush()
{
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessIdle();
}

// Acts as the Enter key in a number field. ChangeValue() sends no event, so a dialog learns of a
// new text only through this or a button.
void enter(tovaFloatCtrl *field)
{
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

} // namespace

TEST(importDialogs, HpglStartValuesAndOk)
{
    DlgImportHPGL dialog(nullptr, "HPGL Import Parameters", true);
    EXPECT_DOUBLE_EQ(dialog.unitSize, 0.01);
    EXPECT_FALSE(dialog.useCustomDot);
    ASSERT_NE(dialog.customDotBox, nullptr);
    EXPECT_FALSE(dialog.customDotBox->GetValue());

    // 1000 lies above the upper limit of 100, so the later Enter can show both the clamping and
    // the corrected text.
    dialog.unitField->ChangeValue("1000");
    dialog.customDotBox->SetValue(true);
    // The cancel request of the close box and Escape changes nothing.
    press(dialog, wxID_CANCEL);
    EXPECT_DOUBLE_EQ(dialog.unitSize, 0.01);
    EXPECT_FALSE(dialog.useCustomDot);
    // Enter in the field takes the value, clamped and written back.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog.unitField->GetId());
    // The local variable hides the helper function of the same name, so the event is sent by hand
    // here.
    enter.SetEventObject(dialog.unitField);
    dialog.unitField->GetEventHandler()->ProcessEvent(enter);
    EXPECT_DOUBLE_EQ(dialog.unitSize, 100.0);
    EXPECT_DOUBLE_EQ(dialog.unitField->ParseValue(), 100.0);
    dialog.unitField->ChangeValue("0.025");
    // OK reads the field itself; no Enter is needed first. The dot box is still ticked from before
    // the cancel, and only now does its value count.
    press(dialog, wxID_OK);
    hpglImportSettings settings;
    dialog.GetSettings(settings);
    EXPECT_DOUBLE_EQ(settings.unitSize, 0.025);
    EXPECT_TRUE(settings.useCustomDot);
}

TEST(importDialogs, HpglExportHasNoDotChoice)
{
    DlgImportHPGL dialog(nullptr, "HPGL Export Parameters", false);
    // The last constructor argument decides whether the box exists. Without it the pointer stays
    // null, and OK must cope with that.
    EXPECT_EQ(dialog.customDotBox, nullptr);
    dialog.unitField->ChangeValue("0");
    press(dialog, wxID_OK);
    // Zero is raised to the lower limit, so a unit size of 0 never leaves the dialog.
    EXPECT_DOUBLE_EQ(dialog.unitSize, 0.0001);
}

// The export dialogs have few controls: fitted to them alone they were
// narrower than the title bar needs for their titles, which the window
// manager then cut ("HPGL Expo…arameters"). Shown, each is at least as wide
// as its title in bold and the title bar's icon and three buttons.
TEST(importDialogs, EachDialogIsWideEnoughForItsTitle)
{
    // On the heap, because Destroy() deletes them later; a dialog on the stack must not be
    // destroyed that way.
    std::vector<wxDialog *> dialogs = {new DlgImportHPGL(nullptr, "HPGL Export Parameters", false),
                                       new DlgImportHPGL(nullptr, "HPGL Import Parameters", true),
                                       new DlgImportCSV(nullptr, "CSV Export Parameters", false, false),
                                       new DlgImportCSV(nullptr, "CSV Import Parameters", true, true)};
    for (wxDialog *dialog : dialogs) {
        SCOPED_TRACE(dialog->GetTitle().utf8_string());
        dialog->Show();
        // Lets the shown window settle before its width is measured.
        flush();
        const wxFont bold = dialog->GetFont().Bold();
        int title = 0;
        dialog->GetTextExtent(dialog->GetTitle(), &title, nullptr, nullptr, nullptr, &bold);
        // 24 pixels each for the icon and the three buttons: a title 180 pixels wide needs a
        // client width of at least 276. A failed expectation does not leave the loop, so the
        // dialog is still destroyed.
        EXPECT_GE(dialog->GetClientSize().GetWidth(), title + 4 * 24);
        dialog->Destroy();
    }
    flush();
}

namespace {

// The dialog shown modeless: the close box and Escape leave it open, OK
// closes it. The dialog is destroyed.
void expectOnlyOkCloses(wxDialog *dialog)
{
    dialog->Show();
    flush();
    // Close() only sends the close event; the dialog's handler decides what becomes of it, and
    // here the dialog has to stay.
    dialog->Close();
    flush();
    EXPECT_TRUE(dialog->IsShown());
    // wxDialog looks for Escape in the char hook event, before any control gets the key, so this
    // is the event to send.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(escape);
    flush();
    EXPECT_TRUE(dialog->IsShown());
    press(*dialog, wxID_OK);
    // For a dialog that is not modal, closing means hiding. The object still exists and has to be
    // destroyed below.
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
    flush();
}

} // namespace

TEST(importDialogs, TheCloseBoxLeavesTheDialogOpen)
{
    // The helper destroys its dialog, so it must be given one made with new.
    expectOnlyOkCloses(new DlgImportDXF(nullptr, "DXF Import Parameters", true));
    expectOnlyOkCloses(new DlgImportSVG(nullptr, "SVG Import Parameters", true));
}

TEST(importDialogs, CsvImportAndExportForms)
{
    DlgImportCSV import(nullptr, "CSV Import Parameters", true, false);
    EXPECT_EQ(import.formatChoice->GetCount(), 6u);
    EXPECT_EQ(import.formatChoice->GetSelection(), 0);
    // The separator choice holds the tab at 0, the comma at 1 and the semicolon at 2. The tests
    // below rely on these positions.
    EXPECT_EQ(import.separatorChoice->GetSelection(), 2);
    EXPECT_EQ(import.separator, ';');
    EXPECT_DOUBLE_EQ(import.scaleFactor, 1.0);

    // The last argument is the XYZ flag: it changes the start values to the geometry format and
    // the blank as separator.
    DlgImportCSV xyz(nullptr, "CSV Import Parameters", true, true);
    EXPECT_EQ(xyz.formatChoice->GetSelection(), CSV_FORMAT_XYZ_GEOMETRY);
    EXPECT_EQ(xyz.format, CSV_FORMAT_XYZ_GEOMETRY);
    EXPECT_EQ(xyz.separator, ' ');
    // Each control is moved away from its start value, so the checks after cancel and OK can tell
    // which of them were taken.
    xyz.separatorChoice->SetSelection(1);
    xyz.formatChoice->SetSelection(3);
    xyz.scaleField->ChangeValue("1000");
    xyz.customDotBox->SetValue(true);
    press(xyz, wxID_CANCEL);
    // Any button takes the scale (clamped); only OK the rest.
    EXPECT_DOUBLE_EQ(xyz.scaleFactor, 500.0);
    EXPECT_EQ(xyz.separator, ' ');
    EXPECT_EQ(xyz.format, CSV_FORMAT_XYZ_GEOMETRY);
    // The controls kept their state through the cancel, so OK now takes separator 1, the comma,
    // and format 3, the point cloud. The scale was already limited from 1000 to 500.
    press(xyz, wxID_OK);
    csvImportSettings settings;
    xyz.GetSettings(settings);
    EXPECT_EQ(settings.separator, ',');
    EXPECT_EQ(settings.format, CSV_FORMAT_XYZ_CLOUD);
    EXPECT_TRUE(settings.useCustomDot);
    EXPECT_DOUBLE_EQ(settings.scaleFactor, 500.0);

    // The export form offers only the first two formats and has neither a scale field nor a dot
    // box, so its OK handler must work with both pointers null.
    DlgImportCSV exportForm(nullptr, "CSV Export Parameters", false, false);
    EXPECT_EQ(exportForm.formatChoice->GetCount(), 2u);
    EXPECT_EQ(exportForm.customDotBox, nullptr);
    EXPECT_EQ(exportForm.scaleField, nullptr);
    exportForm.formatChoice->SetSelection(1);
    exportForm.separatorChoice->SetSelection(0);
    press(exportForm, wxID_OK);
    EXPECT_EQ(exportForm.format, 1);
    EXPECT_EQ(exportForm.separator, '\t');
}

TEST(importDialogs, DxfSegmentsAndDot)
{
    DlgImportDXF dialog(nullptr, "DXF Import Parameters", true);
    EXPECT_EQ(dialog.segmentCount, 24);
    EXPECT_EQ(dialog.segmentSpin->GetMin(), 3);
    EXPECT_EQ(dialog.segmentSpin->GetMax(), 100);
    // The spin control holds 40 from here on, but the member stays at 24 until OK.
    dialog.segmentSpin->SetValue(40);
    dialog.customDotBox->SetValue(true);
    press(dialog, wxID_CANCEL);
    EXPECT_EQ(dialog.segmentCount, 24);
    press(dialog, wxID_OK);
    dxfImportSettings settings;
    dialog.GetSettings(settings);
    EXPECT_EQ(settings.segmentCount, 40);
    EXPECT_TRUE(settings.useCustomDot);

    DlgImportDXF plain(nullptr, "DXF Import Parameters", false);
    EXPECT_EQ(plain.customDotBox, nullptr);
    // OK without a dot box has to leave the flag at its start value.
    press(plain, wxID_OK);
    EXPECT_FALSE(plain.useCustomDot);
}

// The program's import entry with the real dialogs (answered by the test
// hook) and without a main window, canvas or tree.
TEST(importDialogs, ImportFileAsksTheReadersDialog)
{
    projectData project;
    setProjectDefaults(&project);
    // A writable array, because mkdtemp() replaces the six X in place; afterwards it holds the
    // folder's name.
    char pattern[] = "/tmp/qv-import-gui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/plot.plt";
    FILE *out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // One stroke: the pen moves up to (100, 100), then down to (200, 100). That makes the one
    // element with two points checked below.
    std::fputs("IN;SP1;PU100,100;PD200,100;PU;", out);
    std::fclose(out);
    // Starts at a value that is not success, so the check fails if the import never assigns a
    // result.
    int result = -1;
    rasterImportSettings imageSettings; // the document's
    // importFile() blocks in a modal dialog. The macro installs a hook that answers it with OK,
    // and the test fails if the dialog is of another class or does not come up.
    wxTEST_DIALOG(result = importFile(nullptr, "plot.plt", wxString::FromUTF8(path), &project, imageSettings),
                  wxExpectDismissableModal<DlgImportHPGL>(wxID_OK));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(project.rootGroup->getChild(true)->pointCount, 2u);
    project.rootGroup->removeAll(true);
    std::remove(path.c_str());
    // rmdir() removes only empty folders, so the file has to go first.
    rmdir(pattern);
}

// An empty plot file through the program's import entry: the reader's
// dialog is asked as always, then nothing is added and one box says, with
// the path, that the file holds nothing to import.
TEST(importDialogs, AnEmptyFileImportsNothingAndIsReported)
{
    headlessHost recorder;
    // Errors reported through the host services land in the recorder, which lets the test prove
    // that this path stays silent and the message box alone speaks.
    setHostServices(&recorder);
    projectData project;
    setProjectDefaults(&project);
    // Both flags are set by hand so that an import which touched the project, although it added
    // nothing, would be noticed at the end.
    project.projectSaved = true;
    project.projectEmpty = true;
    char pattern[] = "/tmp/qv-import-gui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/empty.plt";
    // Opening for writing and closing at once leaves a file of zero bytes.
    std::fclose(std::fopen(path.c_str(), "w"));
    int result = -1;
    messageRecord box;
    rasterImportSettings imageSettings; // the document's
    // The expectations are met in this order: first the parameter dialog, then the message box,
    // whose caption and text are kept in box.
    wxTEST_DIALOG(result = importFile(nullptr, "empty.plt", wxString::FromUTF8(path), &project, imageSettings),
                  wxExpectDismissableModal<DlgImportHPGL>(wxID_OK), recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(result, RESULT_UNKNOWN_FORMAT);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_TRUE(recorder.errors.empty());
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.message, wxString::FromUTF8(path) + ":\nFile holds nothing that can be imported, loading failed!");
    EXPECT_TRUE(project.projectSaved);
    EXPECT_TRUE(project.projectEmpty);
    // The recorder is a local variable; the global pointer must not outlive it.
    setHostServices(nullptr);
    std::remove(path.c_str());
    rmdir(pattern);
}

TEST(importDialogs, RemovedPensLeaveTheLivePenBoxes)
{
    projectData project;
    setProjectDefaults(&project);
    auto *frame = new wxFrame(nullptr, wxID_ANY, "pens");
    // The group is what links the boxes to the import: each box gets it on construction, and the
    // import's user interface reaches the boxes through it.
    const auto boxes = std::make_shared<penBoxGroup>();
    auto *box = new vadoPenComboBox(frame, wxID_ANY, wxCB_READONLY, &project, boxes);
    // A new project has two pens, and the box is filled with them when it is made.
    ASSERT_EQ(box->GetCount(), 2u);
    box->AppendPen("Pen 2", 0xFF, true);
    box->AppendPen("Pen 3", 0xFF00, true);
    ASSERT_EQ(box->GetCount(), 4u);
    guiImportUi ui(nullptr, boxes);
    // The argument is the number of pens that remain, not the number removed: entries 2 and 3 go,
    // 0 and 1 stay.
    ui.pensRemoved(2);
    EXPECT_EQ(box->GetCount(), 2u);
    // Destroying the frame takes the box with it. The flush makes that happen while the project
    // the box was given still exists.
    frame->Destroy();
    flush();
}

// The pen dialog's box ends with an entry that is no pen; the pens of a
// failed import leave from before it, and it stays.
TEST(importDialogs, RemovedPensKeepTheEntriesAfterThePens)
{
    projectData project;
    setProjectDefaults(&project);
    auto *frame = new wxFrame(nullptr, wxID_ANY, "pens");
    const auto boxes = std::make_shared<penBoxGroup>();
    auto *dialogBox = new vadoPenComboBox(frame, wxID_ANY, wxCB_READONLY, &project, boxes);
    // A box with a command at its end stands beside one without, so the same calls are checked on
    // both.
    dialogBox->AppendCommand("Append new pen...");
    auto *panelBox = new vadoPenComboBox(frame, wxID_ANY, wxCB_READONLY, &project, boxes);
    // The names are kept to show later that the right entries went, not just the right number.
    const wxString first = dialogBox->GetString(0), second = dialogBox->GetString(1);
    // The index is the pen's position. In the first box the command moves down to make room: two
    // pens, two new ones and the command make five entries, with the command at index 4.
    boxes->InsertPenInLiveBoxes(2, "Pen 2", 0xFF);
    boxes->InsertPenInLiveBoxes(3, "Pen 3", 0xFF00);
    ASSERT_EQ(dialogBox->GetCount(), 5u);
    EXPECT_EQ(dialogBox->GetString(3), "Pen 3");
    EXPECT_EQ(dialogBox->GetString(4), "Append new pen...");
    guiImportUi ui(nullptr, boxes);
    ui.pensRemoved(2);
    // Five entries less the two pens. Cutting the list off after two entries would have taken the
    // command as well.
    ASSERT_EQ(dialogBox->GetCount(), 3u);
    EXPECT_EQ(dialogBox->GetString(0), first);
    EXPECT_EQ(dialogBox->GetString(1), second);
    EXPECT_EQ(dialogBox->GetString(2), "Append new pen...");
    EXPECT_EQ(panelBox->GetCount(), 2u);
    // Nothing more to remove: the boxes stay as they are.
    ui.pensRemoved(2);
    EXPECT_EQ(dialogBox->GetCount(), 3u);
    EXPECT_EQ(panelBox->GetCount(), 2u);
    frame->Destroy();
    flush();
}

TEST(importDialogs, SvgStartValuesGiveTheDefaultSettings)
{
    DlgImportSVG dialog(nullptr, "SVG Import Parameters", true);
    EXPECT_EQ(dialog.scaleField->GetLineText(0), "0.2000");
    EXPECT_EQ(dialog.resolutionField->GetLineText(0), "100.0000");
    // The start value is also the lowest the control allows.
    EXPECT_EQ(dialog.segmentSpin->GetValue(), 10);
    EXPECT_EQ(dialog.segmentSpin->GetMin(), 10);
    EXPECT_EQ(dialog.segmentSpin->GetMax(), 1000);
    ASSERT_NE(dialog.separateBox, nullptr);
    ASSERT_NE(dialog.hierarchyBox, nullptr);
    EXPECT_EQ(dialog.separateBox->GetLabel(), "Separate elements by colour");
    EXPECT_EQ(dialog.hierarchyBox->GetLabel(), "SVG-hierarchy to grouped elements");
    EXPECT_TRUE(dialog.separateBox->GetValue());
    EXPECT_TRUE(dialog.hierarchyBox->GetValue());

    press(dialog, wxID_OK);
    svgImportSettings settings;
    // Values that differ from the dialog's, so each check below proves that GetSettings() wrote
    // the member.
    settings.scaleFactor = 7;
    settings.maxSegments = 99;
    settings.separateByColour = false;
    settings.hierarchyToGroups = false;
    dialog.GetSettings(settings);
    EXPECT_DOUBLE_EQ(settings.scaleFactor, 0.2);
    // The field's number is divided by 300 on its way into the settings: 100 becomes about 0.333.
    // With the scale of 0.2 this gives the 0.0667 checked last.
    EXPECT_DOUBLE_EQ(settings.curveResolution, 100.0 / 300.0);
    EXPECT_EQ(settings.maxSegments, 10);
    EXPECT_TRUE(settings.separateByColour);
    EXPECT_TRUE(settings.hierarchyToGroups);
    // The segments per SVG unit the import then works with.
    EXPECT_NEAR(settings.curveResolution * settings.scaleFactor, 0.0667, 1e-4);
}

TEST(importDialogs, SvgEnterClampsAndOkTakesEverything)
{
    DlgImportSVG dialog(nullptr, "SVG Import Parameters", true);
    dialog.resolutionField->ChangeValue("5000");
    enter(dialog.resolutionField);
    // 5000 is limited to 1000 before the division by 300, and the field shows the limited number.
    EXPECT_EQ(dialog.resolutionField->GetLineText(0), "1000.0000");
    EXPECT_DOUBLE_EQ(dialog.curveResolution, 1000.0 / 300.0);
    dialog.scaleField->ChangeValue("0");
    enter(dialog.scaleField);
    // Zero is raised to the lower limit, so the scale factor stays positive.
    EXPECT_DOUBLE_EQ(dialog.scaleFactor, 0.0001);

    // The cancel request of the close box and Escape takes nothing else.
    dialog.segmentSpin->SetValue(500);
    dialog.separateBox->SetValue(false);
    press(dialog, wxID_CANCEL);
    EXPECT_EQ(dialog.maxSegments, 10);
    EXPECT_TRUE(dialog.separateByColour);

    dialog.scaleField->ChangeValue("300");
    dialog.hierarchyBox->SetValue(false);
    // 300 exceeds the upper limit of 250. OK limits it and writes it back, and now also takes the
    // segment count and the box that the cancel had passed over.
    press(dialog, wxID_OK);
    svgImportSettings settings;
    dialog.GetSettings(settings);
    EXPECT_DOUBLE_EQ(settings.scaleFactor, 250.0);
    EXPECT_EQ(dialog.scaleField->GetLineText(0), "250.0000");
    EXPECT_DOUBLE_EQ(settings.curveResolution, 1000.0 / 300.0);
    EXPECT_EQ(settings.maxSegments, 500);
    EXPECT_FALSE(settings.separateByColour);
    EXPECT_FALSE(settings.hierarchyToGroups);

    // Without options there are no boxes, and OK leaves the flags alone.
    DlgImportSVG plain(nullptr, "SVG Import Parameters", false);
    EXPECT_EQ(plain.separateBox, nullptr);
    EXPECT_EQ(plain.hierarchyBox, nullptr);
    // Set against its start value, while the other flag stays true. If OK wrote a fixed value for
    // missing boxes, one of the two checks would fail.
    plain.separateByColour = false;
    press(plain, wxID_OK);
    EXPECT_FALSE(plain.separateByColour);
    EXPECT_TRUE(plain.hierarchyToGroups);
}

TEST(importDialogs, SvgImportFileAsksItForSvgFiles)
{
    projectData project;
    setProjectDefaults(&project);
    char pattern[] = "/tmp/qv-import-svg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/shapes.svg";
    FILE *out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Only x2 is given; the other coordinates of an SVG line default to 0, so it runs from (0, 0)
    // to (10, 0).
    std::fputs("<svg><g id='layer1'><line x2='10' stroke='red'/></g></svg>", out);
    std::fclose(out);
    int result = -1;
    rasterImportSettings imageSettings; // the document's
    wxTEST_DIALOG(result = importFile(nullptr, "shapes.svg", wxString::FromUTF8(path), &project, imageSettings),
                  wxExpectDismissableModal<DlgImportSVG>(wxID_OK));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    entityBase *imported = project.rootGroup->getChild(true);
    // The nesting is a group for the file, in it one for the g element, and in that the line. The
    // casts to entityGroup below are valid only after these checks, which is why they are
    // assertions.
    ASSERT_TRUE(isGroupElement(imported));
    EXPECT_EQ(imported->name, "shapes.svg");
    // The dialog's start values: hierarchy kept, 0.2 mm per unit.
    entityBase *layer = static_cast<entityGroup *>(imported)->getChild(true);
    ASSERT_TRUE(isGroupElement(layer));
    entityBase *line = static_cast<entityGroup *>(layer)->getChild(true);
    ASSERT_EQ(line->pointCount, 2u);
    // 10 units at 0.2 mm per unit make 2 mm.
    EXPECT_DOUBLE_EQ(line->points[1].x, 2.0);
    project.rootGroup->removeAll(true);
    std::remove(path.c_str());
    rmdir(pattern);
}
