// Process > Simulate through the real main window of the laser edition.
#include "commandsTestSupport.h"

#include "app/MainApp.h"

// Runs the simulate menu command on a project with one line and checks the message box it raises.
// The line's end is read before and after, so moved geometry fails the test.
class ProcessCommands : public windowCommandsTest {};

TEST_F(ProcessCommands, SimulateShowsTheEstimatedTimeAndChangesNoElement)
{
    addLine("line", 0, 0, 100, 0);
    const double endX = testProject()->rootGroup->getChild(0)->transformedPoints[1].x;

    messageRecord box;
    wxTEST_DIALOG(runMenu(ID_MENU_SIMULATE), recordedMessageBox(wxID_OK, &box));

    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Information");
    EXPECT_TRUE(box.message.StartsWith("Estimated total process time: ")) << box.message;
    double seconds = -1;
    // Keeps what lies between the first colon and the last s: "time: 2.5 s" gives 2.5.
    EXPECT_TRUE(box.message.AfterFirst(':').BeforeLast('s').Trim().Trim(false).ToCDouble(&seconds)) << box.message;
    EXPECT_GT(seconds, 0.0);
    EXPECT_EQ(testProject()->rootGroup->getChild(0)->transformedPoints[1].x, endX);
}
