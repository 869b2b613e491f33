// The property panel of the tool edition: no Z controls, one rotation (about
// z), a grid of two columns.
#include "commandsTestSupport.h"

#include "widgets/tovaFloatCtrl.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

// Selects a line on the canvas, refreshes the property panel and checks which controls it has,
// then types a rotation. Typed text reaches the canvas as a text-enter event passed straight to
// its handler, so no keyboard focus is needed. The build stops here unless the edition macro is 1.
static_assert(QV_EDITION_TOOL == 1, "tool edition tests");

class ToolPanel : public windowCommandsTest {
protected:
    void select(entityBase *element)
    {
        canvas->SelectElement(nullptr, false);
        if (element)
            canvas->SelectElement(element, false);
        canvas->UpdateElementPanel();
    }
    void type(wxTextCtrl *field, const wxString &text)
    {
        // ChangeValue sends no text event, so the enter event below is the only one the canvas
        // gets.
        field->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        canvas->OnPanelCommand(enter);
    }
};

TEST_F(ToolPanel, RotationAboutZAndTwoGridColumns)
{
    entityPrimary *line = addLine("a", 0, 0, 10, 5);
    select(line);
    const propertyPanel &p = canvas->Panel();
    EXPECT_EQ(p.rotationFields[0], nullptr);
    EXPECT_EQ(p.rotationFields[1], nullptr);
    EXPECT_EQ(p.scaleFields[2], nullptr);
    ASSERT_NE(p.rotationFields[2], nullptr);
    EXPECT_TRUE(p.rotationFields[2]->IsEnabled());
    EXPECT_TRUE(p.mirrorButtons[0]->IsEnabled());
    EXPECT_TRUE(coordinatesGrid()->IsEnabled());
    EXPECT_EQ(coordinatesGrid()->GetNumberCols(), 2);
    EXPECT_EQ(coordinatesGrid()->GetNumberRows(), 2);
    EXPECT_EQ(coordinatesGrid()->GetCellValue(1, 0), "10.000000");

    // Set first, so that false afterwards shows the edit marked the project changed.
    testProject()->projectSaved = true;
    type(p.rotationFields[2], "30");
    EXPECT_EQ(tovaFloatCtrl::ParseText(p.rotationFields[2]->wxTextCtrl::GetValue()), 30.0);
    EXPECT_FALSE(testProject()->projectSaved);
    const double x = line->transformedPoints[1].x;
    // The field holds an absolute angle: entering 30 twice must not turn the line to 60.
    type(p.rotationFields[2], "30");
    EXPECT_EQ(line->transformedPoints[1].x, x);
}
