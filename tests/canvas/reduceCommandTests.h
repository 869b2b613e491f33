// Edit > "Reduce Geometry" through the main window, one table over what is
// selected and in which order, run by the programs of both editions: OK in
// the dialog reduces the first element of the selection alone (a group with
// everything in it), whatever else is selected, and counts as a change.
#pragma once

#include "commandsTestSupport.h"
#include "tableTestSupport.h"

#include "canvas/DlgReduceParams.h"
#include "model/elementGeometry.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/testing.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The elements of the fixture, in the order of the element tree: line D,
// the group G holding line C, lines A and B. The selection lists them in
// this order too (the tree's selection sets it).
enum reduceSubject { subjectD, subjectG, subjectA, subjectB };

struct reduceRow {
    const char *name;
    std::vector<reduceSubject> selection;
    // The lines (by name) that lose their short segment.
    std::vector<std::string> reduced;
};

const reduceRow reduceRows[] = {
    {"two_lines", {subjectA, subjectB}, {"A"}},
    {"group_before_a_line", {subjectG, subjectA}, {"C"}},
    {"line_before_a_group", {subjectD, subjectG}, {"D"}},
    {"group_before_two_lines", {subjectG, subjectA, subjectB}, {"C"}},
    {"one_line", {subjectB}, {"B"}},
};

inline void PrintTo(const reduceRow &row, std::ostream *out)
{
    *out << row.name;
}

// Answers the reduction dialog: lines shorter than 0.5 mm go, the angle step
// is off, OK.
class reduceByLength : public wxExpectModalBase<DlgReduceParams> {
protected:
    int OnInvoked(DlgReduceParams *dialog) const override
    {
        dialog->lineBox->SetValue(true);
        dialog->lineLengthField->ChangeValue("0.5");
        dialog->angleBox->SetValue(false);
        dialog->SetReturnCode(0);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog);
        dialog->ProcessWindowEvent(ok);
        return dialog->GetReturnCode();
    }
};

class ReduceGeometry : public windowCommandsTest, public ::testing::WithParamInterface<reduceRow> {
protected:
    // A line of three points whose first segment is 0.001 mm long.
    entityPrimary *addShortSegmentLine(const char *name, double y)
    {
        entityPrimary *element = addLine(name, 0, y, 10, y);
        geometryPoint *points = vado_geom_realloc(element->points, 3);
        if (!points)
            return element;
        element->points = points;
        points[2] = points[1];
        points[1] = points[0];
        points[1].x = 0.001;
        element->pointCount = 3;
        element->updateGeometry(true);
        return element;
    }
};

INSTANTIATE_TEST_SUITE_P(Selections, ReduceGeometry, ::testing::ValuesIn(reduceRows), rowName());

TEST_P(ReduceGeometry, OnlyTheFirstSelectedElementIsReduced)
{
    const reduceRow &row = GetParam();
    entityPrimary *d = addShortSegmentLine("D", 15);
    entityPrimary *c = addShortSegmentLine("C", 10);
    canvas->SelectElement(nullptr, false);
    canvas->SelectElement(c, true);
    runMenu(ID_MENU_GROUP);
    ASSERT_TRUE(isGroupElement(c->parent));
    entityBase *g = c->parent;
    entityPrimary *a = addShortSegmentLine("A", 0);
    entityPrimary *b = addShortSegmentLine("B", 5);
    const std::vector<entityBase *> subjects{d, g, a, b};

    canvas->SelectElement(nullptr, false);
    for (reduceSubject s : row.selection)
        canvas->SelectElement(subjects[s], true);
    ASSERT_EQ(windowSelection().children.front(), subjects[row.selection.front()]);
    testProject()->projectSaved = true;
    ASSERT_TRUE(testWindow()->GetMenuBar()->IsEnabled(ID_MENU_REDUCE));
    wxTEST_DIALOG(runMenu(ID_MENU_REDUCE), reduceByLength());

    for (entityPrimary *line : {a, b, c, d}) {
        const bool expected =
            std::find(row.reduced.begin(), row.reduced.end(), line->name.ToStdString()) != row.reduced.end();
        EXPECT_EQ(line->pointCount, expected ? 2u : 3u) << line->name;
    }
    EXPECT_FALSE(testProject()->projectSaved);
}

} // namespace
