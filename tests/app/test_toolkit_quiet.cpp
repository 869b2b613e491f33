// The program, either edition, through what a new user opens first, with
// the toolkit's warnings collected from before start-up: every kind of
// element selected (the plug-ins' pages among them), every group page, the
// import dialogs and the settings dialogs, each shown at the window's
// default size. GTK must stay silent, and every control it shows must get
// at least the room its text needs. Also projects whose images are far
// larger than anything the toolkit can draw at once, opened as a user opens
// them: GTK stays silent and the window is drawn.
#include "guiEnvironment.h"

#include "canvas/gtkNotebookSupport.h"

#include "app/shellImport.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "exchange/importImage.h"
#include "model/elementOperations.h"
#include "model/entityGroup.h"
#include "model/entityImage.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "model/vadoProject.h"
#if !QV_EDITION_TOOL
#include "model/entityScannerBitmap.h"
#endif

#include "appTestSupport.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// The shown controls below the window whose toolkit widget got less room
// than their text asks for (a label, a choice or a spin box drawn cut off).
void collectCutOff(wxWindow *window, std::vector<std::string> &cut)
{
    for (wxWindow *child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        const bool measured = dynamic_cast<wxStaticText *>(child) || dynamic_cast<wxCheckBox *>(child) ||
                              dynamic_cast<wxRadioButton *>(child) || dynamic_cast<wxButton *>(child) ||
                              dynamic_cast<wxChoice *>(child) || dynamic_cast<wxComboBox *>(child) ||
                              dynamic_cast<wxSpinCtrl *>(child) || dynamic_cast<wxSpinCtrlDouble *>(child);
        if (measured && !(dynamic_cast<wxButton *>(child) && child->GetLabel().empty())) {
            const wxSize has = child->GetSize(), needs = child->GetBestSize();
            if (has.x < needs.x || has.y < needs.y)
                cut.push_back(wxString(child->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                              child->GetLabel().utf8_string() + "\" " + std::to_string(has.x) + "x" +
                              std::to_string(has.y) + " < " + std::to_string(needs.x) + "x" + std::to_string(needs.y));
        }
        collectCutOff(child, cut);
    }
}

// Every page of every book control below the window, chosen in turn, with
// the toolkit's events run; what is cut off on each is collected.
void visitPages(wxWindow *window, const std::string &where, std::vector<std::string> &cut)
{
    runToolkitEvents();
    if (auto *book = dynamic_cast<wxBookCtrlBase *>(window)) {
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->SetSelection(i);
            runToolkitEvents();
            std::vector<std::string> found;
            collectCutOff(book->GetPage(i), found);
            for (const std::string &f : found)
                cut.push_back(where + " / " + book->GetPageText(i).utf8_string() + ": " + f);
        }
        return;
    }
    for (wxWindow *child : window->GetChildren())
        if (!child->IsTopLevel())
            visitPages(child, where, cut);
}

std::vector<std::string> cutOff;

// What the program was doing when the toolkit spoke.
std::string stage;

// Every warning and critical the toolkit logs while the test runs, with the
// stage it came in. GTK logs through GLib's structured log, which only the
// process's one writer sees: it is installed once and passes every message
// on to GLib's own writer.
struct logField {
    const char *key;
    const void *value;
    long length;
};
std::vector<std::string> *collecting = nullptr;

int writeLog(int level, const logField *fields, size_t count, void *)
{
    constexpr int WARNING_OR_CRITICAL = (1 << 3) | (1 << 4);
    if (collecting && (level & WARNING_OR_CRITICAL)) {
        std::string domain, message;
        for (size_t i = 0; i < count; ++i) {
            const std::string key = fields[i].key;
            const char *text = static_cast<const char *>(fields[i].value);
            if (!text || fields[i].length > 0)
                continue;
            if (key == "GLIB_DOMAIN")
                domain = text;
            else if (key == "MESSAGE")
                message = text;
        }
        collecting->push_back(stage + ": " + domain + ": " + message);
    }
    using writerFn = int (*)(int, const logField *, size_t, void *);
    static const auto standard = gtkQuery::call<writerFn>("g_log_writer_default");
    return standard ? standard(level, fields, count, nullptr) : 0;
}

class toolkitLog {
public:
    toolkitLog()
    {
        static const bool installed = [] {
            using setWriterFn = void (*)(int (*)(int, const logField *, size_t, void *), void *, void (*)(void *));
            const auto setWriter = gtkQuery::call<setWriterFn>("g_log_set_writer_func");
            if (setWriter)
                setWriter(writeLog, nullptr, nullptr);
            return setWriter != nullptr;
        }();
        EXPECT_TRUE(installed) << "GLib's log writer cannot be set";
        collecting = &messages;
    }
    ~toolkitLog() { collecting = nullptr; }
    toolkitLog(const toolkitLog &) = delete;
    toolkitLog &operator=(const toolkitLog &) = delete;

    std::vector<std::string> messages;
};

// A modal dialog shown for real (not modally), every notebook page visited,
// then answered.
class shownDialog : public wxExpectModalBase<wxDialog> {
public:
    explicit shownDialog(int answer) : answer(answer) {}

protected:
    int OnInvoked(wxDialog *dialog) const override
    {
        dialog->Show();
        runToolkitEvents();
        std::vector<std::string> found;
        collectCutOff(dialog, found);
        visitPages(dialog, dialog->GetTitle().utf8_string(), found);
        for (const std::string &f : found)
            cutOff.push_back(dialog->GetTitle().utf8_string() + ": " + f);
        // Confirmed as the user confirms it: the dialog's own OK handling
        // takes its values.
        if (wxWindow *ok = answer == wxID_OK ? dialog->FindWindow(wxID_OK) : nullptr) {
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(ok);
            ok->ProcessWindowEvent(click);
        }
        dialog->Hide();
        return answer;
    }
    wxString GetDefaultDescription() const override { return "a dialog shown for real"; }

private:
    int answer;
};

void runMenu(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    testWindow()->OnMenu(command);
    runToolkitEvents();
}

vadoExternalIOLib *plugin(vadoExternalIOLibs *list, const char *file)
{
    if (list)
        for (vadoExternalIOLib *lib : list->libs)
            if (lib->path.EndsWith(wxString("/") + file))
                return lib;
    return nullptr;
}

// The element selected on the canvas as a click selects it, its pages in
// the notebook; what the notebook's pages cut off is collected.
void showSelected(entityBase *element, const std::string &what)
{
    stage = "selected " + what;
    DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
    canvas->SelectElement(nullptr, false);
    if (element) {
        canvas->SelectElement(element, false);
        // The page's tab can be drawn before any event runs: moving the
        // mouse over the canvas writes its position to the status bar, which
        // repaints the window there and then. (Not at start: a window just
        // shown waits for its first size from the X server.)
        repaintAtOnce(parameterNotebook());
    }
    canvas->UpdateElementPanel();
    runToolkitEvents();
    std::vector<std::string> found;
    visitPages(parameterNotebook(), what, found);
    cutOff.insert(cutOff.end(), found.begin(), found.end());
    // Every tab on the screen at once, none behind the notebook's arrows.
    parameterNotebook()->SetSelection(0);
    runToolkitEvents();
    const auto tabLabel = gtkQuery::call<void *(*)(void *, void *)>("gtk_notebook_get_tab_label");
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    ASSERT_TRUE(tabLabel && mapped);
    // The notebook gets its width at start once the window has its size.
    runToolkitEventsUntil([&] {
        for (size_t i = 0; i < parameterNotebook()->GetPageCount(); ++i) {
            void *tab = tabLabel(parameterNotebook()->GetHandle(), parameterNotebook()->GetPage(i)->GetHandle());
            if (!tab || !mapped(tab))
                return false;
        }
        return true;
    });
    for (size_t i = 0; i < parameterNotebook()->GetPageCount(); ++i) {
        void *tab = tabLabel(parameterNotebook()->GetHandle(), parameterNotebook()->GetPage(i)->GetHandle());
        if (!tab || !mapped(tab))
            cutOff.push_back(what + ": the tab \"" + parameterNotebook()->GetPageText(i).utf8_string() +
                             "\" is not on the screen");
    }
}

// Imports one of the sample files through the window, its dialog shown.
entityBase *importSample(const char *file)
{
    stage = std::string("import ") + file;
    const size_t before = testProject()->rootGroup->children.size();
    const wxString path = wxString(QV_SOURCE_DIR) + "/samples/" + file;
    wxTEST_DIALOG(importFile(testWindow(), file, path, testProject(), testWindow()->Document().imageImportSettings()),
                  shownDialog(wxID_OK));
    runToolkitEvents();
    EXPECT_GT(testProject()->rootGroup->children.size(), before) << file;
    return testProject()->rootGroup->children.empty() ? nullptr : testProject()->rootGroup->children.back();
}

} // namespace

class ToolkitQuiet : public guiTest {};

TEST_F(ToolkitQuiet, StartUpElementsPagesAndDialogsAtTheDefaultSize)
{
    cutOff.clear();
    toolkitLog log;
    stage = "start-up";
#if QV_EDITION_TOOL
    EXPECT_TRUE(runStartUp(wxString(), windowTestHost()));
#else
    wxTEST_DIALOG(EXPECT_TRUE(runStartUp(wxString(), windowTestHost())), wxExpectModal<wxMessageDialog>(wxID_OK));
#endif
    ASSERT_NE(testWindow(), nullptr);
    runToolkitEvents();
    // The notebook's own pages at start (element, geometry, layers).
    showSelected(nullptr, "start");

    // Plug-in elements: a rectangle with a hatch, a path order and a serial
    // number.
    vadoExternalIOLib *rectangle = plugin(primaryPluginLibs, "librectangle.so");
    ASSERT_NE(rectangle, nullptr);
    entityBase *box = rectangle->createElement(nullptr, testProject(), false);
    ASSERT_NE(box, nullptr);
    showSelected(box, "rectangle");
    for (const auto &[list, file] : {std::pair{additionalPluginLibs, "libhatch.so"},
                                     {postprocPluginLibs, "libpathorder.so"},
                                     {inputPluginLibs, "libserial.so"}}) {
        vadoExternalIOLib *library = plugin(list, file);
        ASSERT_NE(library, nullptr) << file;
        entityBase *made = library->createElement(box, testProject(), false);
        ASSERT_NE(made, nullptr) << file;
        showSelected(made, file);
    }
    entityBase *ellipse = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
    showSelected(ellipse, "ellipse");

    // Imported elements of every format, each import dialog shown.
    std::vector<const char *> samples = {"plate.dxf", "star.plt", "square.csv", "cloud.xyz", "shapes.svg"};
#if !QV_EDITION_TOOL
    samples.insert(samples.end(), {"pyramid.stl", "box.rwx"});
#endif
    for (const char *file : samples)
        showSelected(importSample(file), file);
    rasterImportSettings &raster = testWindow()->Document().imageImportSettings();
    for (uint32_t mode : {
             IMAGE_MODE_LIGHT_TABLE, IMAGE_MODE_DITHER, IMAGE_MODE_VECTORISE
#if !QV_EDITION_TOOL
                 ,
                 IMAGE_MODE_SCANNER_BITMAP
#endif
         }) {
        raster.flags = (raster.flags & ~IMAGE_MODE_MASK) | mode;
        SCOPED_TRACE(mode);
        showSelected(importSample("logo.png"), "logo.png");
    }

    // The groups made from a selection, through the Edit menu.
    for (int command : {ID_MENU_GROUP, ID_MENU_GROUP_TO_SPLIT, ID_MENU_GROUP_TO_MOVE}) {
        DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
        canvas->SelectElement(nullptr, false);
        ellipse = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
        canvas->SelectElement(ellipse, false);
        stage = "grouping " + std::to_string(command);
        runMenu(command);
        ASSERT_EQ(windowSelection().getChildCount(), 1) << command;
        ellipse = windowSelection().getChild(true);
        stage = "grouped " + std::to_string(command);
        showSelected(ellipse, "group " + std::to_string(command));
    }

    // The settings dialogs.
    stage = "project settings";
    wxTEST_DIALOG(runMenu(wxID_PREFERENCES), shownDialog(wxID_CANCEL));
    stage = "pen settings";
    runMenu(ID_MENU_PEN_SETTINGS);
    ASSERT_NE(windowPenDialog(), nullptr);
    {
        std::vector<std::string> found;
        collectCutOff(windowPenDialog(), found);
        visitPages(windowPenDialog(), "pen settings", found);
        cutOff.insert(cutOff.end(), found.begin(), found.end());
    }
    testWindow()->ClosePenSettingsDialog();
    runToolkitEvents();

    for (const std::string &message : log.messages)
        ADD_FAILURE() << message;
    for (const std::string &control : cutOff)
        ADD_FAILURE() << "cut off: " << control;
    canvasSwitcher()->GetMainCanvas()->SelectElement(nullptr, false);
    testProject()->rootGroup->removeAll(true);
}

namespace {

// What the screen shows of the window's client area, read back from the X
// server: what the user sees, not what the program meant to draw.
wxImage shownOnScreen(wxWindow *window)
{
    const auto root = gtkQuery::call<void *(*)()>("gdk_get_default_root_window");
    const auto grab = gtkQuery::call<void *(*)(void *, int, int, int, int)>("gdk_pixbuf_get_from_window");
    const auto data = gtkQuery::call<unsigned char *(*)(void *)>("gdk_pixbuf_get_pixels");
    const auto stride = gtkQuery::call<int (*)(void *)>("gdk_pixbuf_get_rowstride");
    const auto channels = gtkQuery::call<int (*)(void *)>("gdk_pixbuf_get_n_channels");
    const auto unref = gtkQuery::call<void (*)(void *)>("g_object_unref");
    if (!root || !grab || !data || !stride || !channels || !unref)
        return wxImage();
    const wxPoint at = window->ClientToScreen(wxPoint(0, 0));
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    void *pixbuf = grab(root(), at.x, at.y, size.x, size.y);
    if (!pixbuf)
        return wxImage();
    wxImage image(size.x, size.y, false);
    const unsigned char *from = data(pixbuf);
    const int n = channels(pixbuf), row = stride(pixbuf);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const unsigned char *p = from + y * row + x * n;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    unref(pixbuf);
    return image;
}

// Whether the picture is drawn: not all of one colour (the black of a
// window the toolkit failed to draw, or an empty background).
bool drawn(const wxImage &image)
{
    if (!image.IsOk())
        return false;
    const unsigned char *p = image.GetData();
    const size_t n = size_t(image.GetWidth()) * image.GetHeight();
    for (size_t i = 1; i < n; ++i)
        if (p[3 * i] != p[0] || p[3 * i + 1] != p[1] || p[3 * i + 2] != p[2])
            return true;
    return false;
}

// A project with one image element, a picture of 40 x 30 red pixels whose
// corners stretch it to the size in millimetres, its top-left corner 10 mm
// inside the working area's (of the side given, unless 0), written as the
// program writes it.
void writeImageProject(const wxString &path, bool scannerBitmap, double widthMm, double heightMm, double workingAreaMm)
{
    projectData project;
#if !QV_EDITION_TOOL
    defaultsWithoutDevices(&project);
#else
    setProjectDefaults(&project);
#endif
    if (workingAreaMm > 0) {
        project.workingAreaLeft = static_cast<int32_t>(-workingAreaMm * 500);
        project.workingAreaTop = static_cast<int32_t>(workingAreaMm * 500);
        project.workingAreaWidth = project.workingAreaHeight = static_cast<int32_t>(workingAreaMm * 1000);
    }
    entityImage *image = nullptr;
#if !QV_EDITION_TOOL
    if (scannerBitmap)
        image = new entityScannerBitmap(&project, project.rootGroup);
#endif
    if (!image)
        image = new entityImage(&project, project.rootGroup);
    auto *picture = new wxImage(40, 30);
    picture->SetRGB(wxRect(0, 0, 40, 30), 255, 0, 0);
    ASSERT_EQ(image->setImage(picture), RESULT_OK);
    image->descriptor = new entityDescriptor(1);
    image->pen = project.pens.empty() ? nullptr : project.pens[0];
    const double left = project.workingAreaLeft * 0.001 + 10, top = project.workingAreaTop * 0.001 - 10;
    // The size is the corners' (the file's matrix entries stay within a few
    // thousand).
    image->points[1].x = widthMm;
    image->points[1].y = -heightMm;
    vado_matrix_translate(image->matrix, left, top, 0);
    image->updateGeometry(true);
    project.rootGroup->addChild(image, nullptr, false, false);
    // Saved from a window of a common size (Open takes the window's size
    // from the file).
    project.windowX = 0;
    project.windowY = 0;
    project.windowWidth = 1200;
    project.windowHeight = 900;
    ASSERT_EQ(vadoProject().save(path, &project, false), RESULT_OK);
    project.rootGroup->removeAll(true);
}

} // namespace

// An image far larger than the toolkit can take as one bitmap, opened
// through Project > Open: the canvas shows its visible part, the element
// tree and the parameter notebook are drawn, and GTK says nothing. Also an
// image drawn at a zoom that makes it that large.
TEST_F(ToolkitQuiet, HugeImagesOpenAndTheWindowIsDrawn)
{
    struct imageCase {
        const char *what;
        bool scannerBitmap;
        double widthMm, heightMm;
        double workingAreaMm; // its side; 0: the built-in one
        double zoom; // 0: as the window opens (the working area fitted in)
        bool pictureShown; // false: too large to prepare for marking, so
                           // only its frame is drawn, over the white background
    };
    const std::vector<imageCase> cases = {
        {"a light-table image 200,000 mm wide", false, 200000, 50, 0, 0, true},
        {"a light-table image 200,000 mm wide in a large working area", false, 200000, 20, 600, 0, true},
        {"a light-table strip 200,000 mm wide", false, 200000, 0.5, 0, 0, true},
        {"a strip zoomed in far", false, 40, 0.05, 0, 1000, true},
#if !QV_EDITION_TOOL
        {"a scanner bitmap 200,000 mm wide", true, 200000, 50, 0, 0, false},
        {"a scanner bitmap strip zoomed in far", true, 100, 0.15, 0, 400, true},
#endif
    };
    scratchDir folder("huge-images");
    for (const imageCase &c : cases) {
        SCOPED_TRACE(c.what);
        stage = c.what;
        const wxString path = folder.wx(std::string("huge") + projectDocument::projectExtension());
        writeImageProject(path, c.scannerBitmap, c.widthMm, c.heightMm, c.workingAreaMm);
        if (HasFatalFailure())
            return;
        testProject()->projectSaved = true;
#if !QV_EDITION_TOOL
        defaultsWithoutDevices(testProject());
#endif
        MainWin *window = openMainWindow();
        runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30);
        toolkitLog log;
        wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(path));
        ASSERT_EQ(testProject()->rootGroup->getChildCount(), 1);
        entityBase *image = testProject()->rootGroup->children.front();
        EXPECT_NEAR(image->transformedPoints[1].x - image->transformedPoints[0].x, c.widthMm, 1e-3);
        DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
        if (c.zoom > 0) {
            // The image's top-left corner at (100, 100) of the canvas.
            canvasViewState view = canvas->GetViewState();
            view.zoom = c.zoom;
            view.offsetX = static_cast<int>(100 - image->transformedPoints[0].x * c.zoom);
            view.offsetY = static_cast<int>(canvas->ParentHeight() - 100 - image->transformedPoints[0].y * c.zoom);
            canvas->SetViewState(view);
            canvas->Refresh();
        }
        // The element chosen in the tree, as a user looks at it.
        canvas->SelectElement(image, true);
        canvas->UpdateElementPanel();
        runToolkitEvents();
        EXPECT_EQ(windowTree()->GetCount(), 1u);
        EXPECT_TRUE(notebookShowsPage(parameterNotebook(), parameterNotebook()->GetCurrentPage()));

        // Where the image is, the canvas shows its red; the tree and the
        // notebook are drawn.
        const geometryPoint &p0 = image->transformedPoints[0], &p1 = image->transformedPoints[1];
        const wxRect onCanvas =
            wxRect(canvas->ProjectToWindow(canvas->MmToPixelX(p0.x), canvas->MmToPixelY(p0.y), 0),
                   canvas->ProjectToWindow(canvas->MmToPixelX(p1.x) - 1, canvas->MmToPixelY(p1.y) + 1, 0))
                .Intersect(wxRect(canvas->GetClientSize()));
        ASSERT_FALSE(onCanvas.IsEmpty());
        const wxPoint inside(onCanvas.x + onCanvas.width / 2, onCanvas.y + onCanvas.height / 2);
        // The red rows of the column through the middle: the picture's
        // height on the screen.
        int redRows = 0;
        auto canvasDrawn = [&] {
            const wxImage screen = shownOnScreen(canvas);
            if (!drawn(screen))
                return false;
            auto red = [&](int y) {
                return screen.GetRed(inside.x, y) == 255 && screen.GetGreen(inside.x, y) == 0 &&
                       screen.GetBlue(inside.x, y) == 0;
            };
            redRows = 0;
            for (int y = 0; y < screen.GetHeight(); ++y)
                redRows += red(y) ? 1 : 0;
            if (c.pictureShown)
                return red(inside.y);
            // Not the black a failed drawing leaves (the background is
            // white).
            return screen.GetRed(inside.x, inside.y) + screen.GetGreen(inside.x, inside.y) +
                       screen.GetBlue(inside.x, inside.y) >
                   0;
        };
        // Generous bounds: they only guard against a hang.
        EXPECT_TRUE(runToolkitEventsUntil(canvasDrawn, 30))
            << "the canvas does not show what is at " << inside.x << "," << inside.y;
        if (c.pictureShown) {
            // Its own height, not stretched (the picture covers whole
            // pixels of its own, which can be less than its corners).
            EXPECT_LE(redRows, onCanvas.height + 2);
            EXPECT_GE(redRows, onCanvas.height / 2);
        }
        EXPECT_TRUE(runToolkitEventsUntil([&] { return drawn(shownOnScreen(windowTree())); }, 30))
            << "the element tree is not drawn";
        EXPECT_TRUE(runToolkitEventsUntil([&] { return drawn(shownOnScreen(parameterNotebook())); }, 30))
            << "the parameter notebook is not drawn";
        for (const std::string &message : log.messages)
            ADD_FAILURE() << message;
        canvas->SelectElement(nullptr, false);
        testProject()->rootGroup->removeAll(true);
        window->Destroy();
        flushPendingDeletes();
    }
}
