/*
 * Carries out the host calls on the main window held in `served` and the translations held in
 * `table`. Window, tree, toolbar and notebook may each be missing, so the methods look them up
 * again on every call and then do nothing, return a neutral value such as null, false or 0, or
 * fall back to the base class. Warnings and errors are offered to keepBox before a box opens.
 * Progress runs through an object the caller owns, and callOnGuiThread brings work from other
 * threads to the GUI thread.
 */
#include "app/guiHostServices.h"

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "app/MainWin.h"
#include "canvas/DlgRange.h"
#include "canvas/DrawCanvas.h"
#include "document/projectDocument.h"
#include "widgets/resultMessages.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/vadoPenComboBox.h"

#if !QV_EDITION_TOOL
#include "output/deviceSetup.h"
#include "output/ui/deviceWaitRepaint.h"
#endif

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/thread.h>
#include <wx/time.h>
#include <wx/toolbar.h>

#include <utility>

// Constructor and destructor are defined here because the header only declares tovaResourceBundle,
// and the unique_ptr needs the complete type to delete it.
guiHostServices::guiHostServices() = default;
guiHostServices::~guiHostServices() = default;

std::unique_ptr<tovaResourceBundle>
guiHostServices::replaceTranslations(std::unique_ptr<tovaResourceBundle> translations)
{
    // After the swap the parameter holds the former table, null at the first installation. A
    // caller that drops the result deletes that table, and pointers taken earlier from
    // translations() dangle.
    std::swap(table, translations);
    return translations;
}

void guiHostServices::addEntity(int position, entityBase *element)
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->AddEntity(position, element);
}

void guiHostServices::addEntities(const std::vector<entityBase *> &elements)
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->AddEntities(elements);
}

void guiHostServices::removeEntity(entityBase *element)
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->RemoveEntity(element);
}

// Unlike the other tree calls, this one hands the elements to the base class when there is no
// tree, so the removal is still dealt with.
void guiHostServices::removeEntities(const std::vector<entityBase *> &elements)
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->RemoveEntities(elements);
    else
        hostServices::removeEntities(elements);
}

void guiHostServices::holdTreeLayout(bool hold)
{
    EntityPanel *tree = served ? served->ElementTree() : nullptr;
    if (!tree)
        return;
    // Freeze calls nest, so each hold needs its own release before the tree repaints. The IsFrozen
    // test lets a surplus release pass, where Thaw without a Freeze would trip a toolkit
    // assertion.
    if (hold)
        tree->Freeze();
    else if (tree->IsFrozen())
        tree->Thaw();
}

void guiHostServices::updateEntity(entityBase *element, bool newIcon)
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->UpdateEntity(element, newIcon);
}

void guiHostServices::selectEntityItem(const wxTreeItemId &item)
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->SelectEntityItem(item);
}

void guiHostServices::showError(int code, const wxString &name)
{
    // A true result from keepBox means that no box is to be shown. Code 0 skips it and goes
    // straight on. The call below needs its :: because the plain name would call this method again
    // without end.
    if (code != 0 && keepBox(true, resultMessage(code, name)))
        return;
    ::showError(code, name);
}

wxString guiHostServices::translate(const wxString &text)
{
    return table ? table->translate(text) : text;
}

void guiHostServices::fillCoordinateGrid(bool force)
{
    if (served)
        served->FillCanvasCoordinateGrid(force);
}

void guiHostServices::refreshCanvas()
{
    if (served)
        served->RefreshCanvas();
}

void guiHostServices::pulseProgress(wxProgressDialog *progress, const wxString &message)
{
    if (progress)
        progress->Pulse(message);
}

namespace {

// A progress dialog that lives as long as the callback.
class progressDialogCallback : public progressCallback {
public:
    // The members are initialised in the order of their declaration, so `maximum` must stay
    // declared before `dialog`. The dialog takes this->maximum, the corrected value: a caller's 0
    // or negative maximum has become 1, whereas the bare name would be the raw parameter.
    progressDialogCallback(const wxString &title, const wxString &message, int maximum, bool hideAtEnd,
                           wxWindow *parent)
        : maximum(maximum > 0 ? maximum : 1),
          dialog(title, message, this->maximum, parent,
                 wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | (hideAtEnd ? wxPD_AUTO_HIDE : 0))
    {}
    void update(int done) override
    {
        // Out-of-range progress is clamped: with a maximum of 200, -5 becomes 0 and 250 becomes
        // 200.
        done = done < 0 ? 0 : (done > maximum ? maximum : done);
        // Every update lets the toolkit handle its events: a step at most
        // every 50 ms, and the last one, are enough for the eye.
        const wxLongLong now = wxGetLocalTimeMillis();
        // The first update passes because `shown` is still -1, and the last because `done` equals
        // the maximum. In between, after an update at 1000 ms one at 1030 is dropped and one at
        // 1050 is shown.
        if (done < maximum && shown >= 0 && now - lastUpdate < 50)
            return;
        lastUpdate = now;
        shown = done;
        dialog.Update(done);
    }

private:
    int maximum;
    int shown = -1;
    wxLongLong lastUpdate = 0;
    wxProgressDialog dialog;
};

} // namespace

std::unique_ptr<progressCallback> guiHostServices::beginProgress(const wxString &title, const wxString &message,
                                                                 int maximum, bool hideAtEnd)
{
    // The caller owns the result; destroying it closes the dialog, even before the maximum is
    // reached.
    return std::make_unique<progressDialogCallback>(title, message, maximum, hideAtEnd, served);
}

void guiHostServices::insertPenInLiveBoxes(int index, const wxString &name, uint32_t colour)
{
    if (served && served->PenBoxes())
        served->PenBoxes()->InsertPenInLiveBoxes(index, name, colour);
}

void guiHostServices::showWarning(const wxString &message)
{
    if (keepBox(false, message))
        return;
    // The :: selects the free function, which the member of the same name would otherwise hide.
    wxMessageBox(message, ::translate("Warning"), wxOK | wxICON_EXCLAMATION, served);
}

void guiHostServices::showErrorMessage(const wxString &message)
{
    if (keepBox(true, message))
        return;
    wxMessageBox(message, ::translate("Error"), wxOK | wxICON_ERROR, served);
}

wxBookCtrlBase *guiHostServices::parameterNotebook()
{
    return served ? served->ParameterNotebook() : nullptr;
}

bool guiHostServices::onGuiThread()
{
    return wxIsMainThread();
}

void guiHostServices::callOnGuiThread(std::function<void()> call)
{
    if (!call)
        return;
    // On the GUI thread the call has finished on return and may overtake calls queued earlier.
    // From another thread it runs later, so whatever it captures must outlive the caller's scope.
    if (wxIsMainThread()) {
        call();
        return;
    }
    if (wxTheApp) {
        wxTheApp->CallAfter(std::move(call));
        return;
    }
    // No event loop yet (or any more): the model's own queue keeps it.
    hostServices::callOnGuiThread(std::move(call));
}

wxWindow *guiHostServices::sharedPage(sharedPageKind kind)
{
    return served && served->ParameterNotebook() ? served->SharedPage(kind) : nullptr;
}

bool guiHostServices::askSliceRange(const wxString &title, int *start, int *end, int minimum, int maximum)
{
    return ::askSliceRange(title, start, end, minimum, maximum);
}

int guiHostServices::choosePopupEntry(wxWindow *window, wxMenu &menu)
{
    // A null window gives the same answer as a menu closed without a choice, so callers need to
    // test only for wxID_NONE.
    return window ? window->GetPopupMenuSelectionFromUser(menu, wxDefaultPosition) : wxID_NONE;
}

void guiHostServices::deviceSetupAfterLoad(projectData *project, bool devicePathsChanged)
{
#if !QV_EDITION_TOOL
    ::deviceSetupAfterLoad(project, devicePathsChanged);
#else
    (void)project;
    (void)devicePathsChanged;
#endif
}

// Does not ask keepBox, so with an application running the message always appears as a box.
// Progress boxes hidden for it are not shown again here.
void guiHostServices::showDeviceMessage(deviceMessageKind kind, const wxString &message, wxWindow *parent)
{
    if (!wxTheApp) {
        hostServices::showDeviceMessage(kind, message, parent);
        return;
    }
    // A progress box that leads to the message (opening the devices) stays
    // on top of everything; it steps aside so that the message can be read.
    for (wxWindow *top : wxTopLevelWindows)
        if (auto *progress = dynamic_cast<wxGenericProgressDialog *>(top); progress && progress->IsShown())
            progress->Hide();
    const bool error = kind == deviceMessageKind::error;
    wxMessageBox(message, translate(error ? "Error" : "Warning"), wxOK | (error ? wxICON_ERROR : wxICON_EXCLAMATION),
                 parent);
}

#if !QV_EDITION_TOOL
void guiHostServices::whileWaitingForDevice()
{
    repaintWindowsWhileWaiting();
}
#endif

void guiHostServices::setStatusText(const wxString &text, bool temporary)
{
    if (served)
        served->StatusField().show(text, temporary);
}

void guiHostServices::setPositionText(const wxString &text)
{
    if (served)
        served->StatusField().showPosition(text);
}

void guiHostServices::enableTool(int id, bool enable)
{
    if (wxToolBar *toolbar = served ? served->ToolBar() : nullptr)
        toolbar->EnableTool(id, enable);
}

void guiHostServices::toggleTool(int id, bool on)
{
    if (wxToolBar *toolbar = served ? served->ToolBar() : nullptr)
        toolbar->ToggleTool(id, on);
}

bool guiHostServices::toolState(int id)
{
    wxToolBar *toolbar = served ? served->ToolBar() : nullptr;
    // A missing toolbar reads as a tool that is switched off.
    return toolbar && toolbar->GetToolState(id);
}

void guiHostServices::enableMenuItem(int id, bool enable)
{
    if (served)
        served->EnableMenuItem(id, enable);
}

void guiHostServices::clearTree()
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->Clear();
}

void guiHostServices::unselectAllInTree()
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->UnselectAll();
}

void guiHostServices::unselectTreeItem(const wxTreeItemId &item)
{
    if (EntityPanel *tree = served ? served->ElementTree() : nullptr)
        tree->UnselectEntityItem(item);
}

int guiHostServices::parameterPageWidth()
{
    wxSplitterWindow *splitter = served ? served->MainSplitter() : nullptr;
    // A sash at 307 gives a width of 300; without a splitter the width is 0.
    return splitter ? splitter->GetSashPosition() - 7 : 0;
}

wxWindow *guiHostServices::newPluginPage(wxBookCtrlBase *notebook, const wxSize &size)
{
    // The notebook becomes the parent and so deletes the page with itself, but no tab is added
    // here; that is left to the caller.
    auto *page = new scrolledPage(notebook);
    page->SetSize(size);
    page->makeContent();
    return page;
}

wxWindow *guiHostServices::pluginControls(wxWindow *page)
{
    // Turns a page from newPluginPage into the window its controls belong in. Any other page, or
    // one without content, is returned as it is, and so is null.
    auto *scrolled = dynamic_cast<scrolledPage *>(page);
    return scrolled && scrolled->content() ? scrolled->content() : page;
}

void guiHostServices::togglePenSettingsDialog(int penIndex)
{
    // The property panel's "Edit" button: the dialog stands over the canvas.
    if (served)
        served->TogglePenSettingsDialog(penIndex, served->MainCanvas());
}

wxWindow *guiHostServices::dialogParent()
{
    // Null while no main window is served; callers must accept a dialog without a parent.
    return served;
}
