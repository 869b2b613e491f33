/*
 * Checks that a shown main window has a status bar of three fields.
 */
#include <gtest/gtest.h>

#include "app/MainWin.h"

#include <wx/statusbr.h>

TEST(MainWindow, OpensWithStatusBar)
{
    // Allocated with new because wxWidgets deletes the window itself after Destroy().
    auto *win = new MainWin("Quorvex");
    win->Show();
    EXPECT_TRUE(win->IsShown());
    ASSERT_NE(win->GetStatusBar(), nullptr);
    EXPECT_EQ(win->GetStatusBar()->GetFieldsCount(), 3);
    win->Destroy();
}
