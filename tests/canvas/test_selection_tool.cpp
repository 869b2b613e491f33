// Selection in the tool edition's main window under Xvfb: scanner bitmaps
// (which the edition does not have) never found. The selecting click and
// the context menu are written once for both editions
// (selectionEditionTests.h).

#include "selectionEditionTests.h"

namespace {

TEST_F(selectionTest, ToolEditionFindsNoBitmapBoxes)
{
    entityPrimary *a = addLine("a", 0, 0, 20, 20);
    a->type = ENTITY_TYPE_SCANNER_BITMAP;
    EXPECT_EQ(canvas->FindElementAt(15, 5, 0, 1, true), nullptr);
    a->type = ENTITY_TYPE_PRIMARY;
    EXPECT_EQ(canvas->FindElementAt(10, 10, 0, 1, true), a);
}

} // namespace
