// The project commands and the property panel of the tool edition under
// Xvfb: its own file name extension, wildcard and messages, and a panel
// without Z controls.
#include "canvas/commandsTestSupport.h"

#include "app/EntityPanel.h"
#include "app/tovaFloatCtrl.h"

#include <wx/button.h>
#include <wx/spinctrl.h>

#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/stattext.h>

class ToolCommands : public windowCommandsTest {};

TEST_F(ToolCommands, SaveAsUsesTheDareExtension)
{
    addLine("line", 0, 0, 10, 10);
    fileDialogRecord dialog;
    wxTEST_DIALOG(mainWindow->SaveProjectAs(), recordedFileDialog(&dialog, dir.wx("part")));
    EXPECT_EQ(dialog.wildcard, "Project files|*.dare;*.DARE|All files|*");
    EXPECT_TRUE(wxFileName::FileExists(dir.wx("part.dare")));
    EXPECT_EQ(mainWindow->projectFileName, "part.dare");
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo part.dare");
    EXPECT_TRUE(projectSaved);

    markProjectChanged();
    wxTEST_DIALOG(mainWindow->SaveProjectAs(), wxExpectModal<wxFileDialog>(dir.wx("job.DARE")));
    EXPECT_TRUE(wxFileName::FileExists(dir.wx("job.DARE.dare")));
}

TEST_F(ToolCommands, OpenSaveAndReopen)
{
    addLine("first", 0, 0, 10, 10);
    addLine("second", 1, 1, 2, 2);
    wxTEST_DIALOG(mainWindow->SaveProjectAs(), wxExpectModal<wxFileDialog>(dir.wx("trip")));
    ASSERT_TRUE(projectSaved);
    EXPECT_TRUE(mainWindow->NewProject());  // saved: no question
    EXPECT_EQ(elementCount(), 0);

    fileDialogRecord dialog;
    wxTEST_DIALOG(EXPECT_TRUE(mainWindow->OpenProject()), recordedFileDialog(&dialog, dir.wx("trip.dare")));
    EXPECT_EQ(dialog.wildcard, "Project files|*.dare;*.DARE|All files|*");
    EXPECT_EQ(elementCount(), 2);
    EXPECT_EQ(elementTree->GetCount(), 2u);
    EXPECT_TRUE(projectSaved);
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo trip.dare");
}

TEST_F(ToolCommands, AProjectOfTheOtherEditionIsRefused)
{
    writeBytes(dir.file("laser.dare"), std::string("FORM\0\0\0\4QUOR", 12));
    messageRecord error;
    wxTEST_DIALOG(EXPECT_FALSE(mainWindow->OpenProject()), wxExpectModal<wxFileDialog>(dir.wx("laser.dare")),
                  recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.message, dir.wx("laser.dare") + ":\nNo valid DARE project file!");
    EXPECT_TRUE(projectEmpty);
    EXPECT_TRUE(mainWindow->projectFileName.empty());
}

TEST_F(ToolCommands, PanelHasNoZControls)
{
    const propertyPanel &p = canvas->panel;
    for (wxWindow *z : {static_cast<wxWindow *>(p.mirrorButtons[2]), static_cast<wxWindow *>(p.centerButtons[2]),
                        static_cast<wxWindow *>(p.scaleFields[2]), static_cast<wxWindow *>(p.topLeftFields[2]),
                        static_cast<wxWindow *>(p.sizeFields[2]), static_cast<wxWindow *>(p.rotationFields[0]),
                        static_cast<wxWindow *>(p.rotationFields[1]), static_cast<wxWindow *>(p.countSpins[2]),
                        static_cast<wxWindow *>(p.distanceFields[2]),
                        static_cast<wxWindow *>(p.copyColumnLabels[2])})
        EXPECT_EQ(z, nullptr);

    auto *geometry = static_cast<wxGridBagSizer *>(geometryPage->GetSizer());
    EXPECT_EQ(geometry->GetItemPosition(p.rotationFields[2]), wxGBPosition(7, 1));
    EXPECT_EQ(geometry->GetItemPosition(p.rotationUnit), wxGBPosition(7, 2));
    EXPECT_EQ(geometry->GetItemPosition(p.sizeUnit), wxGBPosition(5, 3));
    EXPECT_EQ(geometry->GetItemSpan(coordinatesGrid), wxGBSpan(10, 3));
    EXPECT_EQ(coordinatesGrid->GetNumberCols(), 2);
    auto *element = static_cast<wxGridBagSizer *>(p.elementPage->GetSizer());
    EXPECT_EQ(element->GetItemPosition(p.distanceUnit), wxGBPosition(8, 3));
    EXPECT_EQ(p.layerChoice->GetCount(), 10u);
}
