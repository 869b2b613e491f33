// The laser edition started under a German locale: its own texts, the
// toolkit's stock labels (its buttons and menu items) are German.
#include "guiEnvironment.h"

#include "app/MainApp.h"
#include "canvas/DlgExtrudeParams.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/entityGroup.h"
#include "model/projectData.h"
#include "model/vadoExternalIOLib.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <dlfcn.h>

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

// The text the toolkit draws on a button: its label widget's, wherever the
// button keeps it (a stock button holds an image and a label in a box).
// The toolkit's functions are looked up in the running program, which has
// them through wxWidgets.
wxString shownText(void *widget)
{
    struct list {
        void *data;
        list *next;
        list *prev;
    };
    using typeFn = unsigned long (*)();
    using isAFn = int (*)(void *, unsigned long);
    using textFn = const char *(*)(void *);
    using childrenFn = list *(*)(void *);
    using freeFn = void (*)(list *);
    static const auto labelType = reinterpret_cast<typeFn>(dlsym(RTLD_DEFAULT, "gtk_label_get_type"));
    static const auto containerType = reinterpret_cast<typeFn>(dlsym(RTLD_DEFAULT, "gtk_container_get_type"));
    static const auto isA = reinterpret_cast<isAFn>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto labelText = reinterpret_cast<textFn>(dlsym(RTLD_DEFAULT, "gtk_label_get_text"));
    static const auto children = reinterpret_cast<childrenFn>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
    static const auto freeList = reinterpret_cast<freeFn>(dlsym(RTLD_DEFAULT, "g_list_free"));
    if (!widget || !labelType || !containerType || !isA || !labelText || !children || !freeList)
        return "(toolkit functions not found)";
    if (isA(widget, labelType()))
        return wxString::FromUTF8(labelText(widget));
    wxString text;
    if (isA(widget, containerType())) {
        list *all = children(widget);
        for (list *at = all; at && text.empty(); at = at->next)
            text = shownText(at->data);
        freeList(all);
    }
    return text;
}

} // namespace

class German : public guiTest {};

TEST_F(German, SafetyWarningMenusAndStockButtons)
{
    ASSERT_TRUE(germanLocale);
    // The shared test environment pins LC_ALL to "C"; this program is about
    // a German user.
    unsetenv("LC_ALL");
    boxRecord warning;
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(wxString(), windowTestHost())), recordedBoxLabels(&warning));
    ASSERT_EQ(warning.shown, 1);
    // The safety warning keeps its original wording in every language.
    EXPECT_EQ(warning.caption, safetyWarningTitle);
    EXPECT_EQ(warning.message, safetyWarningText);

    // The toolkit's stock labels, used by its buttons and menu items, come
    // from its German catalogue.
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_YES)), "Ja");
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_NO)), "Nein");
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_SAVE)), "Speichern");

    ASSERT_NE(testWindow(), nullptr);
    wxMenuBar *bar = testWindow()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Projekt");
    wxMenuItem *open = bar->FindItem(wxID_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->GetItemLabelText().StartsWith(wxString::FromUTF8("Öffnen"))) << open->GetItemLabelText();

    // The stock buttons of our dialogs, as the toolkit draws them.
    {
        DlgExtrudeParams dialog(testWindow(), "Extrusion Parameters", testWindow()->Document().extrudeSettings());
        auto *cancel = dynamic_cast<wxButton *>(dialog.FindWindow(wxID_CANCEL));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(shownText(cancel->GetHandle()), "Abbrechen");
        auto *ok = dynamic_cast<wxButton *>(dialog.FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(shownText(ok->GetHandle()), "OK");
    }

    // The geometry page's rows.
    ASSERT_NE(canvasSwitcher(), nullptr);
    DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Panel().scaleLabel->GetLabel(), "Skalierung");
    EXPECT_EQ(canvas->Panel().topLeftLabel->GetLabel(), "Oben links");
    EXPECT_EQ(canvas->Panel().bottomRightLabel->GetLabel(), "Unten rechts");

    // Our plug-ins: the tool's help text is the program's, the panel's
    // labels the plug-in's own.
    vadoExternalIOLib *rectangle = nullptr;
    for (vadoExternalIOLib *lib : primaryPluginLibs ? primaryPluginLibs->libs : std::vector<vadoExternalIOLib *>())
        if (lib && lib->path.EndsWith("/librectangle.so"))
            rectangle = lib;
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(windowToolBar()->GetToolShortHelp(rectangle->toolId), "Zeichnet ein Rechteck");
    entityBase *element = rectangle->createElement(nullptr, testProject(), false);
    ASSERT_NE(element, nullptr);
    ASSERT_NE(rectangle->panel, nullptr);
    std::vector<wxString> labels;
    for (wxWindow *child : rectangle->panel->GetChildren())
        if (auto *label = dynamic_cast<wxStaticText *>(child))
            labels.push_back(label->GetLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{wxString::FromUTF8("Breite (mm)"), wxString::FromUTF8("Höhe (mm)")}));
    testProject()->rootGroup->removeChild(element, true);
    setenv("LC_ALL", "C", 1);
}
