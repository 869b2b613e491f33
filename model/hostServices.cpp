/*
 * Gives the host services their headless defaults: many do nothing or return a neutral value,
 * while held boxes, element lists, device messages, process exit and GUI calls have real
 * behaviour. Callers go through host(), which yields the installed object or the silent one. Boxes
 * reported during a hold collect in that object until takeHeldBoxes empties it. Calls from other
 * threads wait in one queue, shared by all host objects that keep the default, until
 * runPendingGuiCalls runs them.
 */
#include "model/hostServices.h"

#include "model/entityBase.h"

#include <wx/bookctrl.h>
#include <wx/defs.h>
#include <wx/panel.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {
// Static initialisation runs on the thread that starts the program.
const std::thread::id programThread = std::this_thread::get_id();

std::mutex pendingMutex;
std::deque<std::function<void()>> pendingCalls;
} // namespace

hostServices::~hostServices() = default;

void hostServices::addEntity(int, entityBase *) {}
void hostServices::addEntities(const std::vector<entityBase *> &elements)
{
    // Goes through the virtual addEntity, so a host that overrides just the single form receives
    // lists too.
    for (entityBase *element : elements)
        if (element)
            addEntity(-1, element);
}
void hostServices::removeEntity(entityBase *) {}
void hostServices::removeEntities(const std::vector<entityBase *> &elements)
{
    // Calls the element, not removeEntity, so that it can forget its deleted tree items as well.
    for (entityBase *element : elements)
        if (element)
            element->removeTreeItem();
}
void hostServices::holdTreeLayout(bool) {}
void hostServices::updateEntity(entityBase *, bool) {}
void hostServices::selectEntityItem(const wxTreeItemId &) {}
void hostServices::holdBoxes(bool hold)
{
    // Two holds and one release leave 1, so boxes are still kept; a surplus release at 0 stays 0.
    boxHolds += hold ? 1 : (boxHolds > 0 ? -1 : 0);
}

std::vector<heldBox> hostServices::takeHeldBoxes()
{
    std::vector<heldBox> taken;
    // Swapping empties the kept list, so no box is handed out twice; the hold count is untouched.
    taken.swap(keptBoxes);
    return taken;
}

bool hostServices::keepBox(bool error, const wxString &text)
{
    if (boxHolds == 0)
        return false;
    keptBoxes.push_back({error, text});
    return true;
}

void hostServices::showError(int code, const wxString &name)
{
    // No texts of the codes here: the code stands for it.
    if (code != 0)
        keepBox(true, wxString::Format("0x%X %s", code, name));
}
wxString hostServices::translate(const wxString &text)
{
    return text;
}
void hostServices::clearTree() {}
void hostServices::unselectAllInTree() {}
void hostServices::unselectTreeItem(const wxTreeItemId &) {}
void hostServices::fillCoordinateGrid(bool) {}
void hostServices::refreshCanvas() {}
void hostServices::setStatusText(const wxString &, bool) {}
void hostServices::setPositionText(const wxString &) {}
void hostServices::enableTool(int, bool) {}
void hostServices::toggleTool(int, bool) {}
bool hostServices::toolState(int)
{
    return false;
}
void hostServices::enableMenuItem(int, bool) {}
void hostServices::pulseProgress(wxProgressDialog *, const wxString &) {}
progressCallback::~progressCallback() = default;
void progressCallback::update(int) {}
std::unique_ptr<progressCallback> hostServices::beginProgress(const wxString &, const wxString &, int, bool)
{
    return std::make_unique<progressCallback>();
}
void hostServices::insertPenInLiveBoxes(int, const wxString &, uint32_t) {}
void hostServices::showWarning(const wxString &message)
{
    keepBox(false, message);
}

void hostServices::showErrorMessage(const wxString &message)
{
    keepBox(true, message);
}
wxBookCtrlBase *hostServices::parameterNotebook()
{
    return nullptr;
}
int hostServices::parameterPageWidth()
{
    return 0;
}

wxWindow *hostServices::newPluginPage(wxBookCtrlBase *notebook, const wxSize &size)
{
    return new wxPanel(notebook, wxID_ANY, wxDefaultPosition, size);
}

wxWindow *hostServices::pluginControls(wxWindow *page)
{
    return page;
}
void hostServices::togglePenSettingsDialog(int) {}
wxWindow *hostServices::dialogParent()
{
    return nullptr;
}
bool hostServices::onGuiThread()
{
    return std::this_thread::get_id() == programThread;
}

void hostServices::callOnGuiThread(std::function<void()> call)
{
    if (!call)
        return;
    // On the GUI thread the call runs before this returns, ahead of any still queued by other
    // threads.
    if (onGuiThread()) {
        call();
        return;
    }
    std::lock_guard<std::mutex> lock(pendingMutex);
    pendingCalls.push_back(std::move(call));
}

wxWindow *hostServices::sharedPage(sharedPageKind)
{
    return nullptr;
}
bool hostServices::askSliceRange(const wxString &, int *, int *, int, int)
{
    return false;
}
int hostServices::choosePopupEntry(wxWindow *, wxMenu &)
{
    return wxID_NONE;
}
void hostServices::deviceSetupAfterLoad(projectData *, bool) {}

void hostServices::showDeviceMessage(deviceMessageKind kind, const wxString &message, wxWindow *)
{
    const wxString title = translate(kind == deviceMessageKind::error ? "Error" : "Warning");
    // The temporary UTF-8 buffers live until the end of this statement, long enough for fprintf to
    // read them.
    std::fprintf(stderr, "%s: %s\n", static_cast<const char *>(title.utf8_str()),
                 static_cast<const char *>(message.utf8_str()));
}

void hostServices::whileWaitingForDevice() {}

void hostServices::exitProcess(int code)
{
    std::fflush(nullptr);
    std::exit(code);
}

void hostServices::exitProcessLeavingPluginThreads(int code)
{
    // _Exit does not promise to flush, so buffered output could be lost without this.
    std::fflush(nullptr);
    std::_Exit(code);
}

size_t runPendingGuiCalls()
{
    size_t ran = 0;
    for (;;) {
        std::function<void()> call;
        {
            // The lock covers just the taking of one call. Running it unlocked lets it, or a
            // thread it waits for, queue more without deadlock, and the loop runs those too before
            // it returns.
            std::lock_guard<std::mutex> lock(pendingMutex);
            if (pendingCalls.empty())
                break;
            call = std::move(pendingCalls.front());
            pendingCalls.pop_front();
        }
        call();
        ++ran;
    }
    return ran;
}

namespace {
hostServices silentServices;
hostServices *installed = &silentServices;
} // namespace

hostServices &host()
{
    return *installed;
}

hostServices &silentHost()
{
    return silentServices;
}

void setHostServices(hostServices *services)
{
    // The replaced object is not deleted, and its owner must install another or null before
    // destroying it, as host() would otherwise return a dangling reference.
    installed = services ? services : &silentServices;
}
