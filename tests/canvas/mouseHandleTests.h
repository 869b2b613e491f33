// The handles a hover finds around a single selected element, one table
// over the views run by the programs of both editions: mode, cursor and
// status text at every place around the element's box. The laser edition
// shows the top, right and front views; the tool edition only the top view
// and skips the others, saying why.
#pragma once

#include "mouseEditingSupport.h"

#include <ostream>
#include <string>

namespace {

struct handleViewRow {
    const char *name;
    int view;
    int rotate, slantTop, slantLeft;
};

const handleViewRow handleViewRows[] = {
    {"top", VIEW_TOP, EDIT_MODE_ROTATE_TOP_VIEW, EDIT_MODE_SLANT_X, EDIT_MODE_SLANT_Y},
    {"right", VIEW_RIGHT, EDIT_MODE_ROTATE_RIGHT_VIEW, EDIT_MODE_SLANT_Y, EDIT_MODE_SLANT_Z},
    {"front", VIEW_FRONT, EDIT_MODE_ROTATE_FRONT_VIEW, EDIT_MODE_SLANT_X, EDIT_MODE_SLANT_Z},
};

// A row in the test's messages: its name.
inline void PrintTo(const handleViewRow &row, std::ostream *out) { *out << row.name; }

class handlesInEachView : public mouseEditingTest, public ::testing::WithParamInterface<handleViewRow> {
protected:
    // The canvas of the row's view, prepared; nullptr where the edition has
    // no such view.
    DrawCanvasBase *rowsView()
    {
#if QV_EDITION_TOOL
        return GetParam().view == VIEW_TOP ? canvas : nullptr;
#else
        return showView(GetParam().view);
#endif
    }
};

INSTANTIATE_TEST_SUITE_P(Views, handlesInEachView, ::testing::ValuesIn(handleViewRows),
                         [](const ::testing::TestParamInfo<handleViewRow> &info) {
                             return std::string(info.param.name);
                         });

TEST_P(handlesInEachView, EveryHandleOfASingleElement)
{
    const handleViewRow &vc = GetParam();
#if QV_EDITION_TOOL
    if (vc.view != VIEW_TOP)
        GTEST_SKIP() << "the tool edition shows only the top view";
    // The tool edition's elements are flat.
    entityPrimary *shape = addRectangle("r", 0, 0, 20, 10);
    const mmBox shapeBox = {{0, 0, 0}, {20, 10, 0}};
#else
    ASSERT_TRUE(is3DAvailable(mainProject));
    entityPrimary *shape = addBlock("block");
    const mmBox shapeBox = blockBox();
#endif
    entityPrimary *other = addRectangle("other", 5, 2, 15, 8);
    DrawCanvasBase *view = rowsView();
    ASSERT_NE(view, nullptr);
    selectOnly(shape);
    const pixelBox box = boxInView(view, shapeBox);
    const int expected[PLACE_COUNT] = {
        EDIT_MODE_MOVE,           EDIT_MODE_MOVE,          EDIT_MODE_NONE,
        EDIT_MODE_SCALE_TOP_RIGHT, EDIT_MODE_SCALE_BOTTOM_LEFT, EDIT_MODE_SCALE_ASPECT,
        EDIT_MODE_RESIZE_BOTTOM,  EDIT_MODE_RESIZE_RIGHT,  vc.rotate,
        vc.slantTop,              vc.slantLeft,            EDIT_MODE_NONE,
        EDIT_MODE_NONE};
    for (int place = 0; place < PLACE_COUNT; ++place) {
        SCOPED_TRACE(placeName(place));
        // Start from something else, so that every hover has to set it.
        view->editMode = EDIT_MODE_PAIR_POINT;
        view->cursorKind = wxCURSOR_CROSS;
        setStatusText("", false);
        hover(view, placeOf(box, place));
        EXPECT_EQ(view->editMode, expected[place]);
        EXPECT_EQ(view->cursorKind, cursorOfMode(expected[place], place));
        if (const char *text = statusOfMode(expected[place])) {
            EXPECT_EQ(statusText(), text);
        }
    }

    if (vc.view == VIEW_TOP) {
        // Two elements: no slant handle, the rest as before.
        mainCanvas()->SelectElement(other, true);
        ASSERT_EQ(selectionGroup.getChildCount(), 2);
        hover(view, placeOf(box, PLACE_TOP_SIDE));
        EXPECT_EQ(view->editMode, EDIT_MODE_MOVE);
        hover(view, placeOf(box, PLACE_TOP_RIGHT));
        EXPECT_EQ(view->editMode, EDIT_MODE_SCALE_TOP_RIGHT);
    }
}

} // namespace
