// What a new user meets first, under Xvfb, in either edition: the element
// type names in German, file dialogs that start where the last file was
// taken from, exports offered under the last name as chosen (as GTK's shown
// dialog has it) and written under the name typed; in the laser edition also
// the mark dialog's error readable above the progress that led to it and its
// outline choices in German.
#include "guiEnvironment.h"

#include "appTestSupport.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/propertyPanel.h"
#include "document/projectDocument.h"
#include "exchange/importCSV.h"
#include "exchange/importHPGL.h"
#include "exchange/importHelpers.h"
#include "exchange/ui/DlgImportCSV.h"
#include "exchange/ui/DlgImportHPGL.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/resultCodes.h"
#if !QV_EDITION_TOOL
#include "exchange/importCLI.h"
#include "output/ui/DlgMark.h"
#endif

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The program's environment is registered by test_window.cpp.

#if !QV_EDITION_TOOL
// Whether a progress box is on the screen now.
bool progressShown = false;
void noteProgress()
{
    progressShown = false;
    for (wxWindow *top : wxTopLevelWindows)
        if (dynamic_cast<wxGenericProgressDialog *>(top) && top->IsShown())
            progressShown = true;
}
#endif

// A file dialog answered with a path, remembering the folder it started in.
// An empty path cancels it.
class chosenFile : public wxExpectModalBase<wxFileDialog> {
public:
    chosenFile(const wxString &path, wxString *startedIn) : path(path), startedIn(startedIn) {}

protected:
    int OnInvoked(wxFileDialog *dialog) const override
    {
        *startedIn = dialog->GetDirectory();
        if (path.empty())
            return wxID_CANCEL;
        dialog->SetPath(path);
        return wxID_OK;
    }

private:
    wxString path;
    wxString *startedIn;
};

// A save dialog answered as a user answers GTK's: the offered name stays and
// only its stem, which GTK selects, is typed over; the name offered is
// remembered. The file goes to the folder given.
class typedStem : public wxExpectModalBase<wxFileDialog> {
public:
    typedStem(const wxString &folder, const wxString &stem, wxString *offered)
        : folder(folder), stem(stem), offered(offered)
    {}

protected:
    int OnInvoked(wxFileDialog *dialog) const override
    {
        *offered = dialog->GetFilename();
        const int dot = offered->Find('.', true);
        dialog->SetPath(wxFileName(folder, stem + (dot > 0 ? offered->Mid(dot) : wxString())).GetFullPath());
        return wxID_OK;
    }

private:
    wxString folder, stem;
    wxString *offered;
};

// A dialog of ours answered without being shown.
template <typename T> class answered : public wxExpectModalBase<T> {
public:
    explicit answered(int answer) : answer(answer) {}

protected:
    int OnInvoked(T *) const override { return answer; }

private:
    int answer;
};

wxString folderOf(const scratchDir &dir)
{
    return wxString::FromUTF8(dir.path.string());
}

std::string fileBytes(const wxString &path);

} // namespace

class FirstUse : public windowTest {};

#if !QV_EDITION_TOOL
TEST_F(FirstUse, MarkWithoutCardShowsItsErrorAboveTheProgress)
{
    openMainWindow();
    messageRecord error;
    progressShown = true;
    wxTEST_DIALOG(runMenu(ID_MENU_MARK), recordedMessageBox(wxID_OK, &error, noteProgress),
                  answered<DlgMark>(wxID_CANCEL));
    EXPECT_EQ(error.shown, 1);
    EXPECT_EQ(error.message, "No scanner controller card configured, laser marking not possible!");
    EXPECT_FALSE(progressShown) << "the \"Opening devices...\" box covers the error";
}
#endif

TEST_F(FirstUse, ElementTypesAndMarkOutlinesSpeakGerman)
{
    installedTranslations german(loadedTranslations("de_DE", {"translations/corvane", "translations/common"}));
    openMainWindow();
    // Every row of the type table has its German line.
    for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) {
        if (DrawCanvas::TypeName(type) == std::string("unknown") && type != 10)
            continue; // a type this edition does not have
        const wxString english = DrawCanvas::TypeName(type);
        EXPECT_NE(translate(english), english) << type;
    }
    // And the element page shows it.
    auto *line = new entityPrimary(testProject(), testProject()->rootGroup);
    appendPoint(line, 0, 0, 0, false);
    appendPoint(line, 10, 0, 0, true);
    testProject()->rootGroup->addChild(line, nullptr, true, false);
    DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
    canvas->SelectElement(line, false);
    canvas->UpdateElementPanel();
    EXPECT_EQ(canvas->Panel().typeText->GetValue(), wxString::FromUTF8("Primärelement"));
    canvas->SelectElement(nullptr, false);
    testProject()->rootGroup->removeAll(true);

#if !QV_EDITION_TOOL
    // The mark dialog's three outline choices (no card: its error first).
    std::unique_ptr<DlgMark> dialog;
    messageRecord error;
    wxTEST_DIALOG(dialog = std::make_unique<DlgMark>(testWindow(), &windowSelection(), testProject(),
                                                     testWindow()->Document().markSettings()),
                  recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(dialog->outlineButtons[0]->GetLabel(), "Gesamtumriss des Projekts verwenden");
    EXPECT_EQ(dialog->outlineButtons[1]->GetLabel(), "Einzelne Elementumrisse verwenden");
    EXPECT_EQ(dialog->outlineButtons[2]->GetLabel(), "Echte Elementformen verwenden");
#endif
}

TEST_F(FirstUse, FileDialogsStartWhereTheirLastFileCameFromAndExportsKeepTheTypedName)
{
    namespace fs = std::filesystem;
    scratchDir drawings("first-use-drawings");
    scratchDir projects("first-use-projects");
    fs::copy_file(fs::path(QV_SOURCE_DIR) / "samples" / "star.plt", drawings.path / "star.plt");
    openMainWindow();
    // Import from the drawings' folder.
    wxString startedIn;
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), chosenFile(drawings.wx("star.plt"), &startedIn),
                  answered<DlgImportHPGL>(wxID_OK));
    ASSERT_GE(testProject()->rootGroup->getChildCount(), 1);
    // The next Import starts there; Save As keeps its own folder.
    startedIn.clear();
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), chosenFile(wxString(), &startedIn));
    EXPECT_EQ(startedIn, folderOf(drawings));
    wxString saveStartedIn;
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), chosenFile(projects.wx("star"), &saveStartedIn));
    EXPECT_NE(saveStartedIn, folderOf(drawings));
    EXPECT_TRUE(wxFileExists(projects.wx(std::string("star") + projectDocument::projectExtension())));
    // A name typed without extension is written as typed: the name the
    // dialog asked about replacing is the one written.
    wxString exportStartedIn;
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_CSV), chosenFile(projects.wx("points"), &exportStartedIn),
                  answered<DlgImportCSV>(wxID_OK));
    EXPECT_TRUE(wxFileExists(projects.wx("points")));
    EXPECT_FALSE(wxFileExists(projects.wx("points.csv")));
    // An existing file of the name with the format's extension is left
    // alone, and no second question is asked (any other box fails).
    writeBytes(projects.file("plot.plt"), "kept");
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_HPGL), chosenFile(projects.wx("plot"), &exportStartedIn),
                  answered<DlgImportHPGL>(wxID_OK));
    // The next export starts where the last export went.
    EXPECT_EQ(exportStartedIn, folderOf(projects));
    EXPECT_TRUE(wxFileExists(projects.wx("plot")));
    EXPECT_EQ(fileBytes(projects.wx("plot.plt")), "kept");
#if !QV_EDITION_TOOL
    entitySliceGroup *slices = addOneLayerSliceGroup();
    windowSelection().addChild(slices, nullptr, false, false);
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_CLI), chosenFile(projects.wx("layers"), &exportStartedIn));
    windowSelection().clearList();
    EXPECT_TRUE(wxFileExists(projects.wx("layers")));
    EXPECT_FALSE(wxFileExists(projects.wx("layers.cli")));
#endif
    // A name with an extension of its own keeps it.
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_CSV), chosenFile(projects.wx("points.txt"), &exportStartedIn),
                  answered<DlgImportCSV>(wxID_OK));
    EXPECT_TRUE(wxFileExists(projects.wx("points.txt")));
    // Import again: it starts in the drawings' folder, where the last
    // import came from, and Save As where the project went.
    wxTEST_DIALOG(runMenu(ID_MENU_IMPORT), chosenFile(drawings.wx("star.plt"), &startedIn),
                  answered<DlgImportHPGL>(wxID_OK));
    EXPECT_EQ(startedIn, folderOf(drawings));
    wxTEST_DIALOG(runMenu(wxID_SAVEAS), chosenFile(projects.wx("star2"), &saveStartedIn));
    EXPECT_EQ(saveStartedIn, folderOf(projects));
    testProject()->rootGroup->removeAll(true);
}

namespace {

std::string fileBytes(const wxString &path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

size_t pointsIn(const importList &list)
{
    size_t n = 0;
    for (const entityBase *element : list)
        n += element->pointCount;
    return n;
}

} // namespace

// After one export the next format's dialog offers the last name with its
// own extension: a user who types only a new stem over GTK's selection gets
// that format's data in a file named for it, never in one named for the
// format exported before.
TEST_F(FirstUse, EachExportOffersItsOwnExtensionSoATypedStemKeepsIt)
{
    scratchDir exports("export-names");
    const wxString folder = folderOf(exports);
    openMainWindow();
    auto *line = new entityPrimary(testProject(), testProject()->rootGroup);
    appendPoint(line, 0, 0, 0, true);
    appendPoint(line, 10, 0, 0, true);
    appendPoint(line, 10, 10, 0, true);
    endStroke(line);
    line->updateGeometry(true);
    testProject()->rootGroup->addChild(line, nullptr, true, false);

    // The first export offers no name: the user types it whole.
    wxString offered, startedIn;
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_CSV), chosenFile(exports.wx("points.csv"), &startedIn),
                  answered<DlgImportCSV>(wxID_OK));
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_HPGL), typedStem(folder, "plot", &offered), answered<DlgImportHPGL>(wxID_OK));
    EXPECT_EQ(offered, "points.plt");
    // The geometry of the first two files.
    const size_t pointsWritten = line->pointCount;
#if !QV_EDITION_TOOL
    entitySliceGroup *slices = addOneLayerSliceGroup();
    windowSelection().addChild(slices, nullptr, false, false);
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_CLI), typedStem(folder, "layers", &offered));
    windowSelection().clearList();
    EXPECT_EQ(offered, "plot.cli");
#endif
    // And back to the first format: its own extension again.
    wxTEST_DIALOG(runMenu(ID_MENU_EXPORT_CSV), typedStem(folder, "again", &offered), answered<DlgImportCSV>(wxID_OK));
#if QV_EDITION_TOOL
    EXPECT_EQ(offered, "plot.csv");
    const size_t pointsWrittenAgain = pointsWritten;
#else
    EXPECT_EQ(offered, "layers.csv");
    const size_t pointsWrittenAgain = pointsWritten + slices->children.front()->pointCount;
#endif
    testProject()->rootGroup->removeAll(true);

    // Each file holds its own format, as the program's readers read it.
    for (const char *misnamed : {"plot.csv", "layers.plt", "layers.csv", "again.cli"})
        EXPECT_FALSE(wxFileExists(exports.wx(misnamed))) << misnamed;
    projectData readBack;
    setProjectDefaults(&readBack);
    importList list;
    for (const auto &[csv, written] : {std::pair{"points.csv", pointsWritten}, {"again.csv", pointsWrittenAgain}}) {
        ASSERT_TRUE(wxFileExists(exports.wx(csv))) << csv;
        const std::string text = fileBytes(exports.wx(csv));
        EXPECT_EQ(text.rfind("\"X [um]\";\"Y [um]\";", 0), 0u) << csv;
        EXPECT_NE(isHPGLData(text.data(), text.size()), RESULT_OK) << csv;
        ASSERT_TRUE(createEntityForPen(list, -1, &readBack));
        ASSERT_EQ(importCSVFile(&readBack, exports.file(csv).c_str(), list, csvImportSettings()), RESULT_OK) << csv;
        EXPECT_EQ(pointsIn(list), written) << csv;
        destroyImportList(list);
    }
    ASSERT_TRUE(wxFileExists(exports.wx("plot.plt")));
    const std::string plot = fileBytes(exports.wx("plot.plt"));
    EXPECT_EQ(isHPGLData(plot.data(), plot.size()), RESULT_OK);
    ASSERT_TRUE(createEntityForPen(list, -1, &readBack));
    ASSERT_EQ(importHPGLText(&readBack, plot.data(), plot.size(), list, hpglImportSettings()), RESULT_OK);
    EXPECT_EQ(pointsIn(list), pointsWritten);
    destroyImportList(list);
#if !QV_EDITION_TOOL
    ASSERT_TRUE(wxFileExists(exports.wx("layers.cli")));
    const std::string cli = fileBytes(exports.wx("layers.cli"));
    std::string lowered = cli;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(isCLIData(lowered.data(), lowered.size()), RESULT_OK);
    ASSERT_TRUE(createEntityForPen(list, -1, &readBack));
    ASSERT_EQ(importCLIFile(&readBack, exports.file("layers.cli").c_str(), list, nullptr), RESULT_OK);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->type, ENTITY_TYPE_SLICE_GROUP);
    EXPECT_EQ(static_cast<entityGroup *>(list[0])->getChildCount(), 1);
    destroyImportList(list);
#endif
    readBack.rootGroup->removeAll(true);
}

namespace {

// An export's file dialog as GTK shows it, read from the toolkit's own
// widgets while it is on the screen.
struct shownExportDialog {
    bool up = false;
    // The chooser's current name, the text of its Name field and the name
    // of the filter it shows.
    wxString chooserName, field, filter;
};

// How the user answers the dialog: with Escape, or with Return after
// typing a name over the whole field (none: the field as shown).
struct userAnswer {
    bool accept = false;
    const char *typed = nullptr;
};

void *toolkitWidgetOf(const wxWindow *window)
{
    return window ? window->GetHandle() : nullptr;
}

bool typeNamed(void *instance, const char *name)
{
    const auto typeName = gtkQuery::call<const char *(*)(void *)>("g_type_name_from_instance");
    const char *type = typeName ? typeName(instance) : nullptr;
    return type && std::strcmp(type, name) == 0;
}

// The chooser's Name field: GTK's own entry inside the dialog (an internal
// child, which only a walk over every child reaches), on the screen.
void *nameFieldIn(void *widget)
{
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    const auto isA = gtkQuery::call<int (*)(void *, unsigned long)>("g_type_check_instance_is_a");
    const auto containerType = gtkQuery::call<unsigned long (*)()>("gtk_container_get_type");
    using visit = void (*)(void *, void *);
    const auto forall = gtkQuery::call<void (*)(void *, visit, void *)>("gtk_container_forall");
    if (!widget || !mapped || !isA || !containerType || !forall)
        return nullptr;
    if (typeNamed(widget, "GtkFileChooserEntry"))
        return mapped(widget) ? widget : nullptr;
    if (!isA(widget, containerType()))
        return nullptr;
    struct search {
        void *found = nullptr;
    } state;
    forall(
        widget,
        [](void *child, void *data) {
            auto *s = static_cast<search *>(data);
            if (!s->found)
                s->found = nameFieldIn(child);
        },
        &state);
    return state.found;
}

wxString fromToolkit(const char *text)
{
    return text ? wxString::FromUTF8(text) : wxString("(none)");
}

// The middle of the widget on the screen.
wxPoint middleOnScreen(void *widget)
{
    struct allocation {
        int x, y, width, height;
    } box{};
    gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation")(widget, &box);
    // A widget without a window of its own is placed in its parent's.
    void *window = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_window")(widget);
    int x = 0, y = 0;
    gtkQuery::call<int (*)(void *, int *, int *)>("gdk_window_get_origin")(window, &x, &y);
    return wxPoint(x + box.x + box.width / 2, y + box.y + box.height / 2);
}

// While it lives, the export's file dialog is shown for real (the toolkit's
// list of top-level windows does not hold it: it is noted here while it is
// modal), and the parameter dialog that follows an accepted CSV or HPGL
// export is answered with OK (any other dialog still fails the test).
class exportDialogsShown : public wxModalDialogHook {
public:
    exportDialogsShown() { Register(); }
    ~exportDialogsShown() override { Unregister(); }
    exportDialogsShown(const exportDialogsShown &) = delete;
    exportDialogsShown &operator=(const exportDialogsShown &) = delete;

    wxFileDialog *modal = nullptr;

protected:
    int Enter(wxDialog *dialog) override
    {
        if (dynamic_cast<DlgImportCSV *>(dialog) || dynamic_cast<DlgImportHPGL *>(dialog))
            return wxID_OK;
        if (auto *file = dynamic_cast<wxFileDialog *>(dialog))
            modal = file;
        return wxID_NONE;
    }
    void Exit(wxDialog *dialog) override
    {
        if (dialog == modal)
            modal = nullptr;
    }

private:
    fileDialogsShown shown;
};

// Runs the export command through its menu id with its file dialog on the
// screen. Once GTK shows the dialog, what it shows is noted; then the user
// answers through the X server: the pointer goes to the Name field and,
// once the field has the keyboard, the keys are typed there.
shownExportDialog exportThroughShownDialog(int menu, const userAnswer &answer)
{
    const auto hasFocus = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_has_focus");
    const auto entryText = gtkQuery::call<const char *(*)(void *)>("gtk_entry_get_text");
    const auto currentName = gtkQuery::call<char *(*)(void *)>("gtk_file_chooser_get_current_name");
    const auto currentFilter = gtkQuery::call<void *(*)(void *)>("gtk_file_chooser_get_filter");
    const auto filterName = gtkQuery::call<const char *(*)(void *)>("gtk_file_filter_get_name");
    const auto freeText = gtkQuery::call<void (*)(void *)>("g_free");
    shownExportDialog shown;
    if (!hasFocus || !entryText || !currentName || !currentFilter || !filterName || !freeText) {
        ADD_FAILURE() << "GTK is not loaded";
        return shown;
    }
    exportDialogsShown dialogsShown;
    wxUIActionSimulator user;
    enum class step { waitShown, waitKeyboard, waitTyped, answered } at = step::waitShown;
    wxFileDialog *dialog = nullptr;
    void *field = nullptr;
    // Looked at whenever the program's loop runs while the dialog is
    // modal, until it is answered.
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
        if (at == step::waitShown) {
            dialog = dialogsShown.modal;
            field = dialog ? nameFieldIn(toolkitWidgetOf(dialog)) : nullptr;
            if (!field)
                return;
            shown.up = true;
            void *chooser = toolkitWidgetOf(dialog);
            char *name = currentName(chooser);
            shown.chooserName = fromToolkit(name);
            freeText(name);
            shown.field = fromToolkit(entryText(field));
            void *filter = currentFilter(chooser);
            shown.filter = filter ? fromToolkit(filterName(filter)) : wxString("(none)");
            // The step moves on first: the simulator may run the loop.
            at = step::waitKeyboard;
            user.MouseMove(middleOnScreen(field));
        } else if (at == step::waitKeyboard) {
            if (!hasFocus(field))
                return;
            if (answer.accept && answer.typed) {
                at = step::waitTyped;
                user.Char('a', wxMOD_CONTROL);
                user.Text(answer.typed);
            } else {
                at = step::answered;
                user.Char(answer.accept ? WXK_RETURN : WXK_ESCAPE);
            }
        } else if (at == step::waitTyped) {
            if (fromToolkit(entryText(field)) != wxString::FromUTF8(answer.typed))
                return;
            at = step::answered;
            user.Char(WXK_RETURN);
        }
    });
    // Against a hang only: a dialog that never comes up or never takes
    // the keys is closed, and the test fails.
    wxTimer guard;
    bool forced = false;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
        if (dialogsShown.modal) {
            forced = true;
            dialogsShown.modal->EndModal(wxID_CANCEL);
        }
    });
    look.Start(10);
    guard.StartOnce(120000);
    runMenu(menu);
    look.Stop();
    guard.Stop();
    EXPECT_FALSE(forced) << "the dialog was not answered (stuck at step " << static_cast<int>(at) << ")";
    EXPECT_TRUE(shown.up) << "no file dialog came up";
    return shown;
}

// The filter GTK shows first in each export's dialog.
std::string filterOf(int menu)
{
    return menu == ID_MENU_EXPORT_CSV ? "CSV" : menu == ID_MENU_EXPORT_HPGL ? "HPGL" : "Common Layer Interface CLI";
}

} // namespace

// The last export's name is offered as it was chosen, and GTK's Name field
// shows exactly that (the toolkit adds no extension to a name that has
// none); only another export format's extension is swapped for the one of
// the format now exported. Read from the shown dialog, then cancelled with
// Escape.
TEST_F(FirstUse, AnExportOffersTheLastNameSwappingOnlyAnotherExportsExtension)
{
    scratchDir exports("export-offered");
    openMainWindow();
    testWindow()->exportDir = folderOf(exports);
    struct row {
        const char *last;
        int menu;
        const char *offered;
    };
    const row rows[] = {
        {"", ID_MENU_EXPORT_CSV, ""},
        {"expA", ID_MENU_EXPORT_CSV, "expA"},
        {"expA", ID_MENU_EXPORT_HPGL, "expA"},
        {"data.txt", ID_MENU_EXPORT_CSV, "data.txt"},
        {"data.txt", ID_MENU_EXPORT_HPGL, "data.txt"},
        {"points.csv", ID_MENU_EXPORT_CSV, "points.csv"},
        {"points.CSV", ID_MENU_EXPORT_CSV, "points.CSV"},
        {"points.csv", ID_MENU_EXPORT_HPGL, "points.plt"},
        {"plot.PLT", ID_MENU_EXPORT_CSV, "plot.csv"},
        {"layers.cli", ID_MENU_EXPORT_CSV, "layers.csv"},
        {"layers.cli", ID_MENU_EXPORT_HPGL, "layers.plt"},
        {"my.plot.dxf", ID_MENU_EXPORT_HPGL, "my.plot.dxf"},
        {"archive.csv.bak", ID_MENU_EXPORT_HPGL, "archive.csv.bak"},
#if !QV_EDITION_TOOL
        {"plot.plt", ID_MENU_EXPORT_CLI, "plot.cli"},
        {"expA", ID_MENU_EXPORT_CLI, "expA"},
        {"notes.txt", ID_MENU_EXPORT_CLI, "notes.txt"},
#endif
    };
#if !QV_EDITION_TOOL
    // CLI exports a selected slice group only.
    entitySliceGroup *slices = addOneLayerSliceGroup();
    windowSelection().addChild(slices, nullptr, false, false);
#endif
    for (const row &r : rows) {
        SCOPED_TRACE(std::string("last \"") + r.last + "\", menu " + std::to_string(r.menu));
        testWindow()->exportFileName = r.last;
        const shownExportDialog shown = exportThroughShownDialog(r.menu, userAnswer{false, nullptr});
        EXPECT_EQ(shown.field.utf8_string(), r.offered);
        EXPECT_EQ(shown.chooserName.utf8_string(), r.offered);
        // The dialog still offers the format's own files first.
        EXPECT_EQ(shown.filter.utf8_string(), filterOf(r.menu));
        // A cancelled dialog leaves the last name, and writes nothing.
        EXPECT_EQ(testWindow()->exportFileName.utf8_string(), r.last);
        EXPECT_TRUE(std::filesystem::is_empty(exports.path));
    }
#if !QV_EDITION_TOOL
    windowSelection().clearList();
#endif
    testProject()->rootGroup->removeAll(true);
}

// What the shown dialog offers is what is written when the user accepts it
// (Return): "expA" is written as "expA", in the format chosen, and reads
// back; a name typed over the field is written as typed, no extension
// added. Nothing else appears in the folder.
TEST_F(FirstUse, AnAcceptedExportIsWrittenUnderTheNameTheDialogShowed)
{
    scratchDir exports("export-accepted");
    openMainWindow();
    testWindow()->exportDir = folderOf(exports);
    auto *line = new entityPrimary(testProject(), testProject()->rootGroup);
    appendPoint(line, 0, 0, 0, true);
    appendPoint(line, 10, 0, 0, true);
    appendPoint(line, 10, 10, 0, true);
    endStroke(line);
    line->updateGeometry(true);
    testProject()->rootGroup->addChild(line, nullptr, true, false);
    // The CSV and HPGL files hold every point of the project.
    size_t allPoints = line->pointCount;
#if !QV_EDITION_TOOL
    entitySliceGroup *slices = addOneLayerSliceGroup();
    windowSelection().addChild(slices, nullptr, false, false);
    allPoints += slices->children.front()->pointCount;
#endif
    struct row {
        const char *last;
        int menu;
        const char *typed; // null: accepted as shown
        const char *written;
    };
    const row rows[] = {
        {"expA", ID_MENU_EXPORT_CSV, nullptr, "expA"},
        {"expB", ID_MENU_EXPORT_HPGL, nullptr, "expB"},
        {"plot.PLT", ID_MENU_EXPORT_CSV, nullptr, "plot.csv"},
        {"data.txt", ID_MENU_EXPORT_HPGL, nullptr, "data.txt"},
        {"points.csv", ID_MENU_EXPORT_CSV, "typedC", "typedC"},
        {"typedC", ID_MENU_EXPORT_HPGL, "named.plt", "named.plt"},
#if !QV_EDITION_TOOL
        {"expD", ID_MENU_EXPORT_CLI, nullptr, "expD"},
        {"named.plt", ID_MENU_EXPORT_CLI, nullptr, "named.cli"},
#endif
    };
    std::vector<std::string> expected;
    for (const row &r : rows) {
        SCOPED_TRACE(std::string("last \"") + r.last + "\", menu " + std::to_string(r.menu));
        testWindow()->exportFileName = r.last;
        const shownExportDialog shown = exportThroughShownDialog(r.menu, userAnswer{true, r.typed});
        if (!r.typed) {
            EXPECT_EQ(shown.field.utf8_string(), r.written);
        }
        EXPECT_EQ(testWindow()->exportFileName.utf8_string(), r.written);
        EXPECT_EQ(testWindow()->exportDir, folderOf(exports));
        expected.push_back(r.written);
        ASSERT_TRUE(wxFileExists(exports.wx(r.written))) << r.written;
        // The file holds the format chosen, as the program's readers read it.
        const std::string bytes = fileBytes(exports.wx(r.written));
        projectData readBack;
        setProjectDefaults(&readBack);
        importList list;
        ASSERT_TRUE(createEntityForPen(list, -1, &readBack));
        if (r.menu == ID_MENU_EXPORT_CSV) {
            EXPECT_EQ(bytes.rfind("\"X [um]\";\"Y [um]\";", 0), 0u);
            ASSERT_EQ(importCSVFile(&readBack, exports.file(r.written).c_str(), list, csvImportSettings()), RESULT_OK);
            EXPECT_EQ(pointsIn(list), allPoints);
        } else if (r.menu == ID_MENU_EXPORT_HPGL) {
            EXPECT_EQ(isHPGLData(bytes.data(), bytes.size()), RESULT_OK);
            ASSERT_EQ(importHPGLText(&readBack, bytes.data(), bytes.size(), list, hpglImportSettings()), RESULT_OK);
            EXPECT_EQ(pointsIn(list), allPoints);
        }
#if !QV_EDITION_TOOL
        else {
            ASSERT_EQ(importCLIFile(&readBack, exports.file(r.written).c_str(), list, nullptr), RESULT_OK);
            ASSERT_EQ(list.size(), 1u);
            ASSERT_EQ(list[0]->type, ENTITY_TYPE_SLICE_GROUP);
            EXPECT_EQ(static_cast<entityGroup *>(list[0])->getChildCount(), 1);
        }
#endif
        destroyImportList(list);
        readBack.rootGroup->removeAll(true);
    }
    // No file under another name: no extension was added anywhere.
    std::vector<std::string> inFolder;
    for (const auto &entry : std::filesystem::directory_iterator(exports.path))
        inFolder.push_back(entry.path().filename().string());
    std::sort(inFolder.begin(), inFolder.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inFolder, expected);
#if !QV_EDITION_TOOL
    windowSelection().clearList();
#endif
    testProject()->rootGroup->removeAll(true);
}
