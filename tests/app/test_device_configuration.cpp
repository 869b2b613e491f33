// The IO plug-ins' configuration dialogs under Xvfb: opened with the hardware
// page's "Configure" buttons on the simulated card and motion controller,
// and built from descriptions made in the test.
#include "commandWalk.h"
#include "guiEnvironment.h"
#include "wheelInput.h"

#include "canvas/wholeControls.h"

#include "app/DlgProjectSettings.h"
#include "app/XMLDecoder.h"
#include "devices/devicesTestSupport.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace {

// The variable is here for its initialiser: the call runs before main, so the environment is
// registered before googletest runs a test. Googletest takes ownership of the object, so nothing
// here may delete it.
const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

using configAction = std::function<int(DlgConfigflowExternalIOLib *)>;

// Acts in the configuration dialog while it is "shown".
class expectConfig : public wxExpectModalBase<DlgConfigflowExternalIOLib> {
public:
    // The parameter hides the member of the same name inside the initialiser, so the moved object
    // is the argument. Lambdas passed in capture the test's locals by reference, which works
    // because wxTEST_DIALOG finishes with the dialog before those locals go out of scope.
    explicit expectConfig(configAction action) : action(std::move(action)) {}

protected:
    // This runs in place of the modal loop: the dialog is built but not put on the screen, and the
    // returned id becomes the result of ShowModal. An action that needs real sizes, focus or
    // pointer input therefore has to show the dialog itself with showAndPlace, and has to press OK
    // or Cancel itself, since the returned id alone runs no button handler.
    int OnInvoked(DlgConfigflowExternalIOLib *dialog) const override { return action(dialog); }

private:
    configAction action;
};

// Sends the button event straight to the window, without the X server, and returns after the
// handler has run. With a "Configure" button that means the whole configuration dialog has come
// and gone when click returns. The window must not be null, and its enabled state is not looked
// at, so tests check IsEnabled separately where it matters.
void click(wxWindow *button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// Searches the decoder's elements in order and returns the first with this name. The pointer is
// borrowed from decoder->elements, so it is good only as long as the decoder keeps that element. A
// missing name is recorded as a failure that does not stop the test, and the result is then null,
// which a caller that goes on to use it has to check.
uiElementDefinition *elementNamed(DlgConfigflowExternalIOLib *dialog, const char *name)
{
    for (const auto &element : dialog->decoder->elements)
        if (element->param.name == name)
            return element.get();
    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// Finds the parameter and casts its control to the type the test expects, so a wrong kind of
// control fails the same way as none. The expectation does not stop the test: callers that chain a
// call onto the result rely on the control being there. A parameter that is meant to have no
// control has to be looked up with elementNamed instead.
template <typename T> T *controlOf(DlgConfigflowExternalIOLib *dialog, const char *name)
{
    uiElementDefinition *element = elementNamed(dialog, name);
    T *control = element ? dynamic_cast<T *>(element->control) : nullptr;
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Reads the tab texts from the notebook in page order, so that a comparison with a list checks the
// number of pages, their order and their titles in one go.
std::vector<wxString> pageTitles(DlgConfigflowExternalIOLib *dialog)
{
    std::vector<wxString> titles;
    wxNotebook *book = dialog->decoder->notebook;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        titles.push_back(book->GetPageText(i));
    return titles;
}

// The values the plug-in was given ("key=value"), in order.
std::vector<std::string> configLines(ExternalIOLib *library)
{
    // The marker " config " is eight characters long with its two spaces, so adding 8 to its
    // position leaves just what follows it: "... config fieldSize=1234" becomes "fieldSize=1234".
    // This relies on linesWith returning lines that hold the marker.
    std::vector<std::string> out;
    for (const std::string &line : linesWith(library, " config "))
        out.push_back(line.substr(line.find(" config ") + 8));
    return out;
}

// Compares whole lines, not parts of them: "fieldSize=1234" is not found in a list that holds only
// "fieldSize=12345".
bool has(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The grid of a page's controls: on the panel that the page scrolls.
wxSizer *gridOf(wxWindow *page)
{
    // Page controls are children of the scrolled content panel, so the grid is that panel's sizer
    // and not the page's own. If the page is of another kind the failure is recorded, and the
    // page's own sizer is returned so that the caller can go on; that one may be null.
    auto *scrolled = dynamic_cast<scrolledPage *>(page);
    EXPECT_TRUE(scrolled && scrolled->content()) << "the page does not scroll a panel of controls";
    return scrolled && scrolled->content() ? scrolled->content()->GetSizer() : page->GetSizer();
}

// Where GTK has put the widget, in its top-level window's coordinates;
// empty when it is not placed there.
wxRect placedInWindow(wxWindow *window)
{
    // GTK writes through a pointer to this struct, so it has to have the layout of GtkAllocation:
    // four ints in the order x, y, width, height. The same struct is declared again in
    // settlePages.
    struct allocation {
        int x, y, width, height;
    };
    // The GTK functions are looked up by name and called through the pointer types written here,
    // which the compiler cannot check against GTK. A change of a signature has to match GTK's C
    // declaration exactly.
    const auto toplevel = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_toplevel");
    const auto allocated = gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation");
    const auto translate =
        gtkQuery::call<int (*)(void *, void *, int, int, int *, int *)>("gtk_widget_translate_coordinates");
    void *widget = window->GetHandle();
    // A function that was not found, a window without a widget and a widget without a top level
    // all give the empty rectangle. Callers read that as "not placed", so a failed lookup shows up
    // as controls that are not seen and not as a crash.
    if (!toplevel || !allocated || !translate || !widget || !toplevel(widget))
        return wxRect();
    allocation a{};
    allocated(widget, &a);
    // Only the size is taken from the allocation. The position comes from translating the widget's
    // own corner (0, 0) into the top-level window, so rectangles from different depths of the
    // widget tree can be compared and intersected directly.
    wxRect r(0, 0, a.width, a.height);
    if (!translate(widget, toplevel(widget), 0, 0, &r.x, &r.y))
        return wxRect();
    return r;
}

// Waits until the dialog has its size and each page its room, as GTK gives
// them: the dialog has been measured against a page it shows (and grown
// where that page lacked room), and on each page chosen in turn GTK's
// allocations of the dialog, the page and the page's panel of controls are
// the sizes wxWidgets has for them, and the panel has the width of the page
// or of its controls. Until then a check would read a page that the toolkit
// has yet to lay out at the size it gets.
void settlePages(DlgConfigflowExternalIOLib *config)
{
    // Has the layout of GtkAllocation, as in placedInWindow. Here only its width and height are
    // used.
    struct allocation {
        int x, y, width, height;
    };
    const auto allocated = gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation");
    // A fatal assertion leaves this function only, not the test that called it: the caller goes on
    // with pages that may not be settled, and the test still counts as failed.
    ASSERT_NE(allocated, nullptr);
    const auto sizeOf = [&](wxWindow *window) {
        allocation a{};
        allocated(window->GetHandle(), &a);
        return wxSize(a.width, a.height);
    };
    wxNotebook *book = config->decoder->notebook;
    // A page that is no scrolledPage, or has no panel or sizer yet, counts as settled, because
    // there is nothing to compare and waiting would only run into the time limit. Such a page is
    // reported by gridOf where a test reads it.
    const auto settled = [&](size_t i) {
        auto *page = dynamic_cast<scrolledPage *>(book->GetPage(i));
        if (!page || !page->content() || !page->content()->GetSizer())
            return true;
        wxWindow *content = page->content();
        // The panel is as wide as the larger of two widths. With a page 400 wide and controls that
        // need 320 it has to be 400; with controls that need 500 it has to be 500, and the page
        // scrolls sideways.
        const int wants = content->GetSizer()->GetMinSize().x;
        // The dialog is compared by its client size, since the full size of a top-level window can
        // include the frame that the window manager draws, which is not in GTK's allocation. The
        // notebook, the page and the panel have no such frame and are compared by GetSize.
        return config->decoder->FittedToPages() && sizeOf(config) == config->GetClientSize() &&
               sizeOf(book) == book->GetSize() && sizeOf(page) == page->GetSize() &&
               sizeOf(content) == content->GetSize() &&
               content->GetSize().x == std::max(page->GetClientSize().x, wants);
    };
    // Each page has to be chosen before it is measured, as the notebook lays out the page it
    // shows. A page that does not settle is recorded by its title and the loop goes on to the
    // next.
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        book->SetSelection(i);
        EXPECT_TRUE(runToolkitEventsUntil([&] { return settled(i); })) << book->GetPageText(i).utf8_string();
    }
    // Goes back to the first page and waits for it once more, so that the caller starts on a
    // laid-out page whatever the visits to the others did to the dialog's size. An empty notebook
    // has no page 0 to choose.
    if (book->GetPageCount() > 0) {
        book->SetSelection(0);
        EXPECT_TRUE(runToolkitEventsUntil([&] { return settled(0); }));
    }
}

// What a user sees of the dialog's pages as it opens, without scrolling:
// on each page chosen in turn, every shown control lies whole in the part
// of the page that GTK shows (a control the page would have to be scrolled
// to is not seen), and every control with a text got the room the toolkit
// asks for it. GTK's own placement is measured, not what wxWidgets meant.
std::vector<std::string> notSeenWhole(wxNotebook *book)
{
    // Findings are gathered as text instead of being reported on the spot, because this runs
    // inside the dialog's action; the caller reports them once the dialog has closed. An empty
    // list means that no control was cut or out of view.
    std::vector<std::string> found;
    for (size_t i = 0; i < book->GetPageCount(); ++i) {
        book->SetSelection(i);
        runToolkitEvents();
        wxWindow *page = book->GetPage(i);
        const std::string where = book->GetPageText(i).utf8_string();
        // The page's rectangle is cut down to the notebook's, so a part of the page that reaches
        // beyond the notebook does not count as visible.
        const wxRect view = placedInWindow(page).Intersect(placedInWindow(book));
        // Kept in a std::function so that the lambda can call itself by name and walk the whole
        // tree of children below the page.
        const std::function<void(wxWindow *)> look = [&](wxWindow *window) {
            for (wxWindow *child : window->GetChildren()) {
                // Skips the children of a hidden or top-level window along with the window itself:
                // what lies in a hidden panel is not expected to be seen, and a separate window
                // has its own coordinates.
                if (!child->IsShown() || child->IsTopLevel())
                    continue;
                // Only real controls are judged. Plain panels are passed through by the call at
                // the end of the loop, so their size does not matter here.
                if (dynamic_cast<wxControl *>(child)) {
                    const wxRect at = placedInWindow(child);
                    const std::string name = wholeControls::describe(child);
                    // An unplaced control has an empty rectangle at 0,0, which could seem to lie
                    // inside the view, so emptiness is tested on its own.
                    if (at.IsEmpty() || !view.Contains(at))
                        found.push_back(where + ": " + name + " is not seen whole, placed at " + std::to_string(at.x) +
                                        "," + std::to_string(at.y) + " " + std::to_string(at.width) + "x" +
                                        std::to_string(at.height) + ", the page shows " + std::to_string(view.x) + "," +
                                        std::to_string(view.y) + " " + std::to_string(view.width) + "x" +
                                        std::to_string(view.height));
                    // The best size is what the toolkit asks for the control with its present
                    // text. A label that needs 80x24 and got 60x24 is reported as cut even if its
                    // rectangle lies in view, so one control can be listed twice, once for each
                    // reason.
                    const wxSize needs = child->GetBestSize();
                    if (wholeControls::showsText(child) && (at.width < needs.x || at.height < needs.y))
                        found.push_back(where + ": " + name + " is cut, it needs " + std::to_string(needs.x) + "x" +
                                        std::to_string(needs.y) + " and got " + std::to_string(at.width) + "x" +
                                        std::to_string(at.height));
                }
                look(child);
            }
        };
        look(page);
    }
    // Leaves the notebook on its first page, as the dialog opens, so that later steps of the
    // caller do not depend on the last page visited here.
    book->SetSelection(0);
    runToolkitEvents();
    return found;
}

// Fixture for tests that reach the dialogs through the project settings. It replaces the global
// lists of card and motion plug-ins with lists read from the test folder, points the project at
// the simulated devices and keeps borrowed pointers to both, whose transcripts the tests read to
// learn what each plug-in was asked.
class DeviceConfiguration : public guiTest {
protected:
    // The order counts. The project is put back to its defaults before the main window opens on
    // it, and the plug-in lists are replaced only afterwards, so that the lists in use during the
    // test are the ones made here. The device paths are written after setProjectDefaults, which
    // would otherwise come after them and could undo them.
    void SetUp() override
    {
        guiTest::SetUp();
        forgetDeviceChoices(testProject());
        setProjectDefaults(testProject());
        openMainWindow();
        // The lists are global owning pointers, so the old ones have to be deleted before they are
        // overwritten. Any ExternalIOLib pointer taken from them earlier is invalid from here on.
        delete cardLibs;
        delete motionLibs;
        cardLibs = new ExternalIOLibs(DEVICES_FOLDER, DEVICE_KIND_SCANNER_CARD);
        motionLibs = new ExternalIOLibs(DEVICES_FOLDER, DEVICE_KIND_MOTION_CONTROLLER);
        setPath(testProject()->scannerCardPath, DEVICES_FOLDER "/libsimcard.so");
        setPath(testProject()->motionController1Path, DEVICES_FOLDER "/libsimmotion.so");
        card = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
        motion = libraryIn(motionLibs, DEVICES_FOLDER "/libsimmotion.so");
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use card
        // and motion without checking them.
        ASSERT_TRUE(card && motion);
        // Drops what was written while the plug-ins were loaded and looked up, so each test's
        // transcript starts with its own calls.
        clearTranscript(card);
        clearTranscript(motion);
    }
    // Takes things down in the reverse order of their use: first the driver, then the settings
    // dialog and windows waiting to be deleted, and only then the plug-in lists they may still
    // refer to. The globals are set to null after the delete so that nothing later deletes or uses
    // them again, and the base fixture comes last.
    void TearDown() override
    {
        closeDeviceDriver();
        settings.reset();
        flushPendingDeletes();
        delete cardLibs;
        delete motionLibs;
        cardLibs = nullptr;
        motionLibs = nullptr;
        guiTest::TearDown();
    }
    // The field has a fixed size, so it is cleared whole before the path goes in: a shorter path
    // would otherwise keep the end of a longer one behind it. The same size bounds the conversion
    // to big-endian UTF-16.
    static void setPath(uint8_t *field, const wxString &path)
    {
        std::memset(field, 0, DEVICE_PATH_FIELD_SIZE);
        stringToUtf16be(path, field, DEVICE_PATH_FIELD_SIZE);
    }
    // The fixture owns the dialog; the returned pointer is good until TearDown or the next call,
    // which replaces it. The dialog takes its project and device state when it is built, so a test
    // that changes the project's devices has to do so before calling this.
    DlgProjectSettings *openSettings()
    {
        settings = std::make_unique<DlgProjectSettings>(testWindow(), "Project Settings", testProject(),
                                                        testWindow()->ColourDialog());
        return settings.get();
    }
    std::unique_ptr<DlgProjectSettings> settings;
    // Borrowed from cardLibs, as motion is from motionLibs. Neither is deleted by itself, and both
    // are invalid once TearDown has deleted the lists.
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
};

} // namespace

// Goes round once: values typed into controls of different kinds, OK, then the plug-in's
// transcript and the project's stored block, and at last a second opening that has to show the
// same values.
TEST_F(DeviceConfiguration, OkHandsTheTypedValuesToTheCardAndStoresItsBlock)
{
    DlgProjectSettings *dialog = openSettings();
    ASSERT_TRUE(dialog->cardConfigure->IsEnabled());
    ASSERT_TRUE(dialog->motionConfigure[0]->IsEnabled());
    EXPECT_FALSE(dialog->motionConfigure[1]->IsEnabled()); // none chosen
    // The block starts empty, so its length after OK proves that this dialog filled it.
    EXPECT_EQ(testProject()->cardBlock.length, 0u);

    wxString title;
    std::vector<wxString> titles;
    // The action sets one control of each main kind. The expected lines below show how each
    // reaches the plug-in: "2,5" with a decimal comma becomes 2.5, entry index 2 of the choice
    // becomes 3, an unticked box becomes 0, and the colour (1, 2, 3) becomes 1 + 2 * 256 + 3 *
    // 65536 = 197121, with red in the lowest byte.
    wxTEST_DIALOG(click(dialog->cardConfigure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      title = config->GetTitle();
                      titles = pageTitles(config);
                      EXPECT_GE(config->GetSize().x, 260);
                      controlOf<wxSpinCtrl>(config, "fieldSize")->SetValue(1234);
                      controlOf<wxTextCtrl>(config, "executionTime")->ChangeValue("2,5");
                      controlOf<wxTextCtrl>(config, "scaleFactor")->ChangeValue("1.234567891");
                      controlOf<wxTextCtrl>(config, "deviceName")->ChangeValue("Card 7");
                      controlOf<wxChoice>(config, "laserKind")->SetSelection(2);
                      controlOf<wxCheckBox>(config, "logBlocks")->SetValue(false);
                      controlOf<wxCheckBox>(config, "markHigh")->SetValue(false);
                      controlOf<wxButton>(config, "beamColour")->SetBackgroundColour(wxColour(1, 2, 3));
                      EXPECT_FALSE(controlOf<wxTextCtrl>(config, "comment")->IsEnabled());
                      // The click runs the dialog's OK handler, which does the work. Returning
                      // wxID_OK alone would tell the settings dialog that it was accepted without
                      // the values having been read.
                      click(config->FindWindow(wxID_OK));
                      return wxID_OK;
                  }));
    EXPECT_EQ(title, "Simulated scanner card Definition");
    EXPECT_EQ(titles,
              (std::vector<wxString>{"Basic", "Timing", "Digital inputs", "Correction", "Device", "Description"}));
    // Parameters the test did not touch are expected here too, with their defaults: OK hands over
    // the whole set, including entries without a value, which come as "sectionNote=".
    const auto lines = configLines(card);
    for (const char *expected :
         {"fieldSize=1234", "executionTime=2.5", "scaleFactor=1.234567891", "deviceName=Card 7", "laserKind=3",
          "logBlocks=0", "markHigh=0", "markLow=0", "beamColour=197121", "pilotLowColour=255", "correctionX=1",
          "probeChannel=0", "labelFont_pointsize=10", "labelFont_style=90", "labelFont_weight=92",
          "labelFont_facename=Sans", "sectionNote=", "calibrationFile="})
        EXPECT_TRUE(has(lines, expected)) << expected;
    // The simulated card notes a value it does not accept as "refused". Searching each line for
    // that word covers the parameters that are not in the list above.
    for (const std::string &line : lines)
        EXPECT_EQ(line.find("refused"), std::string::npos) << line;
    EXPECT_FALSE(testProject()->projectSaved);
    ASSERT_GT(testProject()->cardBlock.length, 0u);
    // The configuration dialog works on a plug-in instance of its own. A count of 0 after it
    // closes shows that it was deleted again.
    EXPECT_EQ(liveInstances(card), 0);

    // The stored block comes back: the dialog opens on the values given.
    clearTranscript(card);
    // The transcript was cleared just before, so the lines checked after this belong to the second
    // opening only. The scale factor has nine decimals and has to survive the way into the block,
    // back into the text field and out again unchanged.
    wxTEST_DIALOG(click(dialog->cardConfigure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      EXPECT_EQ(controlOf<wxSpinCtrl>(config, "fieldSize")->GetValue(), 1234);
                      EXPECT_EQ(controlOf<wxTextCtrl>(config, "scaleFactor")->GetValue(), "1.234567891");
                      EXPECT_EQ(controlOf<wxTextCtrl>(config, "deviceName")->GetValue(), "Card 7");
                      EXPECT_FALSE(controlOf<wxCheckBox>(config, "logBlocks")->GetValue());
                      click(config->FindWindow(wxID_OK));
                      return wxID_OK;
                  }));
    EXPECT_TRUE(has(configLines(card), "scaleFactor=1.234567891"));
    EXPECT_TRUE(has(configLines(card), "fieldSize=1234"));
}

// Refusing is all or nothing: one bad entry among good ones must keep the plug-in, the stored
// block and the project's saved flag as they were. The test first stores a block with an untouched
// OK, so that there is something that could be overwritten.
TEST_F(DeviceConfiguration, CancelAndRefusedEntriesChangeNothing)
{
    DlgProjectSettings *dialog = openSettings();
    wxTEST_DIALOG(click(dialog->motionConfigure[0]), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      click(config->FindWindow(wxID_OK));
                      return wxID_OK;
                  }));
    ASSERT_GT(testProject()->motion1Block.length, 0u);
    // A copy of the bytes, not the pointer, since the block's storage could be replaced or written
    // over by the very change the test looks for.
    const std::vector<uint8_t> before(testProject()->motion1Block.data,
                                      testProject()->motion1Block.data + testProject()->motion1Block.length);
    // The first OK changed the project and filled the transcript. Both are reset here, so whatever
    // the checks after the loop find was caused by a refused entry.
    testProject()->projectSaved = true;
    clearTranscript(motion);

    struct refusal {
        const char *key;
        const char *entry;
        const char *message;
    };
    // The entries lie just outside what is allowed: text behind a number, half a unit above the
    // limit of 60000, an empty name, and a name of 32 characters. The messages are compared word
    // for word, with the parameter's label and the six decimals of the range.
    const refusal refusals[] = {
        {"moveTime", "12abc", "Illegal data entered for \"Time per move\":\nPlease enter a number!"},
        {"moveTime", "60000.5",
         "Illegal data entered for \"Time per move\":\nNumber has to be within range "
         "0.000000 .. 60000.000000!"},
        {"deviceName", "", "Illegal data entered for \"Device name\":\nText is too short!"},
        {"deviceName", "12345678901234567890123456789012",
         "Illegal data entered for \"Device name\":\nText is too "
         "long!"},
    };
    // The record is new in each round, so a count of 1 belongs to that entry alone. The dialog's
    // action is the first expectation and the message box the second, because the box comes up
    // while the action is still running, from its click on OK.
    for (const refusal &r : refusals) {
        messageRecord box;
        bool stayed = false;
        wxTEST_DIALOG(click(dialog->motionConfigure[0]), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                          // A valid change is made along with the bad one. The empty transcript
                          // after the loop then shows that 777 was not handed over on its own.
                          controlOf<wxSpinCtrl>(config, "maxSpeedA")->SetValue(777);
                          controlOf<wxTextCtrl>(config, r.key)->ChangeValue(r.entry);
                          click(config->FindWindow(wxID_OK));
                          // Has to be read between the two clicks: after the refused OK the dialog
                          // must not count as accepted, and the click on Cancel then ends it.
                          stayed = !config->ok;
                          click(config->FindWindow(wxID_CANCEL));
                          return wxID_CANCEL;
                      }),
                      recordedMessageBox(wxID_OK, &box));
        EXPECT_TRUE(stayed) << r.entry;
        EXPECT_EQ(box.shown, 1) << r.entry;
        EXPECT_EQ(box.message.utf8_string(), std::string(r.message));
        EXPECT_EQ(box.caption, "Error");
    }
    // These checks come after the loop and cover all four entries together: no value reached the
    // controller, the project still counts as saved and the block has the same bytes.
    EXPECT_TRUE(configLines(motion).empty());
    EXPECT_TRUE(testProject()->projectSaved);
    EXPECT_EQ(std::vector<uint8_t>(testProject()->motion1Block.data,
                                   testProject()->motion1Block.data + testProject()->motion1Block.length),
              before);
}

// Covers "Read Value" in both directions: the entries of the dialog go to the device, and the
// device's answer goes into the value column, with the driver closed beforehand because it holds
// the same card.
TEST_F(DeviceConfiguration, ReadValueShowsWhatTheDeviceReadsAndClosesTheDriverFirst)
{
    // The settings dialog sets the devices up (closing any driver); then
    // the driver holds the card open again.
    DlgProjectSettings *dialog = openSettings();
    // The driver is a global owning pointer. The click on the card's button closes it and sets it
    // to null, which is checked below; if the test ends earlier, closeDeviceDriver in TearDown
    // takes care of it. It has to be made after openSettings, which would close it again.
    deviceDriver = new dataProcessing(testProject(), testWindow());
    ASSERT_TRUE(deviceDriver->open(nullptr));
    ASSERT_TRUE(deviceDriver->isOpen(DEVICE_CARD));
    clearTranscript(card);
    wxString shown;
    // 1.5 is typed but not confirmed with OK: the reading has to use what the control shows now.
    // By the simulated card's formula 10 * 1.5 - 10 gives 5, shown with four decimals as "5.0000".
    wxTEST_DIALOG(click(dialog->cardConfigure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      uiElementDefinition *x = elementNamed(config, "correctionX");
                      static_cast<wxTextCtrl *>(x->control)->ChangeValue("1.5");
                      click(config->FindWindowById(x->readButtonId));
                      shown = static_cast<wxTextCtrl *>(x->valueControl)->GetValue();
                      // A value column without a control still asks the device.
                      click(config->FindWindowById(elementNamed(config, "probeChannel")->readButtonId));
                      click(config->FindWindow(wxID_CANCEL));
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(shown, "5.0000"); // the simulated card reads 10 p - 10
    EXPECT_EQ(deviceDriver, nullptr);
    const auto lines = transcriptOf(card);
    // The driver's instance was gone before the dialog's was initialised.
    const auto position = [&](const std::string &part) {
        // Gives the index of the first line that holds the part, or -1 if there is none. Comparing
        // two indexes then compares the order of two events in the transcript, which is why the
        // init line is first checked to be there.
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(position(" init"), 0);
    EXPECT_LT(position(" delete"), position(" init"));
    // Two readings, one for each button clicked: correctionX, and probeChannel, whose value has no
    // control to be shown in.
    EXPECT_EQ(linesWith(card, "read pvalue").size(), 2u);
    EXPECT_TRUE(has(configLines(card), "correctionX=1.5"));
    EXPECT_EQ(liveInstances(card), 0);

    // The motion controller's integer column.
    int read = 0;
    // The same way through a spin field in place of a text: sample 3 has to come back from the
    // controller as 3000. The dialog is cancelled, so the reading does not depend on OK.
    wxTEST_DIALOG(click(dialog->motionConfigure[0]), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      uiElementDefinition *sample = elementNamed(config, "sampleIndex");
                      static_cast<wxSpinCtrl *>(sample->control)->SetValue(3);
                      click(config->FindWindowById(sample->readButtonId));
                      read = static_cast<wxSpinCtrl *>(sample->valueControl)->GetValue();
                      click(config->FindWindow(wxID_CANCEL));
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(read, 3000);
}

// Builds the decoder and dialog by hand, without the settings dialog, since the refusing plug-in
// is not one the project has chosen. The test therefore has to do the cleaning up that the program
// does otherwise.
TEST_F(DeviceConfiguration, ReadValueReportsARefusingDeviceAndStillEndsIt)
{
    ExternalIOLib *refusing = libraryIn(cardLibs, DEVICES_FOLDER "/librefuse.so");
    ASSERT_NE(refusing, nullptr);
    clearTranscript(refusing);
    // The decoder is given an instance made just for it. The test owns both and gives them back at
    // the end: first the instance, whose pointer is read from the decoder, then the decoder
    // itself.
    XMLDecoder *decoder = new XMLDecoder(testWindow(), refusing, refusing->tova_create_instance2(IO_INSTANCE_CONFIG),
                                         testProject(), testWindow()->ColourDialog());
    decoder->Parse(refusing->tova_get_config_data(decoder->instance));
    messageRecord box;
    {
        // The inner block ends the dialog before the instance and the decoder it works on are
        // deleted. Moving the deletes up into the block would leave the dialog with dangling
        // pointers.
        DlgConfigflowExternalIOLib config(decoder, testWindow(), "Refusing");
        wxTEST_DIALOG(click(config.FindWindowById(elementNamed(&config, "correctionY")->readButtonId)),
                      recordedMessageBox(wxID_OK, &box));
    }
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Error");
    // One exit although the reading failed: the session with the device is ended on the error path
    // as well.
    EXPECT_EQ(linesWith(refusing, " exit").size(), 1u);
    refusing->tova_delete_instance(decoder->instance);
    delete decoder;
}

// A device that fails with a message of its own and forgets it when its
// session ends: the box shows the message, asked before the session ended.
TEST_F(DeviceConfiguration, ReadValueShowsTheDevicesOwnMessageThatItForgetsOnExit)
{
    // The hook is looked up in the loaded plug-in itself, so it acts on the same copy of the code
    // that the dialog calls. It is checked before use because a null function pointer would crash
    // inside the action.
    auto refuseInit = simSymbol<void (*)(int, const char *)>(card, "qv_simdev_refuse_init");
    ASSERT_NE(refuseInit, nullptr);
    DlgProjectSettings *dialog = openSettings();
    messageRecord box;
    wxTEST_DIALOG(click(dialog->cardConfigure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      // Set only once the dialog is open, so that the refusal meets the init made
                      // by "Read Value" and not anything done while the dialog was being opened.
                      refuseInit(IO_ERR_PLUGIN_OWN, "Interlock open");
                      click(config->FindWindowById(elementNamed(config, "correctionX")->readButtonId));
                      click(config->FindWindow(wxID_CANCEL));
                      return wxID_CANCEL;
                  }),
                  recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_TRUE(box.style & wxICON_ERROR);
    // The plug-in's name stands in front of its own text. If the message were asked for after the
    // exit call, the simulated card would have forgotten it and this text could not appear.
    EXPECT_EQ(box.message.utf8_string(), "Simulated scanner card:\nInterlock open");
    EXPECT_EQ(linesWith(card, " init refused 17").size(), 1u);
    EXPECT_EQ(linesWith(card, " exit").size(), 1u);
    // After the failed init no value is asked for, yet exit is still called once and the instance
    // is gone after the dialog closes.
    EXPECT_TRUE(linesWith(card, "read pvalue").empty());
    EXPECT_EQ(liveInstances(card), 0);
}

// "Read Value" on a card whose plug-in does not answer: the click comes
// back within the bound and tells which device does not answer, the value
// stays as it was and the dialog goes on; the dialog's instance is deleted
// only once the plug-in answers again.
TEST_F(DeviceConfiguration, ReadValueOfADeviceThatDoesNotAnswerKeepsTheDialogUsable)
{
    judge.watch(heldCallsOf(card));
    // Two hooks of the simulated card: one chooses which calls are held back, the other tells how
    // many are being held at the moment.
    auto hang = simSymbol<void (*)(unsigned)>(card, "qv_simdev_hang_calls");
    auto held = simSymbol<int (*)()>(card, "qv_simdev_held_calls");
    ASSERT_TRUE(hang && held);
    DlgProjectSettings *dialog = openSettings();
    messageRecord box;
    wxString shown;
    bool stillUsable = false;
    wxTEST_DIALOG(click(dialog->cardConfigure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      uiElementDefinition *x = elementNamed(config, "correctionX");
                      // A known text is put into the value column first, so that the check after
                      // the click can tell "left as it was" from "cleared" or "overwritten".
                      static_cast<tovaFloatCtrl *>(x->valueControl)->ChangeValue("7.0000");
                      hang(8); // tova_init
                      click(config->FindWindowById(x->readButtonId));
                      shown = static_cast<wxTextCtrl *>(x->valueControl)->GetValue();
                      // Read while the call is still held in the plug-in, before Cancel: the
                      // dialog and its button have to be enabled then and not merely after the
                      // device has answered.
                      stillUsable = config->IsEnabled() && config->FindWindow(wxID_CANCEL)->IsEnabled();
                      click(config->FindWindow(wxID_CANCEL));
                      return wxID_CANCEL;
                  }),
                  recordedMessageBox(wxID_OK, &box));
    EXPECT_EQ(box.shown, 1);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.message.utf8_string(), "Simulated scanner card:\nThe device does not answer!");
    EXPECT_EQ(shown, "7.0000");
    EXPECT_TRUE(stillUsable);
    // Cancel has closed the dialog, yet one call is still inside the plug-in and its instance
    // still exists. Deleting it now would take the instance away from under that call.
    EXPECT_EQ(held(), 1);
    EXPECT_EQ(liveInstances(card), 1); // the dialog's, not deleted under the call

    // Lets the held call go on. This has to happen before the test ends, as TearDown deletes the
    // list the plug-in belongs to. The deletion follows the answer on its own, so the test first
    // waits until no call is unanswered and then counts the instances.
    hang(0);
    EXPECT_TRUE(eventually([] { return unansweredDeviceCalls() == 0; }));
    EXPECT_EQ(liveInstances(card), 0);
}

// Opens both devices' dialogs in both languages, since a longer German text may need room that the
// English one does not. Each dialog is really shown and settled before it is measured; sizes read
// from an unshown dialog would not be GTK's.
TEST_F(DeviceConfiguration, EveryPageShowsItsControlsWholeAtTheOpeningSizeInEnglishAndGerman)
{
    DlgProjectSettings *dialog = openSettings();
    // The settings dialog is opened once, outside this call, while each configuration dialog is
    // built anew inside it and so takes the language set for that pass.
    inEnglishAndGerman([&](bool german) {
        for (wxButton *configure : {dialog->cardConfigure, dialog->motionConfigure[0]}) {
            SCOPED_TRACE(configure == dialog->cardConfigure ? "card" : "motion controller");
            std::vector<std::string> notWhole;
            // Filled inside the action and checked after it, because the dialog and its windows
            // are gone by the time click returns.
            wxRect shown, screen;
            wxString header;
            wxTEST_DIALOG(
                click(configure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                    showAndPlace(config);
                    // Has to come after showAndPlace and before anything is measured: the dialog
                    // may still grow to fit its pages, and the rectangle read next would be that
                    // of an earlier size.
                    settlePages(config);
                    shown = config->GetScreenRect();
                    screen = wxDisplay(config).GetClientArea();
                    notWhole = controlsNotWhole(config);
                    // Whole as the dialog opens, without
                    // scrolling: the screen has room for it.
                    for (const std::string &line : notSeenWhole(config->decoder->notebook))
                        notWhole.push_back(line);
                    // The dual page's bold header, whole.
                    for (size_t i = 0; i < config->decoder->notebook->GetPageCount(); ++i)
                        for (wxWindow *child :
                             gridOf(config->decoder->notebook->GetPage(i))->GetContainingWindow()->GetChildren())
                            if (child->GetLabel().EndsWith(" 0:"))
                                header = child->GetLabel();
                    // The dialog was shown by the test and not by a modal loop, so the test hides
                    // it as well before it cancels.
                    config->Hide();
                    click(config->FindWindow(wxID_CANCEL));
                    return wxID_CANCEL;
                }));
            for (const std::string &line : notWhole)
                ADD_FAILURE() << line;
            // The search above leaves the header empty if no page has a label that ends in " 0:",
            // so this also shows that both devices' dialogs have a dual page, with its header in
            // the right language.
            EXPECT_EQ(header, german ? wxString::FromUTF8("Digitaleingang 0:") : wxString("Digital IN 0:"));
            EXPECT_LE(shown.width, screen.width);
            EXPECT_LE(shown.height, screen.height);
        }
    });
}

// Descriptions made here, built without a plug-in.
class ConfigDialog : public guiTest {
protected:
    // The decoder gets no plug-in and no instance, so the dialogs can be laid out and read but
    // have nobody to hand values to.
    void SetUp() override
    {
        guiTest::SetUp();
        openMainWindow();
        decoder = new XMLDecoder(testWindow(), nullptr, nullptr, testProject(), testWindow()->ColourDialog());
    }
    // The dialog is built on the decoder and goes first. Tests that replace the decoder in between
    // have to keep to the same order.
    void TearDown() override
    {
        dialog.reset();
        delete decoder;
        guiTest::TearDown();
    }
    // Parses the description into the fixture's decoder, then builds the dialog on it. A decoder
    // serves one dialog, so a test that builds again has to reset the dialog and make a new
    // decoder first. The returned pointer belongs to the fixture.
    DlgConfigflowExternalIOLib *build(const std::string &xml)
    {
        decoder->Parse(xml.c_str());
        dialog = std::make_unique<DlgConfigflowExternalIOLib>(decoder, testWindow(), "Test");
        return dialog.get();
    }
    // Owned by the fixture through a plain pointer, which lets a test delete it and put a new one
    // in its place; TearDown deletes the last one.
    XMLDecoder *decoder = nullptr;
    std::unique_ptr<DlgConfigflowExternalIOLib> dialog;
};

// One parameter of each type on a single page, first read as built and then after OK. The
// expectations show how the description is interpreted where it leaves something out or gives a
// value that does not fit the type.
TEST_F(ConfigDialog, EveryTypeGetsItsControl)
{
    DlgConfigflowExternalIOLib *d = build(
        "<tova-config><dialogue><general text=\"ignored\">"
        "<param text=\"i\"><name>i</name><type>integer</type><default>7</default><min>-5</min><max>9.9</max></param>"
        "<param text=\"u\"><name>u</name><type>integer</type><default>-2000000000</default></param>"
        "<param text=\"f\"><name>f</name><type>float</type><default>0.123456789</default></param>"
        "<param text=\"g\"><name>g</name><type>float</type><default>2.5</default><max>10</max></param>"
        "<param text=\"s\"><name>s</name><type>string</type><default>abc</default><max>4</max></param>"
        "<param text=\"o\"><name>o</name><type>option</type><value>A</value><value>B</value></param>"
        "<param text=\"c\"><name>c</name><type>colorbutton</type><default>16711680</default></param>"
        "<param text=\"k\"><name>k</name><type>checkbox</type><default>2</default></param>"
        "<param text=\"e\"><name>e</name><type>enablepanel</type></param>"
        "<param text=\"l\"><name>l</name><type>fileload</type></param>"
        "<param text=\"n\"><name>n</name><type>fontbutton</type><pointsize>20</pointsize></param>"
        "<param text=\"z\"><name>z</name></param>"
        "</general></dialogue></tova-config>");
    // The text given to "general" is not used: the page has its fixed title "Basic".
    EXPECT_EQ(pageTitles(d), std::vector<wxString>{"Basic"});
    EXPECT_NE(wxClassInfo::FindClass("DlgConfigflowExternalIOLib"), nullptr);
    wxSpinCtrl *i = controlOf<wxSpinCtrl>(d, "i");
    EXPECT_EQ(i->GetMin(), -5);
    // The maximum in the description is 9.9. For an integer the fraction is cut off and not
    // rounded, so the limit is 9.
    EXPECT_EQ(i->GetMax(), 9);
    EXPECT_EQ(i->GetValue(), 7);
    wxSpinCtrl *u = controlOf<wxSpinCtrl>(d, "u");
    EXPECT_EQ(u->GetValue(), -2000000000); // no limits: not held at 0
    // Four decimals, or every digit a value has beyond them.
    EXPECT_EQ(controlOf<tovaFloatCtrl>(d, "f")->wxTextCtrl::GetValue(), "0.123456789");
    // 2.5 is filled up to four decimals, while 0.123456789 above keeps its nine digits. The
    // qualified call reads the plain text of the field, whatever tovaFloatCtrl itself offers under
    // that name.
    EXPECT_EQ(controlOf<tovaFloatCtrl>(d, "g")->wxTextCtrl::GetValue(), "2.5000");
    EXPECT_EQ(controlOf<wxTextCtrl>(d, "s")->GetValue(), "abc");
    // Without a default no entry is selected, though both values are in the list. After OK the
    // parameter's number is 0, as checked at the end.
    EXPECT_EQ(controlOf<wxChoice>(d, "o")->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(controlOf<wxChoice>(d, "o")->GetCount(), 2u);
    // 16711680 is 255 * 65536, so with red in the lowest byte it is pure blue.
    EXPECT_EQ(controlOf<wxButton>(d, "c")->GetBackgroundColour(), wxColour(0, 0, 255));
    // The default is 2: a value other than 1 ticks the box as well.
    EXPECT_TRUE(controlOf<wxCheckBox>(d, "k")->GetValue());
    EXPECT_EQ(controlOf<wxCheckBox>(d, "e")->GetLabel(), "e");
    EXPECT_FALSE(controlOf<wxCheckBox>(d, "e")->GetValue());
    uiElementDefinition *load = elementNamed(d, "l");
    ASSERT_NE(load, nullptr);
    EXPECT_NE(load->id, load->control->GetId()); // clicks come from its "..." button
    EXPECT_EQ(controlOf<wxButton>(d, "n")->GetFont().GetPointSize(), 20);
    // A parameter without a type still has its entry in the decoder's list but no control, so code
    // that walks the elements must check the control for null.
    EXPECT_EQ(elementNamed(d, "z")->control, nullptr);
    // OK without a plug-in writes nothing and still ends with ok.
    testProject()->projectSaved = true;
    // Clicking OK copies the controls into the parameters, which is what the lines after it read.
    // The project no longer counts as saved even though there was no plug-in to take the values.
    click(d->FindWindow(wxID_OK));
    EXPECT_TRUE(d->ok);
    EXPECT_FALSE(testProject()->projectSaved);
    // An exact comparison of floating-point numbers works here because the field showed all digits
    // of the default, so reading the text back gives the same double. With the text cut to four
    // decimals it would be 0.1235.
    EXPECT_EQ(elementNamed(d, "f")->param.floatValue, 0.123456789);
    EXPECT_EQ(elementNamed(d, "g")->param.floatValue, 2.5);
    EXPECT_EQ(elementNamed(d, "o")->param.intValue, 0);
    EXPECT_EQ(elementNamed(d, "n")->param.pointSize, 20);
}

// Shows where each page gets its title and how many cells its grid holds. The cell counts depend
// on the description's rows, so a layout change that adds or drops a cell has to change them here
// too.
TEST_F(ConfigDialog, PagesTitlesAndLayouts)
{
    DlgConfigflowExternalIOLib *d =
        build("<tova-config><dialogue>"
              "<stdpanel text=\"Attr\"><name>Named</name><param text=\"a\"><name>a</name><type>integer</type></param>"
              "</stdpanel>"
              "<mystery text=\"Carried\"/>"
              "<parampanel><param text=\"p\"><paramcol name=\"p\" type=\"integer\"/><valuecol type=\"float\"/></param>"
              "</parampanel>"
              "<dualpanel text=\"Dual\"><param text=\"x\"><name>x</name><type>checkbox</type></param>"
              "<param><name>y</name><type>checkbox</type></param><param text=\"odd\"><name>w</name>"
              "<type>checkbox</type></param></dualpanel>"
              "<helppanel text=\"never\"><in5>five</in5><IN8>none</IN8></helppanel>"
              "</dialogue></tova-config>");
    // The first page has both a text and a name, and the name wins. The unknown element "mystery"
    // makes no page, but its text stays behind and names the parameter page, which has none of its
    // own. The help page keeps its fixed title whatever its text says.
    EXPECT_EQ(pageTitles(d), (std::vector<wxString>{"Named", "Carried", "Dual", "Description"}));
    wxNotebook *book = d->decoder->notebook;
    // Parameter page: label, control, value control, unit, "Read Value".
    EXPECT_EQ(static_cast<wxFlexGridSizer *>(gridOf(book->GetPage(1)))->GetItemCount(), 5u);
    // Dual page: four header cells, then label, LOW, HIGH, unit; then the odd one: label and LOW.
    EXPECT_EQ(static_cast<wxFlexGridSizer *>(gridOf(book->GetPage(2)))->GetItemCount(), 4u + 4u + 2u);
    // Help page: header and one row.
    EXPECT_EQ(static_cast<wxFlexGridSizer *>(gridOf(book->GetPage(3)))->GetItemCount(), 4u);
}

// Three faults in three pages, each reported at its own time: the unknown type, the default given
// before its type, and defaults outside their range, which are collected into one box for the
// whole description.
TEST_F(ConfigDialog, DescriptionErrorsAreReportedAndDefaultsOutOfRangeOnce)
{
    messageRecord typeBox, orderBox, clampBox;
    // The expectations are met in the order given, so this also fixes the order of the boxes: the
    // two errors as their pages are read, the out-of-range defaults last.
    wxTEST_DIALOG(build("<tova-config><dialogue>"
                        "<general><param text=\"a\"><type>integer</type></param>"
                        "<param><type>Slider</type></param><param text=\"late\"><type>integer</type></param>"
                        "</general>"
                        "<stdpanel><param><default>1</default><type>integer</type></param></stdpanel>"
                        "<stdpanel><param text=\"big\"><type>integer</type><default>50</default><max>10</max></param>"
                        "<param text=\"pick\"><type>option</type><default>9</default><value>A</value></param>"
                        "</stdpanel>"
                        "</dialogue></tova-config>"),
                  recordedMessageBox(wxID_OK, &typeBox), recordedMessageBox(wxID_OK, &orderBox),
                  recordedMessageBox(wxID_OK, &clampBox));
    EXPECT_EQ(typeBox.message, "\"Slider\"\nPlug-In error: invalid type specified for element,\naborting operation!");
    EXPECT_EQ(orderBox.message,
              "Plug-In error: the default value has to be specified after the type definition,\naborting "
              "operation!");
    EXPECT_EQ(clampBox.shown, 1);
    EXPECT_NE(clampBox.message.Find("\"big\": 50"), wxNOT_FOUND);
    EXPECT_NE(clampBox.message.Find("\"pick\": 9"), wxNOT_FOUND);
    // The bad type ends the first page, so "late" is not made, and the second page yields nothing.
    // "a" from before the error and the whole third page remain.
    ASSERT_EQ(decoder->elements.size(), 3u); // "a", "big", "pick"
    // The default 50 was brought down to the maximum of 10. The choice's 9 is beyond its single
    // value, so its one entry, index 0, is selected.
    EXPECT_EQ(static_cast<wxSpinCtrl *>(decoder->elements[1]->control)->GetValue(), 10);
    EXPECT_EQ(static_cast<wxChoice *>(decoder->elements[2]->control)->GetSelection(), 0);
}

// Memory runs out while one parameter is made (after its label and control
// stand): the user is told once, in the language of the program, that
// parameter leaves nothing behind and its page stops there, as after an
// error in the description; the other pages are built and the parameters
// made work (the sanitizer build checks that nothing leaks).
TEST_F(ConfigDialog, AParameterWithoutMemoryIsReportedAndLeavesNothingBehind)
{
    // Sets the decoder's static hook for the length of the test. The destructor takes it out again
    // even when an assertion leaves the test early; left in place, it would fail parameters named
    // "lost" in later tests too.
    struct noMemoryFor {
        noMemoryFor()
        {
            XMLDecoder::parameterMade = [](const configParam &p) {
                if (p.name == "lost")
                    throw std::bad_alloc();
            };
        }
        ~noMemoryFor() { XMLDecoder::parameterMade = nullptr; }
    } failing;
    inEnglishAndGerman([&](bool german) {
        // The dialog of the pass before was reset at the end of the lambda, so the old decoder is
        // no longer in use when it is deleted.
        delete decoder; // one decoder for each dialog, as the program has it
        decoder = new XMLDecoder(testWindow(), nullptr, nullptr, testProject(), testWindow()->ColourDialog());
        messageRecord box;
        DlgConfigflowExternalIOLib *d = nullptr;
        // Each of the three pages has a parameter called "lost", each at another place: in the
        // middle of a page, at its end, and as the second half of a dual row. The three
        // expectations share one record, so its counter adds up to 3 and its text is that of the
        // last box.
        wxTEST_DIALOG(d = build("<tova-config><dialogue>"
                                "<general><param text='Kept'><name>kept</name><type>integer</type>"
                                "<default>3</default><max>10</max><unit>mm</unit></param>"
                                "<param text='Lost'><name>lost</name><type>option</type><value>A</value>"
                                "<value>B</value><default>20</default></param>"
                                "<param text='After'><name>after</name><type>checkbox</type></param></general>"
                                "<parampanel text='Read'><param text='Speed'><paramcol name='speed' "
                                "type='float' default='1.5'/><valuecol type='integer'/></param>"
                                "<param text='Lost'><paramcol name='lost' type='integer'/></param></parampanel>"
                                "<dualpanel text='Dual'><param text='Low'><name>low</name><type>checkbox</type>"
                                "</param><param><name>lost</name><type>checkbox</type></param></dualpanel>"
                                "</dialogue></tova-config>"),
                      recordedMessageBox(wxID_OK, &box), recordedMessageBox(wxID_OK, &box),
                      recordedMessageBox(wxID_OK, &box));
        // Inside a lambda a fatal assertion leaves the lambda only, so after a failure the next
        // language may still be run.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(box.shown, 3); // once for each of the three failures
        EXPECT_EQ(box.message.utf8_string(),
                  german ? "Interner Fehler: nicht genügend Speicher für die Datenstruktur,\nVorgang abgebrochen!"
                         : "Internal error: not enough memory for data structure,\noperation cancelled!");
        EXPECT_EQ(box.caption, german ? "Fehler" : "Error");
        EXPECT_TRUE(box.style & wxICON_ERROR);
        // Its clamped default is not reported either: the parameter is gone.
        std::vector<std::string> names;
        for (const auto &element : decoder->elements)
            names.push_back(element->param.name.utf8_string());
        // "after" is missing as well, because its page stopped at the lost parameter in front of
        // it. The two other pages were still built.
        EXPECT_EQ(names, (std::vector<std::string>{"kept", "speed", "low"}));
        wxNotebook *book = decoder->notebook;
        ASSERT_EQ(book->GetPageCount(), 3u);
        // Nothing of the lost parameter on its page: the cells and windows of
        // the parameters made, and no more.
        const size_t cells[] = {3u, 5u, 4u + 2u};
        // The cells expected are label, field and unit for "kept"; the five of a parameter row for
        // "speed"; and on the dual page four header cells plus the label and LOW value of "low",
        // whose HIGH value was the lost one.
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            wxSizer *grid = gridOf(book->GetPage(i));
            EXPECT_EQ(grid->GetItemCount(), cells[i]) << i;
            // The sizer's items and the panel's children are counted separately: a control that
            // was made but not taken away again would still be a child of the panel without
            // standing in the grid.
            EXPECT_EQ(grid->GetContainingWindow()->GetChildren().GetCount(), cells[i]) << i;
            for (wxWindow *child : grid->GetContainingWindow()->GetChildren()) {
                EXPECT_NE(grid->GetItem(child), nullptr) << i << " " << wholeControls::describe(child);
                // The lost parameter of the first page was the only one that makes a choice, so a
                // choice found here would be its leftover.
                EXPECT_EQ(dynamic_cast<wxChoice *>(child), nullptr) << i;
                EXPECT_FALSE(child->GetLabel().StartsWith("Lost")) << i;
            }
        }
        // What was made works: the values typed reach the parameters.
        controlOf<wxSpinCtrl>(d, "kept")->SetValue(9);
        // Typing into the remaining controls and pressing OK shows that their links to the
        // parameters were not harmed by taking the lost ones out.
        controlOf<wxTextCtrl>(d, "speed")->ChangeValue("2.25");
        controlOf<wxCheckBox>(d, "low")->SetValue(true);
        click(d->FindWindow(wxID_OK));
        EXPECT_TRUE(d->ok);
        EXPECT_EQ(elementNamed(d, "kept")->param.intValue, 9);
        EXPECT_EQ(elementNamed(d, "speed")->param.floatValue, 2.25);
        // Needed at the end of each pass, as the next one starts by deleting the decoder this
        // dialog is built on.
        dialog.reset();
    });
}

// A page stops at the parameter whose memory ran out, as at an error in the
// description: a "name" behind that parameter is not read, and the page
// shows the title it had (its own "text", or that of the page before); a
// "name" before it still names the page. Standard and dual pages.
TEST_F(ConfigDialog, ANameBehindAParameterWithoutMemoryIsNotRead)
{
    // The same hook as in the test before, again taken out by the destructor, here also when one
    // of the assertions in the loop ends the test.
    struct noMemoryFor {
        noMemoryFor()
        {
            XMLDecoder::parameterMade = [](const configParam &p) {
                if (p.name == "lost")
                    throw std::bad_alloc();
            };
        }
        ~noMemoryFor() { XMLDecoder::parameterMade = nullptr; }
    } failing;
    // Building blocks for the cases: "kept" is made normally, while "lost" runs into the hook.
    // Both are check boxes, so they fit standard and dual pages alike.
    const std::string kept = "<param text='Kept'><name>kept</name><type>checkbox</type></param>";
    const std::string lost = "<param text='Lost'><name>lost</name><type>checkbox</type></param>";
    struct pageCase {
        std::string page;
        const char *title; // on the page's tab
        bool fails;
    };
    // The cases vary where the name stands in relation to the lost parameter. With two names
    // before it the later one counts, so "Middle" replaces "Early"; without any failure a name at
    // the very end still counts, which gives "Late".
    const pageCase cases[] = {
        {"<stdpanel text='Own'>" + lost + "<name>Late</name></stdpanel>", "Own", true},
        {"<stdpanel>" + lost + "<name>Late</name></stdpanel>", "Basic", true},
        {"<stdpanel text='Own'><name>Early</name>" + kept + lost + "<name>Late</name></stdpanel>", "Early", true},
        {"<stdpanel text='Own'><name>Early</name>" + kept + "<name>Middle</name>" + lost + kept +
             "<name>Late</name></stdpanel>",
         "Middle", true},
        {"<stdpanel text='Own'>" + kept + "<name>Late</name></stdpanel>", "Late", false},
        {"<dualpanel text='Own'>" + lost + "<name>Late</name></dualpanel>", "Own", true},
        {"<dualpanel>" + lost + "<name>Late</name></dualpanel>", "Basic", true},
        // The lost parameter as the HIGH value of a row, and as the LOW
        // value of the next one.
        {"<dualpanel text='Own'><name>Early</name>" + kept + lost + "<name>Late</name></dualpanel>", "Early", true},
        {"<dualpanel text='Own'>" + kept + kept + "<name>Middle</name>" + lost + "<name>Late</name></dualpanel>",
         "Middle", true},
        {"<dualpanel text='Own'>" + kept + kept + "<name>Late</name></dualpanel>", "Late", false},
    };
    for (const pageCase &c : cases) {
        SCOPED_TRACE(c.page);
        // Reset first, then the decoder deleted: the dialog of the case before is still built on
        // it.
        dialog.reset();
        delete decoder; // one decoder for each dialog, as the program has it
        decoder = new XMLDecoder(testWindow(), nullptr, nullptr, testProject(), testWindow()->ColourDialog());
        // The page before it has the title "Basic".
        const std::string xml = "<tova-config><dialogue><general/>" + c.page + "</dialogue></tova-config>";
        DlgConfigflowExternalIOLib *d = nullptr;
        messageRecord box;
        // Only the failing cases expect a box. wxTEST_DIALOG reports an expected box that does not
        // come, so the others have to be built without it.
        if (c.fails) {
            wxTEST_DIALOG(d = build(xml), recordedMessageBox(wxID_OK, &box));
        } else {
            d = build(xml);
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(box.shown, c.fails ? 1 : 0);
        const std::vector<wxString> titles = pageTitles(d);
        // Fatal, because both titles are read by index just after it.
        ASSERT_EQ(titles.size(), 2u);
        EXPECT_EQ(titles[0].utf8_string(), "Basic");
        EXPECT_EQ(titles[1].utf8_string(), c.title);
        // Whatever the case, no element of another name may be left. In the cases where "lost"
        // comes first the list is empty and the loop has nothing to check.
        for (const auto &element : decoder->elements)
            EXPECT_EQ(element->param.name, "kept");
    }
}

// Descriptions that give no usable page: an empty text, a root without a dialogue, 50000 nested
// elements that are never closed, and a document type with entities that refer to each other. The
// dialog still has to open with its minimum size and no pages, without a message box being
// expected.
TEST_F(ConfigDialog, HostileOrEmptyDescriptionsGiveOnlyTheButtons)
{
    // The elements are opened and not closed, so the text is not well-formed. At 7 characters for
    // each of them it comes to about 350000 characters, nested deep enough to trouble a parser
    // that recurses for each level.
    std::string deep = "<tova-config><dialogue><general>";
    for (int i = 0; i < 50000; ++i)
        deep += "<param>";
    for (const std::string &xml : {std::string(), std::string("<tova-config/>"), deep,
                                   std::string("<!DOCTYPE t [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                                               "<tova-config><dialogue><general text=\"&b;\"/></dialogue>"
                                               "</tova-config>")}) {
        // The dialog is already gone here: TearDown's order is kept by the reset at the end of the
        // loop, and before the first round none has been built.
        delete decoder;
        decoder = new XMLDecoder(testWindow(), nullptr, nullptr, testProject(), testWindow()->ColourDialog());
        DlgConfigflowExternalIOLib *d = build(xml);
        EXPECT_EQ(d->decoder->notebook->GetPageCount(), 0u);
        EXPECT_GE(d->GetSize().x, 260);
        EXPECT_GE(d->GetSize().y, 200);
        dialog.reset();
    }
}

namespace {

// Records how the file dialog was set up and cancels it. OnInvoked is const, so the findings go
// out through pointers to the caller's variables, which have to live until wxTEST_DIALOG is done.
class expectFileChooser : public wxExpectModalBase<wxFileDialog> {
public:
    expectFileChooser(wxString *wildcard, wxString *message, long *style)
        : wildcard(wildcard), message(message), style(style)
    {}

protected:
    int OnInvoked(wxFileDialog *chooser) const override
    {
        *wildcard = chooser->GetWildcard();
        *message = chooser->GetMessage();
        *style = chooser->GetWindowStyle();
        // Cancelling keeps the test free of real files and at the same time sets up the check that
        // a cancelled chooser leaves the entry alone.
        return wxID_CANCEL;
    }

private:
    wxString *wildcard, *message;
    long *style;
};

} // namespace

// For file parameters the "unit" of the description holds the chooser's filter. The first one has
// none and gets "*.*"; the second passes its own on unchanged. The description here starts at
// "dialogue", without an outer element, and is accepted too.
TEST_F(ConfigDialog, FileChoosersTakeTheFilterOrEverything)
{
    DlgConfigflowExternalIOLib *d =
        build("<dialogue><general><param text=\"l\"><name>l</name><type>fileload</type><default>/x/a.ctb</default>"
              "</param><param text=\"s\"><name>s</name><type>filesave</type><unit>Tables|*.ctb</unit></param>"
              "</general></dialogue>");
    struct row {
        const char *name;
        const char *wildcard;
        const char *message;
        long style;
    };
    const row rows[] = {{"l", "*.*", "Load file", wxFD_OPEN | wxFD_FILE_MUST_EXIST},
                        {"s", "Tables|*.ctb", "Save file", wxFD_SAVE | wxFD_OVERWRITE_PROMPT}};
    for (const row &r : rows) {
        uiElementDefinition *element = elementNamed(d, r.name);
        ASSERT_NE(element, nullptr);
        const wxString before = static_cast<wxTextCtrl *>(element->control)->GetValue();
        wxString wildcard, message;
        long style = 0;
        // The element's id is that of the "..." button and not of the text field, so it is the id
        // to look for when clicking.
        wxTEST_DIALOG(click(d->FindWindowById(element->id)), expectFileChooser(&wildcard, &message, &style));
        EXPECT_EQ(wildcard, r.wildcard);
        EXPECT_EQ(message, r.message);
        // Only the bits the row names are compared, so further style bits that the dialog or
        // toolkit sets do not matter.
        EXPECT_EQ(style & r.style, r.style);
        // Cancelled: the entry keeps its text.
        EXPECT_EQ(static_cast<wxTextCtrl *>(element->control)->GetValue(), before);
    }
}

// The card's dialog made smaller than its pages: each page scrolls to every
// control it holds, and the wheel over a spin field or a choice without the
// focus scrolls the page and leaves the control's value as it was, without
// a command.
TEST_F(DeviceConfiguration, PagesScrollInASmallDialogAndTheWheelChangesNoField)
{
    DlgProjectSettings *dialog = openSettings();
    // Gathered in the action and reported after the dialog has closed, so one page that fails does
    // not keep the others from being checked.
    std::vector<std::string> problems;
    int scrolled = 0;
    wxTEST_DIALOG(click(dialog->cardConfigure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                      showAndPlace(config);
                      // The size is a request to the window manager, so the next line waits for
                      // it, with some pixels to spare. At 230 high the pages can no longer show
                      // all their controls, which the scrolling below depends on.
                      config->SetSize(wxSize(320, 230));
                      runToolkitEventsUntil([&] { return config->GetSize().x <= 330; }, 10);
                      wxNotebook *book = config->decoder->notebook;
                      for (size_t i = 0; i < book->GetPageCount(); ++i) {
                          book->SetSelection(i);
                          runToolkitEvents();
                          auto *page = dynamic_cast<scrolledPage *>(book->GetPage(i));
                          if (!page) {
                              problems.push_back(book->GetPageText(i).utf8_string() + ": does not scroll");
                              continue;
                          }
                          int unitX = 0, unitY = 0;
                          // Scroll counts in these units while window positions are in pixels,
                          // which is why each position is divided by them below.
                          page->GetScrollPixelsPerUnit(&unitX, &unitY);
                          std::vector<wxWindow *> controls;
                          // Collects shown controls at any depth below the page. It descends into
                          // hidden windows as well, but takes only children that are shown
                          // themselves.
                          const std::function<void(wxWindow *)> gather = [&](wxWindow *w) {
                              for (wxWindow *child : w->GetChildren()) {
                                  if (dynamic_cast<wxControl *>(child) && child->IsShown())
                                      controls.push_back(child);
                                  gather(child);
                              }
                          };
                          gather(page);
                          for (wxWindow *control : controls) {
                              wxPoint at;
                              // Adds up the positions from the control to the page, which gives
                              // its place as scrolled at the moment; CalcUnscrolledPosition then
                              // adds what has been scrolled away. A control at y = -80 on a page
                              // scrolled down by 100 pixels really stands at 20.
                              for (wxWindow *w = control; w && w != page; w = w->GetParent())
                                  at += w->GetPosition();
                              at = page->CalcUnscrolledPosition(at);
                              const bool seen = runToolkitEventsUntil(
                                  [&] {
                                      // Repeated on each try, since the page may not yet have its
                                      // full scroll range. The division rounds down, so the
                                      // control's corner ends up at or just inside the view: y =
                                      // 57 with units of 10 scrolls to 50 and leaves it 7 pixels
                                      // below the edge.
                                      page->Scroll(at.x / unitX, at.y / unitY);
                                      const wxRect view = placedInWindow(page);
                                      const wxRect shown = placedInWindow(control);
                                      // A control larger than the view cannot be seen whole, so
                                      // only as much of it as fits is asked for: with a control
                                      // 500 wide and a view of 300, the first 300 pixels. The 1 is
                                      // taken off because the last pixel still belongs to the
                                      // rectangle.
                                      return !shown.IsEmpty() && view.Contains(shown.GetTopLeft()) &&
                                             view.Contains(wxPoint(shown.x + std::min(shown.width, view.width) - 1,
                                                                   shown.y + std::min(shown.height, view.height) - 1));
                                  },
                                  10);
                              if (!seen)
                                  problems.push_back(book->GetPageText(i).utf8_string() + ": " +
                                                     wholeControls::describe(control) + " cannot be scrolled to");
                          }
                          page->Scroll(0, 0);
                          runToolkitEvents();
                          // The first page's spin field and choice: the wheel
                          // over each, the keyboard focus elsewhere.
                          if (i != 0)
                              continue;
                          // The wheel is sent as X button events through the XTest extension, so
                          // that GTK gets it from the server as from a real mouse and decides
                          // itself which widget it goes to.
                          const auto fake =
                              gtkQuery::call<int (*)(void *, unsigned, int, unsigned long)>("XTestFakeButtonEvent");
                          const auto display = gtkQuery::call<void *(*)()>("gdk_display_get_default");
                          const auto xOf = gtkQuery::call<void *(*)(void *)>("gdk_x11_display_get_xdisplay");
                          const auto flush = gtkQuery::call<int (*)(void *)>("XFlush");
                          // Without these functions the wheel cannot be tried, and that is
                          // recorded as a problem, so the test does not pass by leaving the check
                          // out.
                          if (!fake || !display || !xOf || !flush) {
                              problems.push_back("no XTest");
                              continue;
                          }
                          uiElementDefinition *spin = elementNamed(config, "fieldSize");
                          uiElementDefinition *choice = elementNamed(config, "laserKind");
                          if (!spin || !choice)
                              continue;
                          for (wxWindow *control : {spin->control, choice->control}) {
                              const auto valueOf = [control] {
                                  if (auto *field = dynamic_cast<wxSpinCtrl *>(control))
                                      return field->GetValue();
                                  return static_cast<wxChoice *>(control)->GetSelection();
                              };
                              // A choice's entry or a field's step would come
                              // as a command.
                              int commands = 0;
                              // Counts the event and passes it on with Skip, so that watching does
                              // not change what the dialog does. It is a named object because
                              // Unbind finds a functor by its address; a second, equal lambda
                              // would not be removed.
                              const auto count = [&commands](wxCommandEvent &event) {
                                  ++commands;
                                  event.Skip();
                              };
                              control->Bind(wxEVT_CHOICE, count);
                              control->Bind(wxEVT_SPINCTRL, count);
                              // The control in view (from its top where the
                              // page can be scrolled so far).
                              wxPoint at;
                              for (wxWindow *w = control; w && w != page; w = w->GetParent())
                                  at += w->GetPosition();
                              at = page->CalcUnscrolledPosition(at);
                              runToolkitEventsUntil(
                                  [&] {
                                      page->Scroll(0, at.y / unitY);
                                      const wxRect view = placedInWindow(page);
                                      const wxRect shown = placedInWindow(control);
                                      return !shown.IsEmpty() && view.Contains(shown);
                                  },
                                  10);
                              // Moves the keyboard focus off the control, because the rule tested
                              // is about controls without it. A field that had the focus might
                              // take the wheel.
                              book->SetFocus();
                              runToolkitEvents();
                              int x = 0, before = 0;
                              // The vertical view start, in scroll units, is both the starting
                              // point for the check and what decides the wheel's direction.
                              page->GetViewStart(&x, &before);
                              const int value = valueOf();
                              const wxSize size = control->GetSize();
                              wxUIActionSimulator simulator;
                              const wxPoint middle = control->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
                              simulator.MouseMove(middle);
                              // The pointer has to have arrived before the button event is sent,
                              // as X delivers that event to the window under the pointer.
                              runToolkitEventsUntil([&] { return wxGetMousePosition() == middle; }, 10);
                              // Down from the top, up from further down: the
                              // page can go that way.
                              const unsigned button = before > 0 ? 4 : 5;
                              // A press and a release make one notch. The flush sends both to the
                              // server now instead of leaving them in the client's buffer.
                              fake(xOf(display()), button, 1, 0);
                              fake(xOf(display()), button, 0, 0);
                              flush(xOf(display()));
                              int y = before;
                              if (runToolkitEventsUntil(
                                      [&] {
                                          page->GetViewStart(&x, &y);
                                          return y != before;
                                      },
                                      10))
                                  ++scrolled;
                              runToolkitEvents();
                              // Checked after the page has had its time to scroll: the value must
                              // be the same and no command may have come, not even one that set
                              // the same value again.
                              EXPECT_EQ(valueOf(), value) << "the wheel changed " << wholeControls::describe(control);
                              EXPECT_EQ(commands, 0) << "the wheel ran " << wholeControls::describe(control);
                              control->Unbind(wxEVT_CHOICE, count);
                              control->Unbind(wxEVT_SPINCTRL, count);
                          }
                      }
                      config->Hide();
                      click(config->FindWindow(wxID_CANCEL));
                      return wxID_CANCEL;
                  }));
    for (const std::string &problem : problems)
        ADD_FAILURE() << problem;
    // Two, one for the spin field and one for the choice. It also catches a run in which one of
    // them was skipped.
    EXPECT_EQ(scrolled, 2) << "the wheel did not scroll the first page";
}

namespace {

// Where the user points at the control: a choice on its button, a spin
// field in its text. (Not a spin field's middle: in a wide one that is the
// padding between its text and its buttons, which GTK leaves to the panel
// below, so that neither a click nor the wheel there reaches the field.)
wxPoint pointAt(wxWindow *control)
{
    // The base class wxItemContainerImmutable tells a choice from a spin field. A spin field 200
    // wide that starts at x = 100 is pointed at x = 150, a quarter of its width in.
    const wxRect place = commandWalk::screenRect(control->GetHandle());
    if (dynamic_cast<wxItemContainerImmutable *>(control))
        return commandWalk::centreOf(place);
    return wxPoint(place.x + place.width / 4, place.y + place.height / 2);
}

// Clicks the control where the click changes nothing: a spin field in its
// text, a choice on its button (its list closed again by Escape). Empty
// once GTK has given it the keyboard focus, else what went wrong.
std::string clickControl(wxWindow *control)
{
    const bool choice = dynamic_cast<wxItemContainerImmutable *>(control) != nullptr;
    // A real click through the X server, unlike click above, because the focus that GTK gives in
    // answer to it is what the wheel rule depends on.
    commandWalk::clickScreenAt(pointAt(control));
    if (!runToolkitEventsUntil([&] { return commandWalk::focusWithin(control); }, 10))
        return "the click did not give it the keyboard focus";
    // A choice opens its list at the click. The list has to be seen open before Escape is sent and
    // seen closed before going on; an open list would take the next clicks and wheel notches for
    // itself.
    if (choice) {
        if (!runToolkitEventsUntil([&] { return commandWalk::listOpen(control->GetHandle()); }, 10))
            return "the click did not open its list";
        wxUIActionSimulator keys;
        keys.Char(WXK_ESCAPE);
        if (!runToolkitEventsUntil([&] { return !commandWalk::listOpen(control->GetHandle()); }, 10))
            return "Escape did not close its list";
    }
    return std::string();
}

} // namespace

// Each plug-in's dialog as the user meets it: every page chosen by a click
// on its tab, the keyboard focus left where the dialog and GTK put it (on a
// page's first control, say), and three notches of the wheel over every
// spin field and choice of the page: no value changes. Then each control
// clicked in turn takes a notch, and a notch back; OK hands the plug-in
// the values the dialog opened with.
TEST_F(DeviceConfiguration, TheWheelChangesOnlyAControlTheUserClicked)
{
    // The pointer, wheel and clicks go through the X server, so without a display there is nothing
    // to test.
    ASSERT_NE(xDisplay(), nullptr);
    DlgProjectSettings *dialog = openSettings();
    for (wxButton *configure : {dialog->cardConfigure, dialog->motionConfigure[0]}) {
        const std::string device = configure == dialog->cardConfigure ? "card" : "motion controller";
        ExternalIOLib *library = configure == dialog->cardConfigure ? card : motion;
        // The values OK hands over untouched.
        wxTEST_DIALOG(click(configure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                          // The first opening is only for comparison: OK without a change gives
                          // the values that the second opening, after all the wheel turning, has
                          // to hand over again.
                          click(config->FindWindow(wxID_OK));
                          return wxID_OK;
                      }));
        const auto valuesGiven = [library] {
            // Only lines of the form "key=value" are compared; other lines with the marker carry
            // no value.
            std::vector<std::string> lines = configLines(library);
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const std::string &l) { return l.find('=') == std::string::npos; }),
                        lines.end());
            return lines;
        };
        const std::vector<std::string> opened = valuesGiven();
        // Cleared after the copy was taken, so valuesGiven sees only what the second opening hands
        // over.
        clearTranscript(library);
        int notched = 0, worked = 0;
        wxTEST_DIALOG(
            click(configure), expectConfig([&](DlgConfigflowExternalIOLib *config) {
                showAndPlace(config);
                wxNotebook *book = config->decoder->notebook;
                // The value each control had when it was first visited. It is filled once and not
                // updated, so a change made early is still noticed at each later comparison.
                std::map<wxWindow *, std::string> values;
                // A tab clicked as the user clicks it.
                const auto choose = [&](size_t page) {
                    // Returns at once if the page is already chosen, which spares the first page a
                    // click. Otherwise a false result means that the tab could not be reached.
                    if (static_cast<size_t>(book->GetSelection()) == page)
                        return true;
                    const auto tabOf = gtkQuery::call<void *(*)(void *, void *)>("gtk_notebook_get_tab_label");
                    void *tab = tabOf ? tabOf(book->GetHandle(), book->GetPage(page)->GetHandle()) : nullptr;
                    if (!tab || !runToolkitEventsUntil([&] { return commandWalk::laidOut(book->GetHandle()); }, 10))
                        return false;
                    // A tab the strip has no room for is reached by the
                    const wxRect strip = commandWalk::screenRect(book->GetHandle());
                    // The label of the tab chosen now gives the height and the row in which the
                    // strip's arrows lie; the label of the wanted tab may have no place yet.
                    const wxRect first = commandWalk::screenRect(
                        tabOf(book->GetHandle(), book->GetPage(book->GetSelection())->GetHandle()));
                    // strip's arrow at its end (or start), a page a click.
                    for (int arrow = 0; arrow < 8 && !commandWalk::laidOut(tab); ++arrow) {
                        const int was = book->GetSelection();
                        // Later pages are reached by the arrow at the right end, earlier ones by
                        // that at the left. The click lands a third of the label's height inside
                        // the strip's edge: 8 pixels for a label 24 high.
                        const bool on = page > static_cast<size_t>(was);
                        commandWalk::clickScreenAt(
                            wxPoint(on ? strip.GetRight() - first.height / 3 : strip.x + first.height / 3,
                                    first.y + first.height / 2));
                        runToolkitEventsUntil([&] { return book->GetSelection() != was; }, 10);
                        // An arrow click also chooses the next page, so the wanted one may be
                        // reached this way and its tab need not be clicked any more.
                        if (static_cast<size_t>(book->GetSelection()) == page)
                            break;
                    }
                    if (static_cast<size_t>(book->GetSelection()) != page) {
                        if (!runToolkitEventsUntil([&] { return commandWalk::laidOut(tab); }, 10))
                            return false;
                        commandWalk::clickScreenAt(commandWalk::centreOf(commandWalk::screenRect(tab)));
                    }
                    // Chosen is not enough: the page also has to be laid out, or the positions of
                    // its controls read next would be old ones.
                    return runToolkitEventsUntil(
                        [&] {
                            return static_cast<size_t>(book->GetSelection()) == page &&
                                   commandWalk::laidOut(book->GetPage(page)->GetHandle());
                        },
                        10);
                };
                const auto shownControls = [&] {
                    std::vector<wxWindow *> controls;
                    // The collection covers the whole dialog. Controls on pages not chosen are
                    // unmapped, so the filter below leaves those of the page in front.
                    collectControls(config, wheelTurnsIt, controls);
                    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
                    controls.erase(std::remove_if(controls.begin(), controls.end(),
                                                  [&](wxWindow *w) { return !mapped || !mapped(w->GetHandle()); }),
                                   controls.end());
                    return controls;
                };
                // Compares every control noted so far, on other pages too, and lists the
                // differences as " name 5 -> 6;". An empty text means that nothing moved, so it
                // serves as check and as message.
                const auto changed = [&] {
                    std::string found;
                    for (const auto &[control, value] : values)
                        if (wheelValueOf(control) != value)
                            found += " " + controlName(control) + " " + value + " -> " + wheelValueOf(control) + ";";
                    return found;
                };
                // Three notches over every control of every page, each page
                // chosen by a click on its tab and the focus left where the
                // dialog and GTK put it.
                const auto notchEvery = [&](const std::string &when) {
                    for (size_t page = 0; page < book->GetPageCount(); ++page) {
                        const std::string where = device + when + " / " + book->GetPageText(page).utf8_string();
                        EXPECT_TRUE(choose(page)) << where << ": the click on the tab did not choose it";
                        for (wxWindow *control : shownControls()) {
                            // emplace keeps an entry that is already there: in the second round,
                            // after the clicks, the controls are still compared with their values
                            // from the first visit.
                            values.emplace(control, wheelValueOf(control));
                            // Noted for the message only. A control that has the focus without a
                            // click is the case most likely to take the wheel, so a failure should
                            // say so.
                            const bool given = commandWalk::focusWithin(control);
                            const std::string at =
                                where + " / " + controlName(control) + (given ? " (focus given by the program)" : "");
                            EXPECT_TRUE(
                                runToolkitEventsUntil([&] { return commandWalk::laidOut(control->GetHandle()); }, 10))
                                << at << ": not laid out";
                            const std::string was = values.at(control);
                            const auto valueChanged = [&] {
                                const std::string now = wheelValueOf(control);
                                return now == was ? std::string() : was + " -> " + now;
                            };
                            // Counts the controls that passed, so that the minimum checked at the
                            // end cannot be met by failures.
                            if (notchesChangeNothing(pointAt(control), at, valueChanged))
                                ++notched;
                        }
                    }
                };
                notchEvery("");
                // Each control clicked: it takes the wheel. The first click
                // is handled after every notch before it.
                bool first = true;
                for (size_t page = 0; page < book->GetPageCount(); ++page) {
                    const std::string where = device + " / " + book->GetPageText(page).utf8_string();
                    EXPECT_TRUE(choose(page)) << where << ": the click on the tab did not choose it";
                    for (wxWindow *control : shownControls()) {
                        const std::string at = where + " / " + controlName(control);
                        const auto *spin = dynamic_cast<wxSpinCtrl *>(control);
                        const auto *items = dynamic_cast<wxItemContainerImmutable *>(control);
                        // (A field or a choice with one value only.)
                        if ((spin && spin->GetMax() <= spin->GetMin()) || (items && items->GetCount() < 2))
                            continue;
                        // The click's result is kept and judged a little later, because the
                        // comparison for the notches before it has to be made first, whether or
                        // not the click worked.
                        const std::string failed = clickControl(control);
                        if (first) {
                            first = false;
                            EXPECT_EQ(changed(), "") << device << ": the wheel changed controls nobody clicked";
                        }
                        if (!failed.empty()) {
                            ADD_FAILURE() << at << ": " << failed;
                            continue;
                        }
                        // The click itself must not change a value; otherwise the wheel check that
                        // follows would start from a wrong one.
                        EXPECT_EQ(changed(), "") << at << ": the click changed";
                        const std::string before = wheelValueOf(control);
                        // Down moves a field down, a choice on: the way
                        // that leaves the value it has.
                        bool down = true;
                        // Picks a direction in which there is still a value. A field at its
                        // minimum is turned up; a choice with three entries at index 2 has no next
                        // one, as 2 + 1 is not less than 3, and is turned up too.
                        if (spin)
                            down = spin->GetValue() > spin->GetMin();
                        else if (items)
                            down = items->GetSelection() + 1 < static_cast<int>(items->GetCount());
                        pointerTo(pointAt(control));
                        EXPECT_TRUE(turnWheel(down));
                        EXPECT_TRUE(runToolkitEventsUntil([&] { return wheelValueOf(control) != before; }, 10))
                            << at << ": the clicked control did not take the wheel, from " << before
                            << (spin ? " in " + std::to_string(spin->GetMin()) + ".." + std::to_string(spin->GetMax())
                                     : std::string());
                        // The opposite notch restores the value, which the comparison with the
                        // first values and the final OK both need. The wait looks at all noted
                        // controls, so a notch that went to a neighbour as well is found.
                        EXPECT_TRUE(turnWheel(!down));
                        EXPECT_TRUE(runToolkitEventsUntil([&] { return changed().empty(); }, 10))
                            << at << ": the notch back did not return every value:" << changed();
                        ++worked;
                    }
                }
                // Back on pages whose controls were clicked: GTK gives the
                // control clicked last the focus again as its tab is chosen,
                // which is no click either.
                notchEvery(" (again)");
                EXPECT_EQ(changed(), "") << device << ": the wheel changed controls the tab gave the focus";
                // Hidden by hand, as the test itself showed it; OK then reads the controls, which
                // still exist.
                config->Hide();
                click(config->FindWindow(wxID_OK));
                return wxID_OK;
            }));
        // The last word on the whole run: after all notches, clicks and notches back the plug-in
        // gets exactly the lines, in the same order, that an untouched dialog gave it.
        EXPECT_EQ(valuesGiven(), opened) << device << ": OK handed the plug-in other values";
        // Guards against an empty run: if no control had been found, none of the loops above would
        // have failed.
        EXPECT_GE(notched, 2) << device;
        EXPECT_GE(worked, 2) << device;
    }
}
