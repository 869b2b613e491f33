// The laser edition started under a German locale: its own texts (the
// toolkit's stock labels stay the toolkit's own), our simulated
// devices' configuration dialogs are German; the about box's built-in
// texts stay as written.
#include "guiEnvironment.h"

#include "app/DlgPenSettings.h"
#include "app/DlgProjectSettings.h"
#include "app/MainApp.h"
#include "app/XMLDecoder.h"
#include "app/aboutBox.h"
#include "canvas/DlgExtrudeParams.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/projectData.h"
#include "model/vadoExternalIOLib.h"
#include "output/ExternalIOLib.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/generic/aboutdlgg.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The texts a user reads in the window and below it: labels (without the
// colon the dialogs add), check boxes, buttons other than the stock ones,
// the entries of choices and the titles of notebook pages.
void collectShownTexts(wxWindow *window, std::set<wxString> &texts)
{
    for (wxWindow *child : window->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto *label = dynamic_cast<wxStaticText *>(child)) {
            wxString text = label->GetLabel();
            text.EndsWith(":", &text);
            texts.insert(text);
        } else if (auto *check = dynamic_cast<wxCheckBox *>(child)) {
            texts.insert(check->GetLabel());
        } else if (auto *button = dynamic_cast<wxButton *>(child)) {
            if (!wxIsStockID(button->GetId()))
                texts.insert(button->GetLabel());
        } else if (auto *choice = dynamic_cast<wxChoice *>(child)) {
            for (const wxString &entry : choice->GetStrings())
                texts.insert(entry);
        } else if (auto *book = dynamic_cast<wxNotebook *>(child)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i)
                texts.insert(book->GetPageText(i));
        }
        collectShownTexts(child, texts);
    }
}

// Every text of a plug-in's dialog description as the plug-in gives it to
// an English user: attribute values and element contents.
std::set<wxString> descriptionTexts(const std::string &xml)
{
    std::set<wxString> texts;
    static const std::regex attribute(R"re(\b\w+="([^"]*)")re");
    static const std::regex content(R"(>([^<>]+)<)");
    for (const std::regex *pattern : {&attribute, &content})
        for (std::sregex_iterator m(xml.begin(), xml.end(), *pattern), end; m != end; ++m)
            texts.insert(wxString::FromUTF8((*m)[1].str()).Trim(true).Trim(false));
    return texts;
}

// The dialog description the library gives under the locale named.
std::string descriptionUnder(ExternalIOLib *library, const char *locale)
{
    const char *saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    setenv("LC_ALL", locale, 1);
    void *instance = library->tova_create_instance2(IO_INSTANCE_CONFIG);
    const char *xml = instance ? library->tova_get_config_data(instance) : nullptr;
    const std::string text = xml ? xml : "";
    if (instance)
        library->tova_delete_instance(instance);
    if (saved)
        setenv("LC_ALL", before.c_str(), 1);
    else
        unsetenv("LC_ALL");
    return text;
}

ExternalIOLib *simulatedDevice(ExternalIOLibs *collection, const char *file)
{
    if (collection)
        for (ExternalIOLib *library : collection->libs)
            if (library->libraryPath.EndsWith(wxString("/") + file))
                return library;
    return nullptr;
}

// Looks at a modal dialog while it is shown, then cancels it.
template <typename T> class lookInside : public wxExpectModalBase<T> {
public:
    explicit lookInside(std::function<void(T *)> look) : look(std::move(look)) {}

protected:
    int OnInvoked(T *dialog) const override
    {
        look(dialog);
        return wxID_CANCEL;
    }
    wxString GetDefaultDescription() const override { return "a dialog to look into"; }

private:
    std::function<void(T *)> look;
};
using insideConfiguration = lookInside<DlgConfigflowExternalIOLib>;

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

    // Only the program's own texts pass through its tables: the toolkit's
    // stock labels, used by its buttons and menu items, stay as the
    // toolkit has them.
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_YES)), "Yes");
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_NO)), "No");
    EXPECT_EQ(wxStripMenuCodes(wxGetStockLabel(wxID_SAVE)), "Save");

    ASSERT_NE(testWindow(), nullptr);
    wxMenuBar *bar = testWindow()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Projekt");
    wxMenuItem *open = bar->FindItem(wxID_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->GetItemLabelText().StartsWith("Open")) << open->GetItemLabelText();
    wxMenuItem *import = bar->FindItem(ID_MENU_IMPORT);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->GetItemLabelText(), "Importieren...");

    // The stock buttons of our dialogs, as the toolkit draws them.
    {
        DlgExtrudeParams dialog(testWindow(), "Extrusion Parameters", testWindow()->Document().extrudeSettings());
        auto *cancel = dynamic_cast<wxButton *>(dialog.FindWindow(wxID_CANCEL));
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(shownText(cancel->GetHandle()), "Cancel");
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
    for (wxWindow *child : host().pluginControls(rectangle->panel)->GetChildren())
        if (auto *label = dynamic_cast<wxStaticText *>(child))
            labels.push_back(label->GetLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{wxString::FromUTF8("Breite (mm)"), wxString::FromUTF8("Höhe (mm)")}));
    testProject()->rootGroup->removeChild(element, true);

    // The pen dialog's "To All Pens" question: German, its two sentences
    // parted by CR LF.
    {
        wxCommandEvent open(wxEVT_MENU, ID_MENU_PEN_SETTINGS);
        testWindow()->ProcessWindowEvent(open);
        auto *pens = dynamic_cast<DlgPenSettings *>(windowPenDialog());
        ASSERT_NE(pens, nullptr);
        messageRecord question;
        wxTEST_DIALOG(EXPECT_FALSE(pens->ConfirmToAllPens()), recordedMessageBox(wxID_NO, &question));
        EXPECT_EQ(question.message, wxString::FromUTF8("Soll dieser Wert wirklich für alle Stifte gesetzt "
                                                       "werden?\r\nDieser Vorgang kann nicht rückgängig gemacht "
                                                       "werden!"));
        testWindow()->ClosePenSettingsDialog();
    }
    setenv("LC_ALL", "C", 1);
}

// Our simulated devices as the README's first steps use them: their names in
// the hardware page's choices and every text of their configuration dialogs
// are German, the host's texts and the plug-ins' own alike. The about box's
// description and rights line are not translated.
TEST_F(German, SimulatedDevicesSpeakGermanAndTheAboutBoxAsWritten)
{
    unsetenv("LC_ALL");
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(wxString(), windowTestHost())), wxExpectModal<wxMessageDialog>(wxID_OK));
    ASSERT_NE(testWindow(), nullptr);
    // Start-up loads the table once per process, and each test begins with
    // it emptied: the program's German files, loaded again.
    const auto tables = germanTablesIf(true);

    // Texts that read the same in both languages.
    const std::set<wxString> bothLanguages = {
        "",       " ",        "...", "2D", "3D", "CO2", "YAG", "mm", "ms", "mm/s", wxString::FromUTF8("\u00b5m"),
        "Linear", "AaBbCc123"};
    // What the host itself adds to every such dialog.
    const std::set<wxString> hostEnglish = {"Basic",     "Description", "IO",        "Digital IN 0",
                                            "LOW State", "HIGH State",  "Read Value"};
    struct device {
        const char *file;
        const char *title;
        std::function<wxChoice *(DlgProjectSettings *)> choice;
        std::function<wxButton *(DlgProjectSettings *)> configure;
        ExternalIOLibs *collection;
    };
    const device devices[] = {
        {"libsimcard.so", "Simulierte Scannerkarte Definition", [](DlgProjectSettings *d) { return d->cardChoice; },
         [](DlgProjectSettings *d) { return d->cardConfigure; }, cardLibs},
        {"libsimmotion.so", "Simulierte Bewegungssteuerung Definition",
         [](DlgProjectSettings *d) { return d->motionChoice[0]; },
         [](DlgProjectSettings *d) { return d->motionConfigure[0]; }, motionLibs},
    };
    DlgProjectSettings settings(testWindow(), "Project Settings", testProject(), testWindow()->ColourDialog());
    for (const device &d : devices) {
        SCOPED_TRACE(d.file);
        ExternalIOLib *library = simulatedDevice(d.collection, d.file);
        ASSERT_NE(library, nullptr);
        std::set<wxString> english = descriptionTexts(descriptionUnder(library, "C"));
        ASSERT_TRUE(english.count("Basic") == 0 && english.count("Timing")) << "no English description";
        english.insert(hostEnglish.begin(), hostEnglish.end());
        english.insert(wxString::FromUTF8(library->tova_get_name()));

        // The device is chosen by its German name.
        wxChoice *choice = d.choice(&settings);
        const int at = choice->FindString(wxString(d.title).BeforeLast(' '));
        ASSERT_NE(at, wxNOT_FOUND) << "the choice lacks the German name";
        choice->SetSelection(at);
        wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(at);
        choice->ProcessWindowEvent(chosen);
        ASSERT_TRUE(d.configure(&settings)->IsEnabled());

        wxString title;
        std::set<wxString> shown;
        wxCommandEvent click(wxEVT_BUTTON, d.configure(&settings)->GetId());
        click.SetEventObject(d.configure(&settings));
        wxTEST_DIALOG(d.configure(&settings)->ProcessWindowEvent(click),
                      insideConfiguration([&](DlgConfigflowExternalIOLib *dialog) {
                          title = dialog->GetTitle();
                          collectShownTexts(dialog, shown);
                      }));
        EXPECT_EQ(title, wxString::FromUTF8(d.title));
        // Every page, with its rows, was there to be read.
        EXPECT_GE(shown.size(), 20u);
        for (const wxString &text : shown)
            if (english.count(text) && !bothLanguages.count(text))
                ADD_FAILURE() << "English in the German dialog: \"" << text.utf8_string() << "\"";
    }

    // The about box the Help menu shows.
    wxCommandEvent aboutCommand(wxEVT_MENU, wxID_ABOUT);
    std::set<wxString> shown;
    wxTEST_DIALOG(
        testWindow()->OnMenu(aboutCommand),
        lookInside<wxGenericAboutDialog>([&](wxGenericAboutDialog *about) { collectShownTexts(about, shown); }));
    flushPendingDeletes();
    // Its built-in description and rights line are the maker's own texts,
    // shown as written for a German user too.
    const wxAboutDialogInfo info = makeAboutInfo(testWindow()->Branding());
    EXPECT_EQ(info.GetDescription(), "CAD/CAM editor for laser marking jobs");
    EXPECT_EQ(info.GetCopyright(), "(c) The Quorvex and Vardelo authors");
    EXPECT_TRUE(shown.count(info.GetDescription()));
    EXPECT_TRUE(shown.count(info.GetCopyrightToDisplay()));
    setenv("LC_ALL", "C", 1);
}
