// The laser edition started under a German locale: its own texts, the
// toolkit's stock labels (its buttons and menu items) are German.
#include "guiEnvironment.h"

#include <wx/menu.h>
#include <wx/stockitem.h>

#include <cstdlib>

namespace {

// The locale must be in place before the toolkit starts, which the test
// program's main does after static initialisation.
const bool germanLocale = [] {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", "de_DE.UTF-8", 1);
    return true;
}();

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

struct boxRecord {
    wxString caption, message;
    int shown = 0;
};

class recordedBoxLabels : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit recordedBoxLabels(boxRecord *record) : record(record) {}

protected:
    int OnInvoked(wxMessageDialog *dialog) const override
    {
        record->caption = dialog->GetTitle();
        record->message = dialog->GetMessage();
        ++record->shown;
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "a message box"; }

private:
    boxRecord *record;
};

} // namespace

class German : public guiTest {};

TEST_F(German, SafetyWarningMenusAndStockButtons)
{
    ASSERT_TRUE(germanLocale);
    // The shared test environment pins LC_ALL to "C"; this program is about
    // a German user.
    unsetenv("LC_ALL");
    boxRecord warning;
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(wxString())), recordedBoxLabels(&warning));
    ASSERT_EQ(warning.shown, 1);
    EXPECT_EQ(warning.caption, wxString::FromUTF8("Sicherheitswarnung"));
    EXPECT_TRUE(warning.message.StartsWith("Achtung:")) << warning.message;

    // The toolkit's stock labels, used by its buttons and menu items, come
    // from its German catalogue.
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_YES)), "Ja");
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_NO)), "Nein");
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_SAVE)), "Speichern");

    ASSERT_NE(mainWindow, nullptr);
    wxMenuBar *bar = mainWindow->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Projekt");
    wxMenuItem *open = bar->FindItem(wxID_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->GetItemLabelText().StartsWith(wxString::FromUTF8("Öffnen"))) << open->GetItemLabelText();
    setenv("LC_ALL", "C", 1);
}
