// What the screen shows of a group's parameter page after the user scrolled
// it with the wheel in a small window and then made the window large enough
// for the whole page: the page scrolls back to its start, and its controls
// are painted there, read back from the X server as the user sees them (not
// only placed where they belong). Also every page with a pen box, and the
// image import dialog's, with a pen of a long name in the project: GTK
// gives each box at least the best width of its longest name.
#include "guiEnvironment.h"
#include "screenShown.h"
#include "wheelInput.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"
#include "support/toolkitMessages.h"

#include "app/shellImport.h"
#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/customNotebookPage.h"
#include "exchange/importImage.h"
#include "exchange/ui/DlgImportIMG.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/penData.h"
#include "model/textFields.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/vadoPenComboBox.h"
#if !QV_EDITION_TOOL
#include "canvas/entitySliceGroupNotebookPage.h"
#include "model/entitySliceGroup.h"
#endif

#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// Whether the part of the picture holds more than one colour: something is
// drawn there, not only the page's background.
bool drawnIn(const wxImage &image, const wxRect &part)
{
    const wxRect inside = part.Intersect(wxRect(image.GetSize()));
    if (inside.IsEmpty())
        return false;
    const unsigned char *p = image.GetData();
    const auto at = [&](int x, int y) { return p + 3 * (size_t(y) * image.GetWidth() + x); };
    const unsigned char *first = at(inside.x, inside.y);
    for (int y = inside.y; y < inside.GetBottom() + 1; ++y)
        for (int x = inside.x; x < inside.GetRight() + 1; ++x) {
            const unsigned char *q = at(x, y);
            if (q[0] != first[0] || q[1] != first[1] || q[2] != first[2])
                return true;
        }
    return false;
}

// The shown controls below the window that draw something of their own: all
// but the labels without text (spacers) and the separating lines (of one
// colour across their height).
void collectDrawing(wxWindow *window, std::vector<wxWindow *> &out)
{
    for (wxWindow *child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (auto *text = dynamic_cast<wxStaticText *>(child)) {
            if (!text->GetLabel().Trim().Trim(false).empty())
                out.push_back(child);
        } else if (dynamic_cast<wxControl *>(child) && !dynamic_cast<wxStaticLine *>(child)) {
            out.push_back(child);
        } else {
            collectDrawing(child, out);
        }
    }
}

std::string nameOf(wxWindow *w)
{
    return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + w->GetLabel().utf8_string() + "\"";
}

class PagePaint : public guiTest {
protected:
    void SetUp() override
    {
        guiTest::SetUp();
        ASSERT_TRUE(toolkitMessages::installed()) << "the toolkit's messages are not watched";
        loadElementPlugins(testProject());
        window = openMainWindow();
        runToolkitEventsUntil([&] { return window->IsShownOnScreen() && window->GetClientSize().x > 0; }, 30);
        ASSERT_NE(xDisplay(), nullptr);
        openSize = window->GetSize();
    }
    void TearDown() override
    {
        if (canvasSwitcher())
            canvasSwitcher()->GetMainCanvas()->SelectElement(nullptr, false);
        testProject()->rootGroup->removeAll(true);
        guiTest::TearDown();
    }
    // A group of the kind the menu command makes, around an ellipse,
    // selected: its page is in front of the parameter notebook.
    customNotebookPage *groupPage(int command)
    {
        DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
        canvas->SelectElement(nullptr, false);
        entityBase *ellipse = plugin(primaryPluginLibs, "libellipse.so")->createElement(nullptr, testProject(), false);
        canvas->SelectElement(ellipse, false);
        runMenu(command);
        entityBase *group = windowSelection().getChild(true);
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(group, false);
        canvas->UpdateElementPanel();
        runToolkitEvents();
        wxNotebook *book = parameterNotebook();
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            if (auto *page = dynamic_cast<customNotebookPage *>(book->GetPage(i)))
                if (page->ShownEntity() == group) {
                    book->SetSelection(i);
                    runToolkitEvents();
                    return page;
                }
        return nullptr;
    }
    void sizeTo(const wxSize &size)
    {
        window->SetSize(size);
        runToolkitEventsUntil([&] { return window->GetSize() == size; }, 10);
        runToolkitEvents();
    }
    // As another program resizes the window (xdotool windowsize): the X
    // server is asked, and the window manager or GTK learn of it from there.
    void resizeThroughServer(const wxSize &size)
    {
        const auto windowOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_window");
        const auto xidOf = gtkQuery::call<unsigned long (*)(void *)>("gdk_x11_window_get_xid");
        const auto resize = gtkQuery::call<int (*)(void *, unsigned long, unsigned, unsigned)>("XResizeWindow");
        const auto flush = gtkQuery::call<int (*)(void *)>("XFlush");
        ASSERT_TRUE(windowOf && xidOf && resize && flush);
        resize(xDisplay(), xidOf(windowOf(window->GetHandle())), size.x, size.y);
        flush(xDisplay());
        runToolkitEventsUntil([&] { return window->GetSize() == size; }, 10);
        runToolkitEvents();
    }
    MainWin *window = nullptr;
    wxSize openSize;
};

} // namespace

// Each group page scrolled down by the wheel in the window as it opens, then
// the window grown by another program until the page fits: every control of the page is painted
// on the screen where the page now shows it.
TEST_F(PagePaint, APageScrolledByTheWheelIsPaintedWhenTheWindowGrows)
{
    for (const auto &[command, what] :
         {std::pair{ID_MENU_GROUP_TO_SPLIT, "split group"}, {ID_MENU_GROUP_TO_MOVE, "move group"}}) {
        SCOPED_TRACE(what);
        // The size the window opens with, where the page does not fit.
        sizeTo(openSize);
        customNotebookPage *page = groupPage(command);
        ASSERT_NE(page, nullptr) << "no page in front";
        ASSERT_GT(page->GetVirtualSize().y, page->GetClientSize().y) << "the page fits the small window";
        // The pointer over the page, a little inside its top-left corner,
        // and the wheel turned down: the page scrolls.
        wxUIActionSimulator simulator;
        const wxPoint over = page->ClientToScreen(wxPoint(12, page->GetClientSize().y / 2));
        simulator.MouseMove(over);
        runToolkitEventsUntil([&] { return wxGetMousePosition() == over; }, 10);
        ASSERT_TRUE(turnWheel(true));
        ASSERT_TRUE(runToolkitEventsUntil(
            [&] {
                int x = 0, y = 0;
                page->GetViewStart(&x, &y);
                return y > 0;
            },
            10))
            << "the wheel did not scroll the page";
        runToolkitEvents();

        resizeThroughServer(wxSize(1000, 900));
        ASSERT_TRUE(runToolkitEventsUntil([&] { return page->GetVirtualSize().y <= page->GetClientSize().y; }, 10))
            << "the page does not fit the large window";
        std::vector<wxWindow *> controls;
        collectDrawing(page, controls);
        ASSERT_GE(controls.size(), 10u);
        std::vector<std::string> blank;
        const auto painted = [&] {
            blank.clear();
            const wxImage shown = shownOnScreen(page);
            const wxPoint origin = page->ClientToScreen(wxPoint(0, 0));
            for (wxWindow *control : controls) {
                wxRect rect = control->GetScreenRect();
                rect.Offset(-origin);
                if (!drawnIn(shown, rect))
                    blank.push_back(nameOf(control));
            }
            return blank.empty();
        };
        EXPECT_TRUE(runToolkitEventsUntil(painted, 10))
            << blank.size() << " of " << controls.size() << " controls not painted, the first " << blank.front();
    }
}

namespace {

// The pen boxes below the window that list pens (an enabled box holds the
// project's pens; a greyed one is empty).
void collectPenBoxes(wxWindow *window, std::vector<vadoPenComboBox *> &out)
{
    for (wxWindow *child : window->GetChildren()) {
        if (auto *box = dynamic_cast<vadoPenComboBox *>(child)) {
            if (box->IsShown() && box->IsEnabled())
                out.push_back(box);
        }
        collectPenBoxes(child, out);
    }
}

// What GTK gave the box against the width the toolkit measures for its
// longest name; empty while the room is enough.
std::string narrowerThanAsked(vadoPenComboBox *box)
{
    struct allocation {
        int x, y, width, height;
    };
    const auto allocated = gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation");
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    if (!allocated || !mapped)
        return "GTK cannot be asked";
    if (!mapped(box->GetHandle()))
        return "not shown";
    allocation a{};
    allocated(box->GetHandle(), &a);
    const int asked = box->GetBestSize().x;
    if (a.width >= asked && box->GetSize().x >= asked)
        return std::string();
    return "given " + std::to_string(a.width) + " pixels by GTK, " + std::to_string(box->GetSize().x) +
           " as the toolkit has it, for the best size " + std::to_string(asked);
}

} // namespace

// The first pen of the project's list named longer than the pen boxes'
// least width, at the size the window opens with and a smaller one: on
// every page that shows a pen box (the element page, and the slice group's
// page in the laser edition), each box with the pens holds the name and gets
// from GTK at least its best width, as the page is shown.
TEST_F(PagePaint, EveryPenBoxShowsALongPenNameWhole)
{
    ASSERT_FALSE(testProject()->pens.empty());
    penData *first = testProject()->pens[0];
    uint8_t savedName[sizeof first->penName];
    std::memcpy(savedName, first->penName, sizeof savedName);
    const wxString longName = "Newcomer Pen for the long outlines";
    stringToUtf16be(longName, first->penName, PEN_NAME_TEXT_SIZE);

    struct shownPage {
        entityBase *element;
        const char *what;
        size_t boxes; // the pen boxes holding pens its pages show
    };
    std::vector<shownPage> table;
    table.push_back(
        {plugin(primaryPluginLibs, "librectangle.so")->createElement(nullptr, testProject(), false), "rectangle", 1});
#if !QV_EDITION_TOOL
    entitySliceGroup *slices = addOneLayerSliceGroup();
    // Every row of the pen table in use, each box on the first pen.
    slices->params.rowEnables = ROW_FIRST | ROW_LAST | 0x1F;
    table.push_back({slices, "slice group", 2 * entitySliceGroupNotebookPage::PEN_ROWS});
#endif
    for (const wxSize &size : {openSize, wxSize(650, 380)}) {
        // (The window manager may keep the window larger than asked.)
        window->SetSize(size);
        runToolkitEventsUntil([&] { return window->GetSize() == size || window->GetSize().x > size.x; }, 10);
        runToolkitEvents();
        for (const shownPage &row : table) {
            SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(size.x) + "x" + std::to_string(size.y));
            DrawCanvas *canvas = canvasSwitcher()->GetMainCanvas();
            canvas->SelectElement(nullptr, false);
            canvas->SelectElement(row.element, false);
            canvas->UpdateElementPanel();
            runToolkitEvents();
            wxNotebook *book = parameterNotebook();
            size_t checked = 0;
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                book->SetSelection(i);
                runToolkitEvents();
                std::vector<vadoPenComboBox *> boxes;
                collectPenBoxes(book->GetPage(i), boxes);
                for (vadoPenComboBox *box : boxes) {
                    const std::string where =
                        book->GetPageText(i).utf8_string() + " / pen box " +
                        std::to_string(std::find(boxes.begin(), boxes.end(), box) - boxes.begin());
                    ++checked;
                    ASSERT_GT(box->GetCount(), 0u) << where;
                    EXPECT_EQ(box->GetString(0), longName) << where;
                    std::string narrow;
                    EXPECT_TRUE(runToolkitEventsUntil([&] { return (narrow = narrowerThanAsked(box)).empty(); }, 10))
                        << where << ": " << narrow;
                }
            }
            EXPECT_EQ(checked, row.boxes);
            book->SetSelection(0);
            runToolkitEvents();
        }
    }
    canvasSwitcher()->GetMainCanvas()->SelectElement(nullptr, false);
    std::memcpy(first->penName, savedName, sizeof savedName);
}

namespace {

// The image import dialog shown for real instead of modally, worked by the
// test while it is, then cancelled.
class workedImageDialog : public wxExpectModalBase<wxDialog> {
public:
    explicit workedImageDialog(std::function<void(DlgImportIMG *)> work) : work(std::move(work)) {}

protected:
    int OnInvoked(wxDialog *dialog) const override
    {
        auto *image = dynamic_cast<DlgImportIMG *>(dialog);
        EXPECT_NE(image, nullptr) << "not the image import dialog";
        if (image)
            work(image);
        if (dialog->IsShown())
            dialog->Hide();
        return wxID_CANCEL;
    }
    wxString GetDefaultDescription() const override { return "the image import dialog worked for real"; }

private:
    std::function<void(DlgImportIMG *)> work;
};

// Where GTK has put the widget on the screen.
wxRect placeOnScreen(wxWindow *control)
{
    struct allocation {
        int x, y, width, height;
    };
    const auto allocated = gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation");
    const auto hasWindow = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_has_window");
    const auto windowOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_window");
    const auto origin = gtkQuery::call<int (*)(void *, int *, int *)>("gdk_window_get_origin");
    void *widget = control->GetHandle();
    if (!allocated || !hasWindow || !windowOf || !origin || !widget || !windowOf(widget))
        return wxRect();
    allocation a{};
    allocated(widget, &a);
    int x = 0, y = 0;
    origin(windowOf(widget), &x, &y);
    return hasWindow(widget) ? wxRect(x, y, a.width, a.height) : wxRect(x + a.x, y + a.y, a.width, a.height);
}

// A press and release of the left button at the point of the screen, once
// GTK has the pointer there.
void clickAtOnScreen(const wxPoint &screen)
{
    pointerTo(screen);
    wxUIActionSimulator simulator;
    simulator.MouseClick();
    runToolkitEvents();
}

} // namespace

// The image import dialog opened in a mode other than dithering, its pen
// box empty and greyed, the first pen named longer than the box's least
// width: the user clicks "Floyd Steinberg Dithered", and the box, filled
// now, gets from GTK at least its best width and lies whole inside the
// dialog as the screen shows it.
TEST_F(PagePaint, TheImageDialogsPenBoxShowsALongPenNameWholeOnceDitheringIsChosen)
{
    ASSERT_FALSE(testProject()->pens.empty());
    penData *first = testProject()->pens[0];
    uint8_t savedName[sizeof first->penName];
    std::memcpy(savedName, first->penName, sizeof savedName);
    const wxString longName = "Newcomer Pen for the long outlines";
    stringToUtf16be(longName, first->penName, PEN_NAME_TEXT_SIZE);
    rasterImportSettings &raster = testWindow()->Document().imageImportSettings();
    const uint32_t savedFlags = raster.flags;
    const wxString path = wxString(QV_SOURCE_DIR) + "/samples/logo.png";
    for (const uint32_t mode : {uint32_t(IMAGE_MODE_VECTORISE), uint32_t(IMAGE_MODE_LIGHT_TABLE)}) {
        SCOPED_TRACE("opened in mode " + std::to_string(mode));
        raster.flags = (raster.flags & ~uint32_t(IMAGE_MODE_MASK)) | mode;
        bool worked = false;
        wxTEST_DIALOG(
            importFile(testWindow(), "logo.png", path, testProject(), raster),
            workedImageDialog([&](DlgImportIMG *dialog) {
                dialog->Show();
                dialog->Raise();
                wxRadioButton *dither = dialog->ditherButton;
                ASSERT_TRUE(runToolkitEventsUntil(
                    [&] { return dialog->IsShownOnScreen() && placeOnScreen(dither).width > 1; }, 30))
                    << "the dialog is not shown";
                runToolkitEvents();
                vadoPenComboBox *box = dialog->penBox;
                ASSERT_FALSE(box->IsEnabled());
                // The click on the choice's label, through the X
                // server.
                const wxRect label = placeOnScreen(dither);
                clickAtOnScreen(wxPoint(label.x + std::min(label.width / 2, 40), label.y + label.height / 2));
                ASSERT_TRUE(runToolkitEventsUntil([&] { return box->IsEnabled(); }, 10))
                    << "the click did not choose dithering";
                ASSERT_GT(box->GetCount(), 0u);
                EXPECT_EQ(box->GetString(0), longName);
                std::string narrow;
                EXPECT_TRUE(runToolkitEventsUntil([&] { return (narrow = narrowerThanAsked(box)).empty(); }, 10))
                    << narrow;
                // Whole inside the dialog, its swatch's left edge
                // too.
                wxRect shown;
                EXPECT_TRUE(runToolkitEventsUntil(
                    [&] {
                        shown = placeOnScreen(box);
                        const wxRect area = placeOnScreen(dialog);
                        return area.Contains(shown);
                    },
                    10))
                    << "the box at " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
                    << " is not inside the dialog";
                worked = true;
            }));
        EXPECT_TRUE(worked);
    }
    raster.flags = savedFlags;
    std::memcpy(first->penName, savedName, sizeof savedName);
}
