// The tool edition's shell: its own title, icon and OEM file, no laser-only
// commands and no safety warning.
#include "guiEnvironment.h"

#include "app/aboutBox.h"

#include <wx/menu.h>

namespace {
const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);
}

class ToolEdition : public guiTest {};

TEST_F(ToolEdition, StartsWithoutSafetyWarning)
{
    // Any dialog (a warning) would fail the test through the last-resort hook.
    EXPECT_TRUE(runStartUp(wxString()));
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_EQ(oemFileName(), "vrd.oem");
    EXPECT_EQ(mainWindow->GetTitle(), "Vardelo Tool Jobs");
    EXPECT_EQ(oemSplashImage, "icons/vardelo_splash.png");
}

TEST_F(ToolEdition, MenusLackTheLaserCommands)
{
    MainWin *win = openMainWindow();
    EXPECT_EQ(win->GetTitle(), "Vardelo ");
    EXPECT_EQ(windowIconPath(), "icons/vado_icon.png");
    EXPECT_EQ(win->GetIcons().GetIconCount(), 1u);
    wxMenuBar *bar = win->GetMenuBar();
    for (int id : {ID_MENU_EXPORT_CLI, ID_MENU_SAVE_DEFAULTS, ID_MENU_LOAD_DEFAULTS, ID_MENU_EXTRUDE, ID_MENU_MARK})
        EXPECT_EQ(bar->FindItem(id), nullptr) << id;
    for (int id : {ID_MENU_EXPORT_CSV, ID_MENU_EXPORT_HPGL, ID_MENU_SIMULATE, ID_MENU_GROUP})
        EXPECT_NE(bar->FindItem(id), nullptr) << id;
    // The tree enables Extrude in the laser edition only; here it is ignored.
    win->EnableMenuItem(ID_MENU_EXTRUDE, true);
    EXPECT_EQ(canvasCommandForMenu(ID_MENU_EXTRUDE), 0);
    EXPECT_EQ(makeAboutInfo().GetName(), "Vardelo ");
}
