// The mesh import dialog under a real display: start values, clamping in
// the fields, OK as the only way out, the flat mode without 3D output, and
// an STL import through the program's import entry.

#include <gtest/gtest.h>

#include "app/shellImport.h"
#include "exchange/importImage.h"
#include "exchange/importSettings.h"
#include "exchange/ui/DlgImportSliceable.h"
#include "model/entitySliceGroup.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/app.h>
#include <wx/radiobut.h>
#include <wx/testing.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Sends button, Enter and focus events through the event handlers of the mesh dialog and its
// fields, so the event bindings are tested along with the code behind them. The results are read
// from two places: the field texts, which clamp as soon as a field is entered or left, and the
// dialog's stored values, which change on OK. The last test instead runs a whole import, with a
// hook answering the modal dialog, and checks the sliced element it adds to the project.
void pressSliceable(wxDialog &dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(event);
}

// Command events travel up to the parent window, so this reaches a handler in the field or in the
// dialog.
void enterSliceable(tovaFloatCtrl *field)
{
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

// Focus events do not travel up to the parent, so the event has to be sent to the field itself.
void leaveSliceable(tovaFloatCtrl *field)
{
    wxFocusEvent event(wxEVT_KILL_FOCUS, field->GetId());
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

void idleSliceable()
{
    // A fixed number of rounds, so the loop ends even if a handler keeps asking for more idle
    // time.
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessIdle();
}

} // namespace

TEST(sliceableDialog, StartValuesGiveTheDefaultSlicing)
{
    DlgImportSliceable dialog(nullptr, "RWX Import Parameters");
    EXPECT_EQ(dialog.scaleField->wxTextCtrl::GetValue(), "10.0000");
    EXPECT_EQ(dialog.distanceField->wxTextCtrl::GetValue(), "1.000");
    EXPECT_EQ(dialog.offsetField->wxTextCtrl::GetValue(), "0.250");
    EXPECT_TRUE(dialog.topToBottomButton->GetValue());
    EXPECT_TRUE(dialog.real3DButton->GetValue());
    EXPECT_TRUE(dialog.real3DButton->IsEnabled());
    pressSliceable(dialog, wxID_OK);
    sliceableImportSettings s;
    // A value GetSettings has to overwrite, so the 10 expected below cannot be a default of the
    // structure.
    s.importScale = 0;
    dialog.GetSettings(s);
    EXPECT_DOUBLE_EQ(s.importScale, 10);
    EXPECT_DOUBLE_EQ(s.sliceDistance, 1);
    EXPECT_DOUBLE_EQ(s.sliceOffset, 0.25);
    EXPECT_TRUE(s.topToBottom);
    EXPECT_TRUE(s.real3D);
}

TEST(sliceableDialog, FieldsClampIntoTheirRanges)
{
    DlgImportSliceable dialog(nullptr, "RWX Import Parameters");
    dialog.Show();
    idleSliceable();
    // Above the upper limit of 250. ChangeValue sends no event, so the text stays at 300 until
    // Enter is handled.
    dialog.scaleField->ChangeValue("300");
    enterSliceable(dialog.scaleField);
    EXPECT_EQ(dialog.scaleField->wxTextCtrl::GetValue(), "250.0000");
    EXPECT_TRUE(dialog.IsShown()); // Enter does not press OK
    EXPECT_DOUBLE_EQ(dialog.importScale, 10); // stored by OK only

    dialog.distanceField->ChangeValue("0");
    leaveSliceable(dialog.distanceField);
    EXPECT_EQ(dialog.distanceField->wxTextCtrl::GetValue(), "0.001");
    // Empty text counts as 0, which the offset allows; the distance above stops at 0.001.
    dialog.offsetField->ChangeValue("");
    enterSliceable(dialog.offsetField);
    EXPECT_EQ(dialog.offsetField->wxTextCtrl::GetValue(), "0.000");
    // Neither Enter nor a focus change follows, so OK has to clamp this one: 250 becomes 100, in
    // the stored value and in the text.
    dialog.offsetField->ChangeValue("250");
    dialog.bottomToTopButton->SetValue(true);
    dialog.flatButton->SetValue(true);

    // The close request and Escape leave it open and store nothing.
    pressSliceable(dialog, wxID_CANCEL);
    dialog.Close();
    // Gives a close that was put off until idle time the chance to happen before IsShown is
    // checked.
    idleSliceable();
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_TRUE(dialog.topToBottom);
    pressSliceable(dialog, wxID_OK);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_DOUBLE_EQ(dialog.importScale, 250);
    EXPECT_DOUBLE_EQ(dialog.sliceDistance, 0.001);
    EXPECT_DOUBLE_EQ(dialog.sliceOffset, 100);
    EXPECT_EQ(dialog.offsetField->wxTextCtrl::GetValue(), "100.000");
    EXPECT_FALSE(dialog.topToBottom);
    EXPECT_FALSE(dialog.real3D);
}

TEST(sliceableDialog, WithoutThreeDOnlyFlat)
{
    // With false as the last argument the 3D button is disabled and the flat one is chosen from
    // the start, so a plain OK stores real3D as false.
    DlgImportSliceable dialog(nullptr, "RWX Import Parameters", false);
    EXPECT_FALSE(dialog.real3DButton->IsEnabled());
    EXPECT_FALSE(dialog.real3DButton->GetValue());
    EXPECT_TRUE(dialog.flatButton->GetValue());
    pressSliceable(dialog, wxID_OK);
    EXPECT_FALSE(dialog.real3D);
}

// Project > Import's entry with the real dialog (confirmed by the test
// hook): the STL file becomes one sliced mesh.
TEST(sliceableDialog, StlImportAsksAndSlices)
{
    projectData project;
    setProjectDefaults(&project);
    char pattern[] = "/tmp/qv-import-mesh-XXXXXX";
    // mkdtemp writes the final name into the array, so the array must be writable and the path can
    // only be built afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/ramp.stl";
    FILE *out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // One triangle that rises from z = 0 to z = 1.
    std::fputs("solid ramp\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 1\nendloop\n"
               "endfacet\nendsolid\n",
               out);
    std::fclose(out);
    int result = -1;
    rasterImportSettings imageSettings; // the document's
    // The hook answers the modal dialog with OK, so its start values are used unchanged. The
    // import's result is assigned inside the macro.
    wxTEST_DIALOG(result = importFile(nullptr, "ramp.stl", wxString::FromUTF8(path), &project, imageSettings),
                  wxExpectDismissableModal<DlgImportSliceable>(wxID_OK));
    EXPECT_EQ(result, RESULT_OK);
    ASSERT_EQ(project.rootGroup->getChildCount(), 1);
    auto *group = static_cast<entitySliceGroup *>(project.rootGroup->getChild(true));
    ASSERT_EQ(group->type, ENTITY_TYPE_SLICE_GROUP);
    EXPECT_EQ(group->pointCount, 4u);
    // The start distance of 1 is held here as 1000.
    EXPECT_EQ(group->params.sliceDistance, 1000);
    // The height of 1 times the start scale of 10 is 10, which at a distance of 1 makes 10 layers.
    EXPECT_EQ(group->params.layerCount, 10u);
    project.rootGroup->removeAll(true);
    // The file goes first, as rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(pattern);
}
