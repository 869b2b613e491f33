#pragma once

// The host of every headless test: records what the libraries asked of the
// windows (tree, boxes, canvas, progress, pen boxes, device setup) and
// answers the questions a test scripts (scriptedHost.h); translations come
// from a table the test fills. Tests install it with setHostServices, or
// derive from it where they watch one more call.

#include "scriptedHost.h"

#include <wx/string.h>
#include <wx/treebase.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The device output's boxes in the order they were shown; safe to read
// while worker threads run.
class deviceMessageLog {
public:
    struct message {
        deviceMessageKind kind;
        std::string text;
    };
    void add(deviceMessageKind kind, const wxString &text);
    // The boxes shown so far, which are then forgotten.
    std::vector<message> take();
    // Their texts alone, likewise.
    std::vector<std::string> texts();

private:
    std::mutex mutex;
    std::vector<message> shown;
};

class headlessHost : public scriptedHost<hostServices> {
public:
    struct treeCall {
        std::string what; // "add", "remove", "update", "select"
        std::string name; // the element's name at the time of the call
        int position = 0;
    };
    std::vector<treeCall> tree;
    // Holds of the tree's layout now open, and the items added while one was.
    int layoutHolds = 0;
    int addedWhileHeld = 0;
    // showError: the codes and, at the same index, the names.
    std::vector<int> errors;
    std::vector<std::string> errorNames;
    std::vector<std::string> errorMessages; // boxes titled "Error" with a text of their own
    std::vector<std::string> warnings;
    std::vector<std::pair<int, std::string>> insertedPens; // index, name
    std::vector<std::string> pulses;
    int gridFills = 0;
    int refreshes = 0;
    std::map<std::string, std::string> translations;

    // Device setup after a load: every call, then the scripted action (the
    // device output's own setup in the tests of it).
    std::vector<std::pair<projectData *, bool>> deviceSetups;
    std::function<void(projectData *, bool)> deviceSetup;
    deviceMessageLog deviceMessages;

    void addEntity(int position, entityBase *element) override;
    void removeEntity(entityBase *element) override;
    void holdTreeLayout(bool hold) override;
    void updateEntity(entityBase *element, bool newIcon) override;
    void selectEntityItem(const wxTreeItemId &item) override;
    void showError(int code, const wxString &name) override;
    void showErrorMessage(const wxString &message) override;
    void showWarning(const wxString &message) override;
    wxString translate(const wxString &text) override;
    void fillCoordinateGrid(bool force) override;
    void refreshCanvas() override;
    void pulseProgress(wxProgressDialog *progress, const wxString &message) override;
    void insertPenInLiveBoxes(int index, const wxString &name, uint32_t colour) override;
    void deviceSetupAfterLoad(projectData *project, bool devicePathsChanged) override;
    void showDeviceMessage(deviceMessageKind kind, const wxString &message, wxWindow *parent) override;

    // The tree calls of one kind.
    int count(const std::string &what) const;
    // The tree calls as "add NAME", "remove NAME", "update NAME", "select".
    std::vector<std::string> treeLog() const;
    // The names of the elements added to the tree, in order.
    std::vector<std::string> added() const;
    void clearErrors();

private:
    uintptr_t nextItem = 0x100;
};
