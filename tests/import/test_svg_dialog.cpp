// The SVG import dialog under a real display: its start values, Enter and
// OK with clamping, OK as the only way out, and the program's import entry
// asking it for an SVG file.

#include <gtest/gtest.h>

#include "app/tovaFloatCtrl.h"
#include "exchange/DlgImportSVG.h"
#include "exchange/guiImport.h"
#include "exchange/importSVG.h"
#include "model/elementGeometry.h"
#include "model/entityGroup.h"
#include "model/projectData.h"
#include "app/guiTestSupport.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Drives the dialog by hand-made events: the helpers pass button and Enter events straight to a
// window's handler, so most of the tests need neither a visible window nor a modal loop. Values
// travel from the controls into the dialog's public members, and GetSettings copies these into the
// settings the importer reads, so the tests look at both stages. The last test instead runs
// importFile on a real file and follows the settings into the imported elements.
void press(wxDialog &dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(event);
}

// The tests set the text with ChangeValue and then call this to have it taken. As a command event
// it also travels up to the parent, so a handler in the field or in the dialog gets it.
void enter(tovaFloatCtrl *field)
{
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

void flush()
{
    // Idle time is when wxWidgets deletes top-level windows that were given to Destroy(). The
    // fixed count keeps this finite even if an idle handler keeps asking for more.
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessIdle();
}

} // namespace

TEST(svgImportDialog, StartValuesGiveTheDefaultSettings)
{
    DlgImportSVG dialog(nullptr, "SVG Import Parameters", true);
    EXPECT_EQ(dialog.scaleField->GetLineText(0), "0.2000");
    EXPECT_EQ(dialog.resolutionField->GetLineText(0), "100.0000");
    // The start value is also the lower limit.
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
    // None of these four values is a start value, so the checks below show that GetSettings
    // overwrites them.
    settings.scaleFactor = 7;
    settings.maxSegments = 99;
    settings.separateByColour = false;
    settings.hierarchyToGroups = false;
    dialog.GetSettings(settings);
    EXPECT_DOUBLE_EQ(settings.scaleFactor, 0.2);
    // The resolution field's number is divided by 300 on its way: 100 becomes about 0.3333.
    EXPECT_DOUBLE_EQ(settings.curveResolution, 100.0 / 300.0);
    EXPECT_EQ(settings.maxSegments, 10);
    EXPECT_TRUE(settings.separateByColour);
    EXPECT_TRUE(settings.hierarchyToGroups);
    // The segments per SVG unit the import then works with.
    EXPECT_NEAR(settings.curveResolution * settings.scaleFactor, 0.0667, 1e-4);
}

TEST(svgImportDialog, EnterClampsAndOkTakesEverything)
{
    DlgImportSVG dialog(nullptr, "SVG Import Parameters", true);
    // 5000 is cut to 1000, in the text as well as in the member, which then holds 1000 / 300.
    // Enter alone does this, before any OK.
    dialog.resolutionField->ChangeValue("5000");
    enter(dialog.resolutionField);
    EXPECT_EQ(dialog.resolutionField->GetLineText(0), "1000.0000");
    EXPECT_DOUBLE_EQ(dialog.curveResolution, 1000.0 / 300.0);
    dialog.scaleField->ChangeValue("0");
    enter(dialog.scaleField);
    EXPECT_DOUBLE_EQ(dialog.scaleFactor, 0.0001);

    // The cancel request of the close box and Escape takes nothing else.
    dialog.segmentSpin->SetValue(500);
    dialog.separateBox->SetValue(false);
    press(dialog, wxID_CANCEL);
    // The spin control shows 500 by now, but the member keeps 10 until OK reads the controls.
    EXPECT_EQ(dialog.maxSegments, 10);
    EXPECT_TRUE(dialog.separateByColour);

    // No Enter follows this text: OK has to read and clamp the field itself, 300 to 250, and write
    // the result back.
    dialog.scaleField->ChangeValue("300");
    dialog.hierarchyBox->SetValue(false);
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
    // The flag starts as true, so false tells an untouched flag from one that OK set again.
    plain.separateByColour = false;
    press(plain, wxID_OK);
    EXPECT_FALSE(plain.separateByColour);
    EXPECT_TRUE(plain.hierarchyToGroups);
}

TEST(svgImportDialog, OnlyOkClosesIt)
{
    // On the heap, because Destroy() deletes the dialog later; one on the stack would be destroyed
    // twice.
    auto *dialog = new DlgImportSVG(nullptr, "SVG Import Parameters", true);
    dialog->Show();
    flush();
    dialog->Close();
    flush();
    EXPECT_TRUE(dialog->IsShown());
    // A wxDialog looks for Escape in the char hook event, before the focused control sees the key.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(escape);
    flush();
    EXPECT_TRUE(dialog->IsShown());
    press(*dialog, wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
    flush();
}

TEST(svgImportDialog, ImportFileAsksItForSvgFiles)
{
    projectData project;
    setProjectDefaults(&project);
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/qv-import-svg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/shapes.svg";
    FILE *out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // The attributes left out count as 0, so the line runs from 0,0 to 10,0, and at 0.2 its end
    // lies at x = 2.
    std::fputs("<svg><g id='layer1'><line x2='10' stroke='red'/></g></svg>", out);
    std::fclose(out);
    int result = -1;
    // The hook answers the modal dialog with wxID_OK in place of a user, and the test fails if
    // that dialog does not come up.
    wxTEST_DIALOG(result = importFile("shapes.svg", wxString::FromUTF8(path), &project),
                  wxExpectDismissableModal<DlgImportSVG>(wxID_OK));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    entityBase *imported = project.rootGroup->getChild(true);
    ASSERT_TRUE(isGroupElement(imported));
    EXPECT_EQ(imported->name, "shapes.svg");
    // The dialog's start values: hierarchy kept, 0.2 mm per unit.
    entityBase *layer = static_cast<entityGroup *>(imported)->getChild(true);
    ASSERT_TRUE(isGroupElement(layer));
    entityBase *line = static_cast<entityGroup *>(layer)->getChild(true);
    ASSERT_EQ(line->pointCount, 2u);
    EXPECT_DOUBLE_EQ(line->points[1].x, 2.0);
    project.rootGroup->removeAll(true);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(pattern);
}
