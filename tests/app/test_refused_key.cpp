// A character the number field refuses, typed as a user types it through the
// X server, over a selection or at the caret: the field keeps its text and
// its selection, and leaving it afterwards takes nothing, so the element, the
// project (not marked changed) and what Save writes stay as they were. The
// fields are found as a user finds them: every page of the parameter notebook
// for each kind of element and group selected, and every dialog the menu bar
// and the tool bar open. The keys that edit work as they did, a field the
// user empties still reads as 0 within its range, and letters pasted are
// taken as pasted. Each edition.
#include "commandWalk.h"
#include "guiEnvironment.h"
#include "wheelInput.h"
#include "windowTestSupport.h"

#include "canvas/gtkNotebookSupport.h"

#include "canvas/DrawCanvas.h"
#include "model/entityGroup.h"
#include "model/entityMoveGroup.h"
#include "model/entityPrimary.h"
#include "model/entitySplitGroup.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/tovaFloatCtrl.h"
#if !QV_EDITION_TOOL
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#endif

#include "appTestSupport.h"

#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// X keysyms of the keys that are no characters.
constexpr unsigned long KEY_BACKSPACE = 0xff08, KEY_TAB = 0xff09, KEY_RETURN = 0xff0d, KEY_HOME = 0xff50,
                        KEY_LEFT = 0xff51, KEY_RIGHT = 0xff53, KEY_END = 0xff57, KEY_INSERT = 0xff63,
                        KEY_SHIFT = 0xffe1, KEY_CONTROL = 0xffe3, KEY_DELETE = 0xffff;

// A key pressed and released through the X server (the fake input of the
// toolkit's UI simulator), Shift held for a character on the key's second
// level, Control and Shift held on request. GTK has handled it when this
// returns: the events were sent on GDK's own connection and a round trip
// answered after them, so they wait there, and they are run. False when
// the key is not on the keyboard or XTest cannot be reached.
bool pressKey(unsigned long keysym, bool control = false, bool shift = false)
{
    const auto fake = gtkQuery::call<int (*)(void *, unsigned, int, unsigned long)>("XTestFakeKeyEvent");
    const auto toCode = gtkQuery::call<unsigned char (*)(void *, unsigned long)>("XKeysymToKeycode");
    const auto symAt = gtkQuery::call<unsigned long (*)(void *, unsigned char, int, int)>("XkbKeycodeToKeysym");
    const auto sync = gtkQuery::call<int (*)(void *, int)>("XSync");
    void *display = xDisplay();
    if (!fake || !toCode || !symAt || !sync || !display)
        return false;
    const unsigned char code = toCode(display, keysym);
    if (code == 0)
        return false;
    shift = shift || (symAt(display, code, 0, 0) != keysym && symAt(display, code, 0, 1) == keysym);
    std::vector<unsigned> held;
    if (control)
        held.push_back(toCode(display, KEY_CONTROL));
    if (shift)
        held.push_back(toCode(display, KEY_SHIFT));
    for (unsigned modifier : held)
        fake(display, modifier, 1, 0);
    fake(display, code, 1, 0);
    fake(display, code, 0, 0);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        fake(display, *m, 0, 0);
    sync(display, 0);
    runToolkitEvents();
    return true;
}

// A printable ASCII character typed (its keysym is its code).
bool typeCharacter(char c)
{
    return pressKey(static_cast<unsigned char>(c));
}

// What the field shows: its text, the selection and the caret, as GTK has
// them.
struct entryState {
    std::string text;
    long from = 0, to = 0, caret = 0;
    bool operator==(const entryState &o) const
    {
        return text == o.text && from == o.from && to == o.to && caret == o.caret;
    }
};

std::ostream &operator<<(std::ostream &out, const entryState &s)
{
    return out << "\"" << s.text << "\" selected " << s.from << ".." << s.to << ", caret at " << s.caret;
}

entryState stateOf(wxTextCtrl *field)
{
    entryState state;
    state.text = field->wxTextCtrl::GetValue().utf8_string();
    field->GetSelection(&state.from, &state.to);
    state.caret = field->GetInsertionPoint();
    return state;
}

// The characters a number is made of: all that the field takes.
bool numberCharacter(char c)
{
    return (c >= '0' && c <= '9') || std::strchr(".,eE+-", c) != nullptr;
}

// Letters and signs no number has, typed in the cases below.
constexpr const char *overAll = "aQx #", *overPart = "zb", *atEnd = "kw", *atStart = "m";

// The number fields below the window, at any depth, shown or not (not
// those of other top-level windows).
void numberFieldsBelow(wxWindow *window, std::vector<tovaFloatCtrl *> &out)
{
    for (wxWindow *child : window->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto *field = dynamic_cast<tovaFloatCtrl *>(child))
            out.push_back(field);
        numberFieldsBelow(child, out);
    }
}

// The number fields a user can type into now: shown, enabled, editable.
std::vector<tovaFloatCtrl *> typeableFields(wxWindow *window)
{
    std::vector<wxWindow *> found;
    collectControls(
        window, [](wxWindow *w) { return dynamic_cast<tovaFloatCtrl *>(w) != nullptr; }, found);
    std::vector<tovaFloatCtrl *> fields;
    for (wxWindow *w : found)
        if (auto *field = static_cast<tovaFloatCtrl *>(w); field->IsEditable() && commandWalk::mappedNow(field))
            fields.push_back(field);
    return fields;
}

std::map<tovaFloatCtrl *, std::string> textsOf(const std::vector<tovaFloatCtrl *> &fields)
{
    std::map<tovaFloatCtrl *, std::string> texts;
    for (tovaFloatCtrl *field : fields)
        texts[field] = field->wxTextCtrl::GetValue().utf8_string();
    return texts;
}

std::string changedTexts(const std::map<tovaFloatCtrl *, std::string> &texts)
{
    std::string changed;
    for (const auto &[field, text] : texts)
        if (field->wxTextCtrl::GetValue().utf8_string() != text)
            changed += " \"" + field->GetName().utf8_string() + "\" " + text + " -> " +
                       field->wxTextCtrl::GetValue().utf8_string() + ";";
    return changed;
}

// The bytes of a saved project, but the times of the zip archives in it (a
// scanner bitmap's picture), which tell when it was saved.
std::string fileBytes(const wxString &path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A local header has its time and date 10 bytes in, a central
    // directory entry 12 bytes in.
    for (const auto &[signature, at] :
         {std::pair{std::string("PK\x03\x04", 4), size_t(10)}, std::pair{std::string("PK\x01\x02", 4), size_t(12)}})
        for (size_t found = bytes.find(signature); found != std::string::npos && found + at + 4 <= bytes.size();
             found = bytes.find(signature, found + 1))
            bytes.replace(found + at, 4, 4, '\0');
    return bytes;
}

// Every refused character of the text typed; each leaves the field as it
// was. Stops at the first that does not.
void typeRefused(wxTextCtrl *field, const char *letters, const std::string &where)
{
    for (const char *c = letters; *c; ++c) {
        const entryState before = stateOf(field);
        ASSERT_TRUE(typeCharacter(*c)) << where;
        ASSERT_EQ(stateOf(field), before) << where << ": '" << *c << "' typed";
    }
}

// The field clicked into at the point, as a user does; then letters and
// signs typed over all its text selected by the keys, over a part of it, at
// its end and at its start, and the field left by Tab. The field keeps its
// text and its selection after each, shows what it showed once it is left,
// and never counts as typed into.
void workField(tovaFloatCtrl *field, const wxPoint &click, const std::string &where)
{
    commandWalk::clickScreenAt(click);
    ASSERT_TRUE(
        runToolkitEventsUntil([&] { return wxWindow::FindFocus() == field && commandWalk::keysReach(field); }, 10))
        << where << ": the click did not give it the focus";
    const std::string shown = field->wxTextCtrl::GetValue().utf8_string();
    const long length = field->GetLastPosition();
    ASSERT_GE(length, 1) << where << ": the field is empty";
    ASSERT_TRUE(pressKey(KEY_HOME));
    ASSERT_TRUE(pressKey(KEY_END, false, true));
    ASSERT_EQ(stateOf(field), (entryState{shown, 0, length, length})) << where << ": Shift+End did not select it";
    typeRefused(field, overAll, where + ", over all of it");
    if (::testing::Test::HasFatalFailure())
        return;
    if (length >= 3) {
        ASSERT_TRUE(pressKey(KEY_HOME));
        ASSERT_TRUE(pressKey(KEY_RIGHT));
        ASSERT_TRUE(pressKey(KEY_RIGHT, false, true));
        ASSERT_TRUE(pressKey(KEY_RIGHT, false, true));
        ASSERT_EQ(stateOf(field), (entryState{shown, 1, 3, 3})) << where;
        typeRefused(field, overPart, where + ", over a part");
        if (::testing::Test::HasFatalFailure())
            return;
    }
    ASSERT_TRUE(pressKey(KEY_END));
    ASSERT_EQ(stateOf(field), (entryState{shown, length, length, length})) << where;
    typeRefused(field, atEnd, where + ", at the end");
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(pressKey(KEY_HOME));
    typeRefused(field, atStart, where + ", at the start");
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_FALSE(field->IsModified()) << where << ": counts as typed into";
    ASSERT_TRUE(pressKey(KEY_TAB));
    ASSERT_TRUE(runToolkitEventsUntil([&] { return !commandWalk::focusWithin(field); }, 10))
        << where << ": Tab did not leave it";
    EXPECT_EQ(field->wxTextCtrl::GetValue().utf8_string(), shown) << where << ": leaving it changed it";
}

class RefusedKey : public mainWindowTest {
protected:
    void SetUp() override
    {
        mainWindowTest::SetUp();
        ASSERT_NE(xDisplay(), nullptr);
        ASSERT_NE(plugin("librectangle.so"), nullptr);
        ASSERT_NE(plugin("libellipse.so"), nullptr);
        window->Document().setFile(wxString::FromUTF8(dir.path.string()), file());
    }
    void TearDown() override
    {
        if (testWindow()) {
            commandWalk::releaseCheckTools();
            if (windowPenDialog())
                testWindow()->ClosePenSettingsDialog();
            flushPendingDeletes();
        }
        mainWindowTest::TearDown();
    }

    wxString file() const
    {
#if QV_EDITION_TOOL
        return "refused.dare";
#else
        return "refused.zizer";
#endif
    }
    wxString path() const
    {
        return dir.wx(file().utf8_string());
    }

    // Shows the element's pages, as the program does.
    void showElement(entityBase *element)
    {
        canvas()->SelectElement(nullptr, false);
        canvas()->SelectElement(element, false);
        canvas()->UpdateElementPanel();
        runToolkitEvents();
    }

    // Save as the user gives it; what it wrote.
    std::string savedBytes()
    {
        runMenu(wxID_SAVE);
        EXPECT_TRUE(testProject()->projectSaved) << "Save did not save";
        return fileBytes(path());
    }

    void sizeTo(const wxSize &size)
    {
        window->SetSize(size);
        runToolkitEventsUntil([&] { return window->GetSize() == size || window->GetSize().x > size.x; }, 10);
        runToolkitEvents();
    }

    // A group of one ellipse made by the menu command, in the mode given
    // (none: as it is made).
    entityBase *groupOfEllipse(int command, uint32_t mode = 0)
    {
        canvas()->SelectElement(nullptr, false);
        entityBase *ellipse = plugin("libellipse.so")->createElement(nullptr, testProject(), false);
        canvas()->SelectElement(ellipse, false);
        runMenu(command);
        entityBase *group = windowSelection().getChild(true);
        if (mode) {
            if (auto *split = dynamic_cast<entitySplitGroup *>(group))
                split->params.mode = mode;
            if (auto *move = dynamic_cast<entityMoveGroup *>(group))
                move->params.mode = mode;
            static_cast<entityGroup *>(group)->recalculate(true);
        }
        return group;
    }

    // An element of every kind whose pages have number fields: a plug-in
    // element, a group, split and move groups along both axes and around,
    // and in the laser edition a slice group of a mesh and a scanner
    // bitmap; each with what it is called. The project saved.
    std::vector<std::pair<entityBase *, std::string>> elementsOfEveryKind()
    {
        std::vector<std::pair<entityBase *, std::string>> elements;
        elements.emplace_back(plugin("librectangle.so")->createElement(nullptr, testProject(), false), "rectangle");
        elements.emplace_back(groupOfEllipse(ID_MENU_GROUP), "group");
        elements.emplace_back(groupOfEllipse(ID_MENU_GROUP_TO_SPLIT, SPLIT_MODE_GRID), "split group along X and Y");
        elements.emplace_back(groupOfEllipse(ID_MENU_GROUP_TO_SPLIT, SPLIT_MODE_RADIAL), "split group around");
        elements.emplace_back(groupOfEllipse(ID_MENU_GROUP_TO_MOVE, MOVE_MODE_GRID), "move group along X and Y");
        elements.emplace_back(groupOfEllipse(ID_MENU_GROUP_TO_MOVE, MOVE_MODE_RADIAL), "move group around");
#if !QV_EDITION_TOOL
        elements.emplace_back(commandWalk::meshSliceGroup(), "slice group");
        elements.emplace_back(addScannerBitmap(), "scanner bitmap");
#endif
        canvas()->SelectElement(nullptr, false);
        canvas()->UpdateElementPanel();
        testProject()->projectEmpty = false;
        windowTree()->Refresh();
        runToolkitEvents();
        return elements;
    }

    // Every number field of the element's pages worked (workField), page
    // by page; the pages then show what they showed, the project is not
    // marked changed and Save writes what it wrote before. Returns the
    // titles of the pages with fields.
    std::set<std::string> workPagesOf(entityBase *element, const std::string &what)
    {
        std::set<std::string> titles;
        showElement(element);
        wxNotebook *book = parameterNotebook();
        std::vector<tovaFloatCtrl *> all;
        numberFieldsBelow(book, all);
        const auto texts = textsOf(all);
        const std::string before = savedBytes();
        int worked = 0;
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            book->SetSelection(i);
            runToolkitEvents();
            const std::string title = book->GetPageText(i).utf8_string();
            for (tovaFloatCtrl *field : typeableFields(book->GetPage(i))) {
                const std::string where = what + " / " + title + " / field \"" + field->GetName().utf8_string() +
                                          "\" showing " + field->wxTextCtrl::GetValue().utf8_string();
                wxPoint middle;
                if (!fieldInView(field, middle)) {
                    ADD_FAILURE() << where << ": not brought into view";
                    continue;
                }
                workField(field, middle, where);
                if (HasFatalFailure())
                    return titles;
                EXPECT_TRUE(testProject()->projectSaved) << where << ": the project is marked changed";
                titles.insert(title);
                ++worked;
            }
        }
        EXPECT_GT(worked, 0) << what << ": no number field on its pages";
        // The focus off the pages; the element's pages filled again from it.
        windowTree()->SetFocus();
        runToolkitEvents();
        canvas()->SelectElement(nullptr, false);
        canvas()->UpdateElementPanel();
        runToolkitEvents();
        showElement(element);
        EXPECT_EQ(changedTexts(texts), "") << what << ": the element changed";
        EXPECT_TRUE(testProject()->projectSaved) << what << ": the project is marked changed";
        EXPECT_TRUE(savedBytes() == before) << what << ": Save wrote other bytes";
        return titles;
    }

    scratchDir dir{"refusedKey"};
};

// A window size: the one the window opens with (none given), or smaller.
struct windowSize {
    const char *id;
    wxSize size;
};

void PrintTo(const windowSize &s, std::ostream *out)
{
    *out << s.id;
}

class RefusedKeyOnPages : public RefusedKey, public ::testing::WithParamInterface<windowSize> {};

} // namespace

// Every number field of every page of the element's pages, for an element
// of every kind selected: letters and signs over a selection and at the
// caret change nothing, neither the field nor, once it is left, the element
// or the project.
TEST_P(RefusedKeyOnPages, ARefusedKeyChangesNoFieldOfAnyPage)
{
    const auto elements = elementsOfEveryKind();
    if (GetParam().size != wxDefaultSize)
        sizeTo(GetParam().size);
    std::string covered;
    for (const auto &[element, what] : elements) {
        SCOPED_TRACE(what);
        for (const std::string &title : workPagesOf(element, what))
            covered += (covered.empty() ? "" : "; ") + what + " / " + title;
        if (HasFatalFailure())
            return;
    }
    RecordProperty("pagesWorked", covered);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedKeyOnPages,
                         ::testing::Values(windowSize{"AsItOpens", wxDefaultSize},
                                           windowSize{"Small", wxSize(650, 380)}),
                         [](const ::testing::TestParamInfo<windowSize> &info) { return std::string(info.param.id); });

namespace {

class RefusedKeyInDialogs : public RefusedKey {
protected:
    void SetUp() override
    {
        RefusedKey::SetUp();
        samples = commandWalk::sampleFiles();
        ASSERT_FALSE(samples.empty());
        ASSERT_TRUE(wxFileName::Mkdir(dir.wx("written")));
    }
    // The situation afresh, whatever the last command did: a line selected
    // (in the laser edition beside a slice group of a mesh), the project
    // saved to its file.
    void setUpSituation()
    {
        commandWalk::leaveNothingUnderWay();
        forgetElements();
        entityPrimary *line = commandWalk::addLine();
#if !QV_EDITION_TOOL
        commandWalk::meshSliceGroup();
#endif
        window->Document().setFile(wxString::FromUTF8(dir.path.string()), file());
        testProject()->projectEmpty = false;
        canvas()->SelectElement(line, true);
        canvas()->UpdateElementPanel();
        runToolkitEvents();
        testProject()->projectSaved = true;
    }
    // What a Save would write now, written aside (the project's saved
    // state kept).
    std::string bytesNow()
    {
        const bool saved = testProject()->projectSaved;
        const wxString aside = dir.wx("aside.project");
        EXPECT_TRUE(window->Document().save(aside, false));
        testProject()->projectSaved = saved;
        return fileBytes(aside);
    }
    // The dialog the walk came upon, unless one of its kind and title was
    // worked already: every number field of every page worked; the pens,
    // the project's state and what a Save writes stay.
    void workFound(wxDialog *dialog, const std::string &command)
    {
        const std::string kind = controlName(dialog) + " " + dialog->GetTitle().utf8_string();
        if (!found.insert(kind).second)
            return;
        const std::string what = kind + " (" + command + ")";
        commandWalk::showWhole(dialog);
        const auto pens = commandWalk::penRecords();
        const bool saved = testProject()->projectSaved;
        const std::string bytes = bytesNow();
        const commandWalk::pageTabs pages(dialog);
        int worked = 0;
        for (size_t page = 0; page < pages.count(); ++page) {
            const std::string where = what + pages.name(page);
            EXPECT_TRUE(pages.choose(page)) << where << ": the click on the tab did not choose it";
            for (tovaFloatCtrl *field : typeableFields(dialog)) {
                const std::string at = where + " / field \"" + field->GetName().utf8_string() + "\" showing " +
                                       field->wxTextCtrl::GetValue().utf8_string();
                if (!runToolkitEventsUntil([&] { return commandWalk::laidOut(field->GetHandle()); }, 10)) {
                    ADD_FAILURE() << at << ": not laid out";
                    continue;
                }
                workField(field, commandWalk::centreOf(commandWalk::screenRect(field->GetHandle())), at);
                if (HasFatalFailure())
                    return;
                ++worked;
            }
        }
        if (worked == 0)
            return;
        dialogsWorked.push_back(what);
        EXPECT_TRUE(commandWalk::penRecords() == pens) << what << ": a pen changed";
        EXPECT_EQ(testProject()->projectSaved, saved) << what << ": the project's state changed";
        EXPECT_TRUE(bytesNow() == bytes) << what << ": Save would write other bytes";
    }
    // The point drag tool pressed, the pointer moved onto the line's end
    // through the X server and the right button clicked there: the
    // canvas's context menu. False when the canvas did not find the point.
    bool rightClickOnLineEnd()
    {
        commandWalk::give({ID_TOOL_POINT_DRAG, std::string(), true, true});
        DrawCanvas *view = canvas();
        // (The view counts its pixels up from its parent's bottom edge.)
        const wxPoint end =
            view->ClientToScreen(wxPoint(view->MmToPixelX(10), view->ParentHeight() - view->MmToPixelY(5)));
        pointerTo(end + wxPoint(0, 40));
        pointerTo(end);
        if (!runToolkitEventsUntil([&] { return view->DragElement() != nullptr; }, 10))
            return false;
        wxUIActionSimulator buttons;
        buttons.MouseClick(wxMOUSE_BTN_RIGHT);
        runToolkitEvents();
        return true;
    }

    std::vector<wxString> samples;
    std::set<std::string> found;
    std::vector<std::string> dialogsWorked;
};

} // namespace

// Every command of the menu bar and the tool bar (one asking for a file to
// read given once with each sample file): every dialog it opens with number
// fields, the program's and those of the plug-ins, has every field of every
// page worked as on the pages; no pen changes, the project's state stays and
// a Save would write the same bytes.
TEST_F(RefusedKeyInDialogs, ARefusedKeyChangesNoFieldOfAnyDialog)
{
    const std::vector<commandWalk::windowCommand> commands = commandWalk::windowCommands();
    ASSERT_FALSE(commands.empty());
    std::string command;
    commandWalk::everyDialog *answering = nullptr;
    commandWalk::everyDialog dialogs(
        [&](wxDialog *dialog) {
            workFound(dialog, answering->readAsked
                                  ? command + " with " + wxFileName(answering->fileToRead).GetFullName().utf8_string()
                                  : command);
            return wxID_CANCEL;
        },
        dir.wx("written"));
    answering = &dialogs;
    for (const commandWalk::windowCommand &c : commands) {
        for (const wxString &sample : samples) {
            setUpSituation();
            if (!commandWalk::commandEnabled(c))
                break;
            command = c.name;
            dialogs.fileToRead = sample;
            dialogs.readAsked = false;
            commandWalk::give(c);
            commandWalk::workLeftOpen([&](wxDialog *dialog) { workFound(dialog, command); });
            if (HasFatalFailure())
                return;
            if (!dialogs.readAsked)
                break;
        }
    }
    // The canvas's context menu over a point of the line: each entry it
    // offers chosen in turn.
    std::vector<std::pair<int, std::string>> entries;
    windowTestHost().popupAnswer = [&](wxWindow *, wxMenu &menu) {
        for (const wxMenuItem *item : menu.GetMenuItems())
            if (!item->IsSeparator() && item->IsEnabled())
                entries.emplace_back(item->GetId(), "context menu > " + item->GetItemLabelText().utf8_string());
        return static_cast<int>(wxID_NONE);
    };
    setUpSituation();
    windowTestHost().popupsShown = 0;
    EXPECT_TRUE(rightClickOnLineEnd()) << "the canvas did not find the line's end";
    EXPECT_EQ(windowTestHost().popupsShown, 1) << "no context menu";
    for (const auto &[id, name] : entries) {
        windowTestHost().popupAnswer = [id = id](wxWindow *, wxMenu &) { return id; };
        setUpSituation();
        command = name;
        dialogs.fileToRead.clear();
        ASSERT_TRUE(rightClickOnLineEnd()) << name;
        commandWalk::workLeftOpen([&](wxDialog *dialog) { workFound(dialog, command); });
        if (HasFatalFailure())
            break;
    }
    windowTestHost().popupAnswer = nullptr;
    commandWalk::leaveNothingUnderWay();
    // The pen and project settings at least, and import dialogs.
    EXPECT_GE(dialogsWorked.size(), 3u);
    std::string list;
    for (const std::string &w : dialogsWorked)
        list += (list.empty() ? "" : "; ") + w;
    RecordProperty("dialogsWorked", list);
}

namespace {

// One number field in a frame of its own, as the pages make theirs.
class LoneField : public guiTest {
protected:
    void SetUp() override
    {
        guiTest::SetUp();
        ASSERT_NE(xDisplay(), nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "field", wxDefaultPosition, wxSize(320, 120));
        auto *sizer = new wxBoxSizer(wxVERTICAL);
        field = new tovaFloatCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, -1), wxTE_PROCESS_ENTER, 15.0);
        other = new tovaFloatCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, -1), wxTE_PROCESS_ENTER, 2.0);
        sizer->Add(field, 0, wxALL, 8);
        sizer->Add(other, 0, wxALL, 8);
        frame->SetSizer(sizer);
        frame->Show();
        // Where it was moved to, as the X server has it: a click aimed at
        // the field lands there (a window manager may place a new window
        // after it is shown).
        frame->Move(60, 60);
        frame->Raise();
        ASSERT_TRUE(runToolkitEventsUntil(
            [&] {
                return commandWalk::laidOut(field->GetHandle()) &&
                       commandWalk::standsAt(frame->GetHandle(), wxPoint(60, 60));
            },
            30));
        field->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent &event) {
            ++entered;
            event.Skip();
        });
        commandWalk::clickScreenAt(commandWalk::centreOf(commandWalk::screenRect(field->GetHandle())));
        ASSERT_TRUE(runToolkitEventsUntil([&] { return commandWalk::keysReach(field); }, 10));
    }
    void TearDown() override
    {
        frame->Destroy();
        flushPendingDeletes();
        guiTest::TearDown();
    }
    // All its text selected by the keys.
    void selectAll()
    {
        ASSERT_TRUE(pressKey(KEY_HOME));
        ASSERT_TRUE(pressKey(KEY_END, false, true));
    }
    void showText(const char *text)
    {
        field->ChangeValue(text);
        runToolkitEvents();
    }

    wxFrame *frame = nullptr;
    tovaFloatCtrl *field = nullptr;
    tovaFloatCtrl *other = nullptr;
    int entered = 0;
};

} // namespace

// Every printable character typed over the selected text: one a number is
// made of replaces it, any other leaves the text and the selection as they
// were (the caret too, whichever end it is at).
TEST_F(LoneField, EveryCharacterNoNumberHasLeavesTextAndSelection)
{
    for (char c = ' '; c <= '~'; ++c) {
        SCOPED_TRACE(std::string("'") + c + "'");
        showText("15.0000");
        // Selected from its end back to the second character: the caret
        // at the start of the selection.
        ASSERT_TRUE(pressKey(KEY_END));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(pressKey(KEY_LEFT, false, true));
        const entryState before = stateOf(field);
        ASSERT_EQ(before, (entryState{"15.0000", 1, 7, 1}));
        ASSERT_TRUE(typeCharacter(c));
        if (numberCharacter(c))
            EXPECT_EQ(stateOf(field), (entryState{std::string("1") + c, 2, 2, 2}));
        else
            EXPECT_EQ(stateOf(field), before);
    }
}

// What the input method composes counts as typed: a letter entered by its
// code point (Ctrl+Shift+U, the code, Space) leaves the selection; a digit
// entered so replaces it. In overwrite mode (Insert) a refused letter takes
// no character; a digit takes the one after the caret.
TEST_F(LoneField, ComposedCharactersAndOverwriteAreJudgedAlike)
{
    selectAll();
    const entryState selected = stateOf(field);
    ASSERT_EQ(selected, (entryState{"15.0000", 0, 7, 7}));
    const auto compose = [](const char *code) {
        ASSERT_TRUE(pressKey('u', true, true));
        for (const char *c = code; *c; ++c)
            ASSERT_TRUE(typeCharacter(*c));
        ASSERT_TRUE(pressKey(' '));
    };
    compose("e9"); // e acute
    EXPECT_EQ(stateOf(field), selected);
    compose("37"); // 7
    EXPECT_EQ(stateOf(field), (entryState{"7", 1, 1, 1}));

    showText("15.0000");
    ASSERT_TRUE(pressKey(KEY_INSERT));
    ASSERT_TRUE(pressKey(KEY_HOME));
    ASSERT_TRUE(typeCharacter('z'));
    EXPECT_EQ(stateOf(field), (entryState{"15.0000", 0, 0, 0}));
    ASSERT_TRUE(typeCharacter('3'));
    EXPECT_EQ(stateOf(field), (entryState{"35.0000", 1, 1, 1}));
    ASSERT_TRUE(pressKey(KEY_INSERT));
}

// The keys that edit work as they do in any field: Backspace and Delete,
// the arrows with and without Shift, Ctrl+A; a refused letter between them
// changes nothing; Enter ends the entry; Tab leaves the field. A field the
// user emptied reads as 0 within the range, and shows what it read.
TEST_F(LoneField, TheKeysThatEditStillEdit)
{
    ASSERT_TRUE(pressKey(KEY_END));
    ASSERT_TRUE(pressKey(KEY_BACKSPACE));
    EXPECT_EQ(stateOf(field), (entryState{"15.000", 6, 6, 6}));
    ASSERT_TRUE(pressKey(KEY_HOME));
    ASSERT_TRUE(pressKey(KEY_DELETE));
    EXPECT_EQ(stateOf(field), (entryState{"5.000", 0, 0, 0}));
    ASSERT_TRUE(pressKey(KEY_RIGHT));
    ASSERT_TRUE(pressKey(KEY_RIGHT, false, true));
    EXPECT_EQ(stateOf(field), (entryState{"5.000", 1, 2, 2}));
    ASSERT_TRUE(typeCharacter('q'));
    EXPECT_EQ(stateOf(field), (entryState{"5.000", 1, 2, 2}));
    ASSERT_TRUE(typeCharacter(','));
    EXPECT_EQ(stateOf(field), (entryState{"5,000", 2, 2, 2}));
    ASSERT_TRUE(pressKey('a', true));
    long from = -1, to = -1;
    field->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5);
    ASSERT_TRUE(typeCharacter('y'));
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "5,000");
    ASSERT_TRUE(pressKey(KEY_RETURN));
    EXPECT_EQ(entered, 1) << "Enter did not end the entry";
    EXPECT_DOUBLE_EQ(field->GetValue(0, 10), 5.0);

    // Emptied by the keys, then read as the pages read it.
    selectAll();
    ASSERT_TRUE(pressKey(KEY_BACKSPACE));
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "");
    ASSERT_TRUE(pressKey(KEY_TAB));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return commandWalk::keysReach(other); }, 10)) << "Tab did not leave";
    EXPECT_DOUBLE_EQ(field->GetValue(1, 10), 1.0);
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "1.0000");
    field->ChangeValue("");
    EXPECT_DOUBLE_EQ(field->GetValue(-10, 10), 0.0);
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "0.0000");
}

// Letters pasted (Ctrl+V) are not typed: the field takes them as pasted, as
// it takes any text, and reads them as the text "abc" reads: 0 within the
// range.
TEST_F(LoneField, LettersPastedAreTakenAsPasted)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject("abc")));
    wxTheClipboard->Close();
    runToolkitEvents();
    selectAll();
    ASSERT_TRUE(pressKey('v', true));
    EXPECT_TRUE(runToolkitEventsUntil([&] { return field->wxTextCtrl::GetValue() == "abc"; }, 10))
        << "the field shows " << field->wxTextCtrl::GetValue().utf8_string();
    EXPECT_DOUBLE_EQ(field->GetValue(1, 10), 1.0);
    EXPECT_EQ(field->wxTextCtrl::GetValue(), "1.0000");
}
