/*
 * Answers the model's calls to its host without a window, by writing them to lists and counters
 * that a test reads afterwards. Calls about tree items share one log in call order, which count,
 * treeLog and added then filter by its "what" word. Error and warning boxes are offered to keepBox
 * first and reach their lists only when it declines. Device messages go to a log with a lock of
 * its own, and reading that log empties it.
 */
#include "support/headlessHost.h"

#include "model/entityBase.h"

void headlessHost::addEntity(int position, entityBase *element)
{
    // Every element gets an item of its own, as in the tree.
    element->treeItem = wxTreeItemId(reinterpret_cast<void *>(nextItem++));
    // The position is logged for "add" alone; the other tree calls store 0 there.
    tree.push_back({"add", element->name.utf8_string(), position});
    if (layoutHolds > 0)
        ++addedWhileHeld;
}

void headlessHost::holdTreeLayout(bool hold)
{
    // Holds nest: after two calls with true and one with false the count is 1, and elements added
    // then still count as added while held.
    layoutHolds += hold ? 1 : -1;
}

void headlessHost::removeEntity(entityBase *element)
{
    // Reading the element here shows (under the address sanitizer) that it
    // is still alive when its item goes.
    tree.push_back({"remove", element->name.utf8_string(), 0});
}

void headlessHost::updateEntity(entityBase *element, bool)
{
    tree.push_back({"update", element->name.utf8_string(), 0});
}

void headlessHost::selectEntityItem(const wxTreeItemId &)
{
    tree.push_back({"select", "", 0});
}

// A code of 0 is not offered to keepBox and goes straight to the lists.
void headlessHost::showError(int code, const wxString &name)
{
    // Held, the box keeps the code and the name as its text (the program
    // keeps the code's message).
    if (code != 0 && keepBox(true, wxString::Format("0x%X %s", code, name)))
        return;
    // Both lists grow together, so the same index in each belongs to the same box.
    errors.push_back(code);
    errorNames.push_back(name.utf8_string());
}

void headlessHost::showErrorMessage(const wxString &message)
{
    if (keepBox(true, message))
        return;
    errorMessages.push_back(message.utf8_string());
}

void headlessHost::showWarning(const wxString &message)
{
    if (keepBox(false, message))
        return;
    warnings.push_back(message.utf8_string());
}

// A text without an entry comes back unchanged, so tests see the source text unless they set a
// translation.
wxString headlessHost::translate(const wxString &text)
{
    auto found = translations.find(text.utf8_string());
    return found == translations.end() ? text : wxString::FromUTF8(found->second);
}

void headlessHost::fillCoordinateGrid(bool)
{
    ++gridFills;
}

void headlessHost::refreshCanvas()
{
    ++refreshes;
}

void headlessHost::pulseProgress(wxProgressDialog *, const wxString &message)
{
    pulses.push_back(message.utf8_string());
}

void headlessHost::insertPenInLiveBoxes(int index, const wxString &name, uint32_t)
{
    insertedPens.emplace_back(index, name.utf8_string());
}

void headlessHost::deviceSetupAfterLoad(projectData *project, bool devicePathsChanged)
{
    // Recorded before the test's own hook runs, so the hook already finds this call in the list.
    deviceSetups.emplace_back(project, devicePathsChanged);
    if (deviceSetup)
        deviceSetup(project, devicePathsChanged);
}

void headlessHost::showDeviceMessage(deviceMessageKind kind, const wxString &message, wxWindow *)
{
    deviceMessages.add(kind, message);
}

void deviceMessageLog::add(deviceMessageKind kind, const wxString &text)
{
    std::lock_guard<std::mutex> lock(mutex);
    shown.push_back({kind, text.utf8_string()});
}

// Swapping under the lock hands out each message once; one added later waits for the next call.
std::vector<deviceMessageLog::message> deviceMessageLog::take()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<message> out;
    out.swap(shown);
    return out;
}

// Empties the log too. The lock is left to take, since locking this mutex twice in one thread is
// undefined.
std::vector<std::string> deviceMessageLog::texts()
{
    std::vector<std::string> out;
    for (const message &m : take())
        out.push_back(m.text);
    return out;
}

int headlessHost::count(const std::string &what) const
{
    int n = 0;
    for (const treeCall &call : tree)
        n += call.what == what;
    return n;
}

// Gives lines such as "add Contour"; "select" has no name and stands alone, without a trailing
// space.
std::vector<std::string> headlessHost::treeLog() const
{
    std::vector<std::string> log;
    for (const treeCall &call : tree)
        log.push_back(call.what == "select" ? call.what : call.what + " " + call.name);
    return log;
}

std::vector<std::string> headlessHost::added() const
{
    std::vector<std::string> names;
    for (const treeCall &call : tree)
        if (call.what == "add")
            names.push_back(call.name);
    return names;
}

// Clears the codes and their names together to keep them paired; errorMessages and warnings stay.
void headlessHost::clearErrors()
{
    errors.clear();
    errorNames.clear();
}
