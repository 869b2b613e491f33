#pragma once

// The host: everything the libraries below the shell need of the program
// around them: the element tree, message boxes, the translation table, the
// canvas, progress dialogs, the live pen boxes, the group parameter pages,
// popup menus, the device setup after a load and the end of the process.
// The program implements it once (app/guiHostServices.h); the tests share
// one headless implementation (tests/support/headlessHost.h).
//
// The model's elements are made by file readers and plug-ins that carry no
// context, so the model reaches the host through the one installation point
// below (setHostServices), which start-up sets before anything of the
// project is created; until then the silent defaults answer: no tree, no
// boxes, texts untranslated.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class entityBase;
class projectData;
class wxBookCtrlBase;
class wxMenu;
class wxProgressDialog;
class wxTreeItemId;
class wxWindow;

// The parameter pages that a kind of element shares: one page in the
// parameter notebook for all split groups, one for all move groups, and so
// on.
enum class sharedPageKind { splitGroup, moveGroup, sliceGroup, scannerBitmap };

// The boxes of the device output.
enum class deviceMessageKind {
    error, // title "Error", error icon
    warning // title "Warning", exclamation icon
};

// The callback through which a long operation of the model reports how far
// it got: the host shows it (a progress dialog) for as long as the callback
// lives. The base reports to nobody.
class progressCallback {
public:
    virtual ~progressCallback();
    // The number of steps done so far, 0 to the maximum.
    virtual void update(int done);
};

// A message box kept back while boxes are held (hostServices::holdBoxes):
// its kind (an error box or a warning) and its text as it would have shown.
struct heldBox {
    bool error;
    wxString text;
};

class hostServices {
public:
    virtual ~hostServices();

    // While held (holds nest), showError, showErrorMessage and showWarning
    // keep their box instead of showing it: what the reading of a project
    // meets (the rebuilds of its groups, the reading's own warning) is then
    // told in one box for the one Open. Every implementation asks keepBox
    // first. On the GUI thread only.
    void holdBoxes(bool hold);
    // The boxes kept since they were last taken, in order; forgotten then.
    std::vector<heldBox> takeHeldBoxes();

    // Element tree (EntityPanel::AddEntity, RemoveEntity, UpdateEntity,
    // SelectEntityItem). addEntity stores the new item in element->treeItem;
    // removeEntity stores whether the item was expanded in
    // element->treeExpanded and deletes the item with everything below it.
    // The model calls removeEntity only through entityBase::removeTreeItem,
    // which forgets the deleted items afterwards; the element is alive
    // during the call.
    virtual void addEntity(int position, entityBase *element);
    // addEntity(-1, element) for each element in turn, null ones left out;
    // the tree clears its selection and lays its items out once for all of
    // them.
    virtual void addEntities(const std::vector<entityBase *> &elements);
    virtual void removeEntity(entityBase *element);
    // entityBase::removeTreeItem for each element in turn (removeEntity,
    // then forgetTreeItems), null ones and those without an item left out;
    // the tree deletes the items of a parent whose children all go at once
    // in one step.
    virtual void removeEntities(const std::vector<entityBase *> &elements);
    // While held (holds nest), the element tree lays its items out once when
    // the last hold is released instead of after each addition: what the
    // many elements of a project file cost as they are read.
    virtual void holdTreeLayout(bool hold);
    virtual void updateEntity(entityBase *element, bool newIcon);
    virtual void selectEntityItem(const wxTreeItemId &item);

    // showError: one modal box for a result code; code 0 shows nothing.
    virtual void showError(int code, const wxString &name);
    // tovaResourceBundle::translate: the translation, or the text itself.
    virtual wxString translate(const wxString &text);

    // The element tree as the canvas drives it: emptied, nothing selected,
    // one item unselected (selectEntityItem selects one).
    virtual void clearTree();
    virtual void unselectAllInTree();
    virtual void unselectTreeItem(const wxTreeItemId &item);

    // DrawCanvas::FillCoordinateGrid of the main canvas, and
    // DrawCanvasSwitcher::Refresh (true, no rectangle).
    virtual void fillCoordinateGrid(bool force);
    virtual void refreshCanvas();

    // Status field 1: temporary false makes the text the field's default;
    // temporary true shows it, or the default again when it is empty.
    virtual void setStatusText(const wxString &text, bool temporary);
    // Status field 2: the pointer position.
    virtual void setPositionText(const wxString &text);
    // Toolbar tools by id (canvas/canvasShellPort.h); tools the toolbar does
    // not have are ignored.
    virtual void enableTool(int id, bool enable);
    virtual void toggleTool(int id, bool on);
    virtual bool toolState(int id);
    // Menu-bar items by id; items the menu does not have are ignored.
    virtual void enableMenuItem(int id, bool enable);

    // Pulses a progress dialog; an empty message keeps its text.
    virtual void pulseProgress(wxProgressDialog *progress, const wxString &message);
    // A progress dialog with the title, the message and a range of maximum
    // steps over the main window: application-modal, showing the elapsed
    // and the estimated time, without a cancel button; with hideAtEnd it
    // hides itself when it reaches the maximum. It stays until the returned
    // callback goes. Never null; the base shows nothing.
    virtual std::unique_ptr<progressCallback> beginProgress(const wxString &title, const wxString &message, int maximum,
                                                            bool hideAtEnd);

    // addPen: in every live pen combo box that already holds at least one
    // entry, insert an entry with the name and a swatch of the colour
    // (makePenBitmap) at the given index.
    virtual void insertPenInLiveBoxes(int index, const wxString &name, uint32_t colour);

    // A modal box titled with the translation of "Warning", an OK button and
    // an exclamation icon, showing the message as it is.
    virtual void showWarning(const wxString &message);
    // The same titled with the translation of "Error" and the error icon.
    virtual void showErrorMessage(const wxString &message);

    // The main window's parameter notebook, the parent of the element
    // plug-ins' panels; null while there is none (headless). The width its
    // pages get; 0 while there is none.
    virtual wxBookCtrlBase *parameterNotebook();
    virtual int parameterPageWidth();
    // A new page of that size for the notebook, for an element plug-in's
    // panel, and the window in such a page that the plug-in builds its
    // controls in (the page itself, or a part of it). The base makes a
    // plain panel, which is its own.
    virtual wxWindow *newPluginPage(wxBookCtrlBase *notebook, const wxSize &size);
    virtual wxWindow *pluginControls(wxWindow *page);

    // The pen settings dialog: opens it on the pen at that index, or closes
    // it when it is open (the property panel's "Edit" button).
    virtual void togglePenSettingsDialog(int penIndex);
    // The parent of modal boxes (the main window); null when there is none.
    virtual wxWindow *dialogParent();

    // Whether the caller runs on the GUI thread. The default compares with
    // the thread that started the program.
    virtual bool onGuiThread();
    // Runs the call on the GUI thread: at once when already there, otherwise
    // later (the application posts it to its event loop). The default
    // queues calls from other threads until runPendingGuiCalls.
    virtual void callOnGuiThread(std::function<void()> call);

    // The page in the parameter notebook that all elements of the kind
    // share, made in the notebook the first time it is asked for; null
    // while there is no notebook (headless: always).
    virtual wxWindow *sharedPage(sharedPageKind kind);

    // "Add element to slices": asks for a range of slices within minimum
    // and maximum, proposing *start and *end. False when cancelled; the
    // base cancels.
    virtual bool askSliceRange(const wxString &title, int *start, int *end, int minimum, int maximum);

    // A popup menu over the window at the pointer: the chosen entry's id,
    // wxID_NONE when it was dismissed. The base dismisses it. The entry
    // comes back as a value and is carried out by the window's own command
    // code, so that a menu shown by one window never lands in the handler
    // of another window whose commands use the same ids.
    virtual int choosePopupEntry(wxWindow *window, wxMenu &menu);

    // The laser edition's device setup at the end of every successful load
    // of a project or default configuration, with whether the file named
    // other device plug-ins than the record did before. The base sets up
    // nothing.
    virtual void deviceSetupAfterLoad(projectData *project, bool devicePathsChanged);

    // A box of the device output (opening the devices, loading the IO
    // plug-ins, the plug-ins' error reports) with an OK button, the message
    // shown as it is and the title translated here; on the GUI thread only
    // (another thread hands its message over through callOnGuiThread). The
    // base writes "title: message" to the standard error stream.
    virtual void showDeviceMessage(deviceMessageKind kind, const wxString &message, wxWindow *parent);

    // What the GUI thread does now and then while it waits for a device
    // plug-in (a bounded call, or the end of a job's threads) that has not
    // answered at once: repaint the windows, never run their other
    // handlers. The base does nothing, so headless waits are plain waits.
    virtual void whileWaitingForDevice();

    // Ends the process when the main window goes. The base flushes the
    // streams and exits with the code.
    virtual void exitProcess(int code);
    // The same while a plug-in still holds a thread of the program in a
    // call that has not come back (a device that does not answer): the base
    // flushes the streams and ends the process at once, running no
    // destructors, so that a call coming back during the exit finds nothing
    // freed and no exit waits for it.
    virtual void exitProcessLeavingPluginThreads(int code);

protected:
    // True when boxes are held: the box is kept, and the caller shows
    // nothing.
    bool keepBox(bool error, const wxString &text);

private:
    int boxHolds = 0;
    std::vector<heldBox> keptBoxes;
};

// Runs the calls that the default callOnGuiThread queued, on the calling
// (GUI) thread; returns how many ran.
size_t runPendingGuiCalls();

// The installed services; never null.
hostServices &host();
// A host that answers as if there were no windows at all (the base), for
// the canvases that have no shell of their own.
hostServices &silentHost();
// Installs services (the caller keeps ownership); null restores the defaults.
void setHostServices(hostServices *services);
