// The element commands of the tool edition under Xvfb: no extrusion, the
// point dialog without Z and with the reach of the tool's working area,
// and optimisation in 2D.
#include "commandsTestSupport.h"
#include "reduceCommandTests.h"

#include "canvas/DlgPointCoordinate.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/testing.h>

static_assert(QV_EDITION_TOOL == 1, "tool edition tests");

namespace {

class pointAnswer : public wxExpectModalBase<DlgPointCoordinate> {
public:
    explicit pointAnswer(const wxString &x) : x(x) {}

protected:
    int OnInvoked(DlgPointCoordinate *dialog) const override
    {
        EXPECT_EQ(dialog->zField, nullptr);
        dialog->xField->ChangeValue(x);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->ProcessWindowEvent(ok);
        return dialog->GetReturnCode();
    }

private:
    wxString x;
};

} // namespace

class ToolElementCommands : public windowCommandsTest {};

TEST_F(ToolElementCommands, ExtrudeDoesNothingAndThePointDialogReachesTheToolArea)
{
    entityPrimary *a = addLine("A", 0, 0, 10, 10);
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(a, true);
    testProject()->projectSaved = true;
    wxCommandEvent extrude(wxEVT_NULL, CANVAS_CMD_EXTRUDE);
    canvas->OnMenuCommand(extrude); // a dialog would fail the test
    EXPECT_EQ(a->pointCount, 2u);
    EXPECT_TRUE(testProject()->projectSaved);

    EXPECT_EQ(DlgPointCoordinate::CoordinateLimit(), 4000);
    windowCreation().pointDragMode = true;
    mouseOn(canvas, wxEVT_MOTION, a->transformedPoints[1].x, a->transformedPoints[1].y);
    ASSERT_EQ(canvas->DragElement(), a);
    ASSERT_EQ(canvas->DragIndex(), 1);
    wxCommandEvent edit(wxEVT_NULL, CANVAS_CMD_EDIT_COORDINATES);
    wxTEST_DIALOG(canvas->OnMenuCommand(edit), pointAnswer("-3500"));
    EXPECT_EQ(a->points[1].x, -3500);
    EXPECT_EQ(a->points[1].y, 10);
    wxTEST_DIALOG(canvas->OnMenuCommand(edit), pointAnswer("9000"));
    EXPECT_EQ(a->points[1].x, 4000);
    EXPECT_FALSE(testProject()->projectSaved);
    windowCreation().pointDragMode = false;
}

TEST_F(ToolElementCommands, OptimiseIgnoresZ)
{
    // Two starts at the same x and y; the second lies farther in z but
    // the tool edition measures in x and y only: the earlier one wins.
    entityPrimary *a = addLine("A", 0, 0, 1, 0);
    vado_geom_release(a->points);
    a->points = vado_geom_realloc(nullptr, 4);
    const double pts[4][3] = {{5, 5, 0}, {6, 5, 0}, {5, 5, 9}, {6, 5, 9}};
    for (int i = 0; i < 4; ++i) {
        a->points[i] = geometryPoint{};
        a->points[i].x = pts[i][0];
        a->points[i].y = pts[i][1];
        a->points[i].z = pts[i][2];
        a->points[i].flags = (i % 2) ? VADO_PT_JUMP : 0;
    }
    a->pointCount = 4;
    a->updateGeometry(true);
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(a, true);
    testWindow()->OnMenu(*std::make_unique<wxCommandEvent>(wxEVT_MENU, ID_MENU_OPTIMISE));
    ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
    entityBase *optimised = testProject()->rootGroup->children.front();
    ASSERT_EQ(optimised->pointCount, 4u);
    EXPECT_EQ(optimised->points[0].z, 0);
    EXPECT_EQ(optimised->points[2].z, 9);
}
