#pragma once

// What the element model needs of the windows around it: the element tree,
// message boxes, the translation table, the canvas, progress dialogs and the
// live pen boxes. The application installs its implementation at start-up;
// until then (and in headless tests) the silent defaults below answer: no
// tree, no boxes, texts untranslated.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class entityBase;
class wxBookCtrlBase;
class wxProgressDialog;
class wxTreeItemId;

// The callback through which a long operation of the model reports how far
// it got: the host shows it (a progress dialog) for as long as the callback
// lives. The base reports to nobody.
class progressCallback {
public:
    virtual ~progressCallback();
    // The number of steps done so far, 0 to the maximum.
    virtual void update(int done);
};

class hostServices {
public:
    virtual ~hostServices();

    // Element tree (EntityPanel::AddEntity, RemoveEntity, UpdateEntity,
    // SelectEntityItem). addEntity stores the new item in element->treeItem;
    // removeEntity stores whether the item was expanded in
    // element->treeExpanded and deletes the item with everything below it.
    // The model calls removeEntity only through entityBase::removeTreeItem,
    // which forgets the deleted items afterwards; the element is alive
    // during the call.
    virtual void addEntity(int position, entityBase *element);
    virtual void removeEntity(entityBase *element);
    virtual void updateEntity(entityBase *element, bool newIcon);
    virtual void selectEntityItem(const wxTreeItemId &item);

    // showError: one modal box for a result code; code 0 shows nothing.
    virtual void showError(int code, const wxString &name);
    // tovaResourceBundle::translate: the translation, or the text itself.
    virtual wxString translate(const wxString &text);

    // DrawCanvas::FillCoordinateGrid of the main canvas, and
    // DrawCanvasSwitcher::Refresh (true, no rectangle).
    virtual void fillCoordinateGrid(bool force);
    virtual void refreshCanvas();

    // Pulses a progress dialog; an empty message keeps its text.
    virtual void pulseProgress(wxProgressDialog *progress, const wxString &message);
    // A progress dialog with the title, the message and a range of maximum
    // steps over the main window: application-modal, showing the elapsed
    // and the estimated time, without a cancel button; with hideAtEnd it
    // hides itself when it reaches the maximum. It stays until the returned
    // callback goes. Never null; the base shows nothing.
    virtual std::unique_ptr<progressCallback> beginProgress(const wxString &title, const wxString &message,
                                                            int maximum, bool hideAtEnd);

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
    // plug-ins' panels; null while there is none (headless).
    virtual wxBookCtrlBase *parameterNotebook();

    // Whether the caller runs on the GUI thread. The default compares with
    // the thread that started the program.
    virtual bool onGuiThread();
    // Runs the call on the GUI thread: at once when already there, otherwise
    // later (the application posts it to its event loop). The default
    // queues calls from other threads until runPendingGuiCalls.
    virtual void callOnGuiThread(std::function<void()> call);
};

// Runs the calls that the default callOnGuiThread queued, on the calling
// (GUI) thread; returns how many ran.
size_t runPendingGuiCalls();

// The installed services; never null.
hostServices &host();
// Installs services (the caller keeps ownership); null restores the defaults.
void setHostServices(hostServices *services);
