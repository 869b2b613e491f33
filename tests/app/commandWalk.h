#pragma once

// The dialogs of the main window found as a user finds them: every command of
// the menu bar and the tool bar given, and every modal dialog it opens handed
// to the test while it is shown for real (file dialogs answered with a file,
// message boxes with Yes or OK, the toolkit's choosers cancelled or shown
// for real), in the situation the walk sets up. With what GTK has of a
// widget (where it is, whether it is shown and focused), a click through
// the X server, and a dialog's pages chosen by their tabs.

#include "guiEnvironment.h"
#include "wheelInput.h"

#include "canvas/gtkNotebookSupport.h"

#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/vadoExternalIOLib.h"
#if !QV_EDITION_TOOL
#include "model/entitySliceGroup.h"
#include "model/meshBuilders.h"
#endif

#include <wx/colordlg.h>
#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace commandWalk {

// Every pen record as its bytes.
inline std::vector<std::vector<unsigned char>> penRecords()
{
    std::vector<std::vector<unsigned char>> records;
    for (const penData *pen : testProject()->pens) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(pen);
        records.emplace_back(bytes, bytes + sizeof(penData));
    }
    return records;
}

// The screen position of the origin of the GDK window GTK draws the widget
// in.
inline wxPoint windowOrigin(void *widget)
{
    const auto windowOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_window");
    const auto origin = gtkQuery::call<int (*)(void *, int *, int *)>("gdk_window_get_origin");
    int x = 0, y = 0;
    if (windowOf && origin && widget && windowOf(widget))
        origin(windowOf(widget), &x, &y);
    return wxPoint(x, y);
}

// Where GTK has put the widget on the screen.
inline wxRect screenRect(void *widget)
{
    struct allocation {
        int x, y, width, height;
    };
    const auto allocated = gtkQuery::call<void (*)(void *, allocation *)>("gtk_widget_get_allocation");
    const auto hasWindow = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_has_window");
    if (!allocated || !hasWindow || !widget)
        return wxRect();
    allocation room{};
    allocated(widget, &room);
    const wxPoint origin = windowOrigin(widget);
    if (hasWindow(widget))
        return wxRect(origin.x, origin.y, room.width, room.height);
    return wxRect(origin.x + room.x, origin.y + room.y, room.width, room.height);
}

inline bool mappedNow(wxWindow *window)
{
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    return window && window->GetHandle() && mapped && mapped(window->GetHandle());
}

// Whether GTK has shown the widget and given it its room (until then it
// has an allocation of one pixel).
inline bool laidOut(void *widget)
{
    const auto mapped = gtkQuery::call<gtkQuery::widgetTest>("gtk_widget_get_mapped");
    const wxRect rect = screenRect(widget);
    return widget && mapped && mapped(widget) && rect.width > 1 && rect.height > 1;
}

// Whether the keyboard focus of the widget's window is in the widget, as
// GTK has it (a choice's focus is on its button).
inline bool focusWithin(void *widget)
{
    const auto toplevelOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_toplevel");
    const auto focusOf = gtkQuery::call<void *(*)(void *)>("gtk_window_get_focus");
    const auto isAncestor = gtkQuery::call<int (*)(void *, void *)>("gtk_widget_is_ancestor");
    if (!toplevelOf || !focusOf || !isAncestor || !widget)
        return false;
    void *focus = focusOf(toplevelOf(widget));
    return focus && (focus == widget || isAncestor(focus, widget));
}

inline bool focusWithin(wxWindow *control)
{
    return control && focusWithin(control->GetHandle());
}

// Whether the keys the user types reach the control: its window is the
// one the X server sends them to, and the control has its focus.
inline bool keysReach(wxWindow *control)
{
    const auto toplevelOf = gtkQuery::call<void *(*)(void *)>("gtk_widget_get_toplevel");
    const auto active = gtkQuery::call<int (*)(void *)>("gtk_window_is_active");
    void *widget = control ? control->GetHandle() : nullptr;
    return widget && toplevelOf && active && active(toplevelOf(widget)) && focusWithin(control);
}

// Whether a choice's list is open.
inline bool listOpen(void *choice)
{
    const auto property = gtkQuery::call<void (*)(void *, const char *, ...)>("g_object_get");
    int shown = 0;
    if (property && choice)
        property(choice, "popup-shown", &shown, nullptr);
    return shown != 0;
}

inline wxPoint centreOf(const wxRect &rect)
{
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// A press and release of the left button at the point, once GTK has the
// pointer there.
inline void clickScreenAt(const wxPoint &screen)
{
    pointerTo(screen);
    wxUIActionSimulator simulator;
    simulator.MouseClick();
    runToolkitEvents();
}

// Whether the window stands where it was moved to, as the X server has it:
// its client area at the corner, or inside the frame a window manager
// draws around it.
inline bool standsAt(void *window, const wxPoint &corner)
{
    const wxPoint at = windowOrigin(window);
    return at.x >= corner.x && at.x < corner.x + 64 && at.y >= corner.y && at.y < corner.y + 128;
}

// The dialog shown whole on the screen, in front, where it was moved to.
// The place is the X server's word, not wx's: wx has the new place at
// once, while the window may still stand where it was first shown, and a
// click aimed at a tab there lands beside it once the window moves.
inline void showWhole(wxDialog *dialog)
{
    if (!dialog->IsShown())
        dialog->Show();
    dialog->Move(40, 40);
    dialog->Raise();
    runToolkitEventsUntil([&] { return dialog->IsShownOnScreen() && standsAt(dialog->GetHandle(), wxPoint(40, 40)); },
                          30);
    runToolkitEvents();
}

// The dialog's pages, each chosen by a click on its tab as a user chooses
// it (the first as the dialog opens with it); a dialog without a notebook
// has the one page.
class pageTabs {
public:
    explicit pageTabs(wxDialog *dialog)
    {
        std::vector<wxWindow *> books;
        collectControls(
            dialog, [](wxWindow *w) { return dynamic_cast<wxNotebook *>(w) != nullptr; }, books);
        if (!books.empty())
            book = static_cast<wxNotebook *>(books.front());
    }
    size_t count() const { return book ? book->GetPageCount() : 1; }
    std::string name(size_t page) const { return book ? " / " + book->GetPageText(page).utf8_string() : ""; }
    // Clicks the tab; false when the page did not come.
    bool choose(size_t page) const
    {
        if (!book || static_cast<size_t>(book->GetSelection()) == page)
            return true;
        const auto tabOf = gtkQuery::call<void *(*)(void *, void *)>("gtk_notebook_get_tab_label");
        const auto tabFor = [&](size_t index) {
            return tabOf && index < book->GetPageCount() ? tabOf(book->GetHandle(), book->GetPage(index)->GetHandle())
                                                         : nullptr;
        };
        void *shown = tabFor(static_cast<size_t>(book->GetSelection()));
        void *tab = tabFor(page);
        // Where GTK has laid the tabs out (a dialog just shown may not have
        // been yet).
        if (!tab || !shown || !runToolkitEventsUntil([&] { return laidOut(shown); }, 10))
            return false;
        const auto chosen = [&] {
            return static_cast<size_t>(book->GetSelection()) == page && mappedNow(book->GetPage(page));
        };
        if (laidOut(tab)) {
            clickScreenAt(centreOf(screenRect(tab)));
            return runToolkitEventsUntil(chosen, 10);
        }
        // A tab the strip has no room for (the notebook scrolls its tabs):
        // the tab shown clicked, then the arrow keys, one page a key.
        clickScreenAt(centreOf(screenRect(shown)));
        wxUIActionSimulator keys;
        for (size_t step = 0; step < book->GetPageCount() && !chosen(); ++step) {
            const int from = book->GetSelection();
            keys.Char(static_cast<size_t>(from) < page ? WXK_RIGHT : WXK_LEFT);
            runToolkitEventsUntil([&] { return book->GetSelection() != from; }, 10);
        }
        return runToolkitEventsUntil(chosen, 10);
    }

private:
    wxNotebook *book = nullptr;
};

// A command of the main window as the user gives it: an entry of the menu
// bar or a tool of the tool bar.
struct windowCommand {
    int id;
    std::string name;
    bool tool;
    bool check;
};

inline void menuCommands(wxMenu *menu, const std::string &path, std::vector<windowCommand> &out)
{
    for (wxMenuItem *item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string name = path + " > " + wxMenuItem::GetLabelText(item->GetItemLabel()).utf8_string();
        if (item->IsSubMenu())
            menuCommands(item->GetSubMenu(), name, out);
        else
            out.push_back({item->GetId(), name, false, item->IsCheckable()});
    }
}

// Every command of the window, each once (a tool that repeats a menu entry
// is the entry), but Quit, which ends the program.
inline std::vector<windowCommand> windowCommands()
{
    std::vector<windowCommand> commands;
    wxMenuBar *bar = testWindow()->GetMenuBar();
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
        menuCommands(bar->GetMenu(i), wxMenuItem::GetLabelText(bar->GetMenuLabel(i)).utf8_string(), commands);
    wxToolBar *tools = windowToolBar();
    for (size_t i = 0; tools && i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase *tool = tools->GetToolByPos(static_cast<int>(i));
        if (!tool || tool->IsSeparator() || tool->IsControl())
            continue;
        const int id = tool->GetId();
        if (std::any_of(commands.begin(), commands.end(), [&](const windowCommand &c) { return c.id == id; }))
            continue;
        commands.push_back({id, "tool \"" + tool->GetShortHelp().utf8_string() + "\"", true, tool->CanBeToggled()});
    }
    commands.erase(
        std::remove_if(commands.begin(), commands.end(), [](const windowCommand &c) { return c.id == wxID_EXIT; }),
        commands.end());
    return commands;
}

inline bool commandEnabled(const windowCommand &command)
{
    if (command.tool)
        return windowToolBar()->GetToolEnabled(command.id);
    wxMenuBar *bar = testWindow()->GetMenuBar();
    return bar && bar->IsEnabled(command.id);
}

// The command given as the menu bar or the tool bar gives it: a check tool
// pressed or released.
inline void give(const windowCommand &command, bool pressed = true)
{
    wxCommandEvent event(wxEVT_MENU, command.id);
    if (command.tool && command.check) {
        windowToolBar()->ToggleTool(command.id, pressed);
        event.SetInt(pressed ? 1 : 0);
    }
    event.SetEventObject(command.tool ? static_cast<wxObject *>(windowToolBar()) : testWindow());
    testWindow()->GetEventHandler()->ProcessEvent(event);
    runToolkitEvents();
}

// No check tool pressed.
inline void releaseCheckTools()
{
    wxToolBar *tools = windowToolBar();
    for (size_t i = 0; tools && i < tools->GetToolsCount(); ++i) {
        const wxToolBarToolBase *tool = tools->GetToolByPos(static_cast<int>(i));
        if (tool && tool->CanBeToggled() && tool->IsToggled())
            give({tool->GetId(), std::string(), true, true}, false);
    }
}

// No tool pressed, no element being made, no point being dragged.
inline void leaveNothingUnderWay()
{
    releaseCheckTools();
    windowCreation().interactivePlugin = nullptr;
    windowCreation().creationPending = false;
    windowCreation().interactiveElement = nullptr;
    windowCreation().pointDragMode = false;
}

// The toolkit's choosers: dialogs of GTK's own that wxWidgets only opens.
inline bool isChooser(wxDialog *dialog)
{
    return dynamic_cast<wxFileDialog *>(dialog) || dynamic_cast<wxColourDialog *>(dialog) ||
           dynamic_cast<wxDirDialog *>(dialog) || dynamic_cast<wxFontDialog *>(dialog);
}

// Every modal dialog opened while it lives: the program's own dialogs are
// handed to work, shown, and answered as the work says; a toolkit's
// chooser is shown for real when showChooser says so (which then has it
// worked while it is modal); otherwise a file dialog is answered with a
// file (one to be written in the folder given, or the one to be read that
// the walk gives), a message box with Yes or OK, so that what comes after
// it comes too; the other choosers are cancelled.
class everyDialog : public wxModalDialogHook {
public:
    everyDialog(std::function<int(wxDialog *)> work, wxString folder) : work(std::move(work)), folder(std::move(folder))
    {
        Register();
    }
    ~everyDialog() override { Unregister(); }
    everyDialog(const everyDialog &) = delete;
    everyDialog &operator=(const everyDialog &) = delete;
    // The file a dialog asking for one to read is answered with, and
    // whether one has asked since this was last cleared.
    wxString fileToRead;
    bool readAsked = false;
    std::function<bool(wxDialog *)> showChooser;

protected:
    int Enter(wxDialog *dialog) override
    {
        // (A file dialog asks twice: its own showing, then the dialog's.)
        if (dialogsShownForReal().count(dialog))
            return wxID_NONE;
        if (isChooser(dialog) && showChooser && showChooser(dialog)) {
            dialogsShownForReal().insert(dialog);
            return wxID_NONE;
        }
        if (auto *files = dynamic_cast<wxFileDialog *>(dialog)) {
            if (files->GetWindowStyle() & wxFD_SAVE) {
                const wxString pattern = files->GetWildcard().AfterFirst('|').BeforeFirst('|').BeforeFirst(';');
                files->SetPath(folder + "/written" + pattern.AfterLast('*'));
                return wxID_OK;
            }
            readAsked = true;
            if (fileToRead.empty())
                return wxID_CANCEL;
            files->SetPath(fileToRead);
            return wxID_OK;
        }
        if (auto *box = dynamic_cast<wxMessageDialogBase *>(dialog))
            return box->GetMessageDialogStyle() & wxYES_NO ? wxID_YES : wxID_OK;
        if (isChooser(dialog))
            return wxID_CANCEL;
        const int answer = work(dialog);
        if (dialog->IsShown())
            dialog->Hide();
        return answer;
    }
    void Exit(wxDialog *dialog) override { dialogsShownForReal().erase(dialog); }

private:
    std::function<int(wxDialog *)> work;
    wxString folder;
};

// Every dialog a command left open beside the window (the pen settings):
// worked, then closed.
inline void workLeftOpen(const std::function<void(wxDialog *)> &work)
{
    std::vector<wxDialog *> open;
    for (wxWindow *top : wxTopLevelWindows)
        if (auto *dialog = dynamic_cast<wxDialog *>(top); dialog && dialog->IsShown())
            open.push_back(dialog);
    for (wxDialog *dialog : open) {
        work(dialog);
        if (dialog == windowPenDialog())
            testWindow()->ClosePenSettingsDialog();
        else
            dialog->Hide();
        flushPendingDeletes();
    }
}

// The sample files of the tree, in order: those a command asking for a file
// to read is given in turn.
inline std::vector<wxString> sampleFiles()
{
    wxArrayString files;
    wxDir::GetAllFiles(wxString(QV_SOURCE_DIR) + "/samples", &files, wxString(), wxDIR_FILES);
    files.Sort();
    return std::vector<wxString>(files.begin(), files.end());
}

// The line the commands are given beside: from (0, 0) to (10, 5) mm, drawn
// with the first pen.
inline entityPrimary *addLine()
{
    static entityDescriptor lineKind(0);
    *lineKind.name = "Line";
    auto *line = new entityPrimary(testProject(), testProject()->rootGroup);
    line->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
    appendPoint(line, 0, 0, 0, true);
    appendPoint(line, 10, 5, 0, true);
    line->updateGeometry(true);
    testProject()->rootGroup->addChild(line, &lineKind, true, false);
    return line;
}

#if !QV_EDITION_TOOL
// A slice group of a box mesh, sliced 1 mm apart.
inline entitySliceGroup *meshSliceGroup()
{
    auto *slices = new entitySliceGroup(testProject(), testProject()->rootGroup);
    const std::vector<geometryPoint> mesh = boxMesh(0, 0, 0, 20, 10, 10);
    slices->points = vado_geom_realloc(nullptr, static_cast<int>(mesh.size()));
    std::memcpy(slices->points, mesh.data(), mesh.size() * sizeof(geometryPoint));
    slices->pointCount = static_cast<uint32_t>(mesh.size());
    slices->params.sliceFlags = 0;
    slices->params.sliceDistance = 1000;
    slices->params.sliceOffset = 0;
    slices->params.displayFlags = 0;
    testProject()->rootGroup->addChild(slices, slices->descriptor, true, false);
    slices->recalculate(true);
    return slices;
}
#endif

} // namespace commandWalk
