#include "document/projectDocument.h"

#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/vadoProject.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

documentUi::~documentUi() = default;
documentObserver::~documentObserver() = default;

namespace {

// While a project (or the default configuration) is read, the boxes that
// the reading would show one by one (a group whose rebuild refuses what it
// holds says why in a box of its own, the reading then sums up what it
// left out) are held, and the load tells them in one: one Open, one box.
class boxHold {
public:
    boxHold() { host().holdBoxes(true); }
    ~boxHold() { release(); }
    boxHold(const boxHold &) = delete;
    boxHold &operator=(const boxHold &) = delete;

    // The boxes held so far, in order; the boxes show again.
    std::vector<heldBox> release()
    {
        if (!holding)
            return {};
        holding = false;
        host().holdBoxes(false);
        return host().takeHeldBoxes();
    }

private:
    bool holding = true;
};

// The texts of the boxes, each once, behind the text given.
wxString joinedTexts(wxString text, const std::vector<heldBox> &boxes)
{
    std::vector<wxString> told;
    if (!text.empty())
        told.push_back(text);
    for (const heldBox &box : boxes) {
        if (box.text.empty() || std::find(told.begin(), told.end(), box.text) != told.end())
            continue;
        told.push_back(box.text);
        text += (text.empty() ? "" : "\n") + box.text;
    }
    return text;
}

// The held boxes of a reading as one box. When the reading showed its
// warning (what it left out or changed, groups it names, the last box it
// shows), that warning leads and carries the texts of the others;
// otherwise the texts stand together under the first box's title and
// icon (a refused group's own box in a file read whole).
void showAsOneBox(std::vector<heldBox> boxes, bool readingWarned)
{
    if (boxes.empty())
        return;
    if (readingWarned && !boxes.back().error) {
        const wxString warning = boxes.back().text;
        boxes.pop_back();
        host().showWarning(joinedTexts(warning, boxes));
        return;
    }
    const wxString text = joinedTexts(wxString(), boxes);
    if (boxes.front().error)
        host().showErrorMessage(text);
    else
        host().showWarning(text);
}

} // namespace

// The project as it was before a load, taken out of the record so that the
// load starts from a clean record, and put back when the load fails: the
// elements (with their plug-in state and pens) are kept alive, never
// copied, so a restored project is the very one the user had.
class projectDocument::heldProject {
public:
    explicit heldProject(projectDocument &document)
        : record(*document.record), wasSaved(document.record->projectSaved), wasEmpty(document.record->projectEmpty)
    {
        projectData *project = document.record;
        std::memcpy(static_cast<projectRecord *>(&settings), static_cast<projectRecord *>(project),
                    sizeof(projectRecord));
        pens.swap(project->pens);
        if (project->rootGroup) {
            elements = project->rootGroup->children;
            nameCounter = project->rootGroup->nameCounter;
            project->rootGroup->clearList();
        }
#if !QV_EDITION_TOOL
        cardConfig = project->cardConfig;
        motionConfig1 = project->motionConfig1;
        motionConfig2 = project->motionConfig2;
        take(project->cardBlock, blocks[0]);
        take(project->motion1Block, blocks[1]);
        take(project->motion2Block, blocks[2]);
#endif
        for (int layer = 0; layer < DOCUMENT_LAYER_COUNT; ++layer)
            layerNames[layer] = document.layerNames[layer];
    }

    // The load failed: what it read goes, the held project comes back.
    void restore(projectDocument &document)
    {
        projectData *project = document.record;
        if (project->rootGroup) {
            // What the load put into the tree went with the views' reset.
            for (entityBase *child : project->rootGroup->children)
                child->forgetTreeItems();
            project->rootGroup->removeAll(true);
        }
        for (penData *pen : project->pens)
            delete pen;
        project->pens.clear();
        pens.swap(project->pens);
        std::memcpy(static_cast<projectRecord *>(project), static_cast<projectRecord *>(&settings),
                    sizeof(projectRecord));
#if !QV_EDITION_TOOL
        project->cardConfig = cardConfig;
        project->motionConfig1 = motionConfig1;
        project->motionConfig2 = motionConfig2;
        give(blocks[0], project->cardBlock);
        give(blocks[1], project->motion1Block);
        give(blocks[2], project->motion2Block);
#endif
        if (project->rootGroup) {
            entityGroup *root = project->rootGroup;
            root->children = std::move(elements);
            elements.clear();
            root->nameCounter = nameCounter;
            root->updateBoundingBox(nullptr);
            // The tree lost their items with the reset.
            host().addEntities(std::vector<entityBase *>(root->children.begin(), root->children.end()));
        }
        for (int layer = 0; layer < DOCUMENT_LAYER_COUNT; ++layer)
            document.layerNames[layer] = layerNames[layer];
        project->projectSaved = wasSaved;
        project->projectEmpty = wasEmpty;
        restored = true;
    }

    // The load succeeded: the held project is discarded.
    ~heldProject()
    {
        if (restored)
            return;
        // Elements before the pens they refer to; a scratch group destroys
        // them as the root group would (nested groups, attachments).
        entityGroup scratch(&record, nullptr);
        scratch.children = std::move(elements);
        scratch.removeAll(true);
        for (penData *pen : pens)
            delete pen;
#if !QV_EDITION_TOOL
        for (auto &block : blocks)
            delete[] block.data;
#endif
    }

    heldProject(const heldProject &) = delete;
    heldProject &operator=(const heldProject &) = delete;

private:
#if !QV_EDITION_TOOL
    struct rawBlock {
        uint32_t length = 0;
        uint8_t *data = nullptr;
    };
    static void take(storedConfigBlock &from, rawBlock &to)
    {
        to.length = from.length;
        to.data = from.data;
        from.length = 0;
        from.data = nullptr;
    }
    static void give(rawBlock &from, storedConfigBlock &to)
    {
        to.clear();
        to.length = from.length;
        to.data = from.data;
        from.length = 0;
        from.data = nullptr;
    }
    deviceConfigInfo cardConfig{};
    deviceConfigInfo motionConfig1{};
    deviceConfigInfo motionConfig2{};
    rawBlock blocks[3];
#endif
    projectData &record;
    projectRecord settings{};
    std::vector<penData *> pens;
    decltype(entityGroup::children) elements;
    uint32_t nameCounter = 0;
    wxString layerNames[DOCUMENT_LAYER_COUNT];
    bool wasSaved;
    bool wasEmpty;
    bool restored = false;
};

projectDocument::projectDocument(projectData *project)
    : record(project), selectionGroup(std::make_unique<entityGroup>(nullptr, nullptr))
{
    for (int layer = 0; layer < DOCUMENT_LAYER_COUNT; ++layer)
        layerNames[layer] = defaultLayerName(layer);
    selectionGroup->setProject(project);
}

projectDocument::projectDocument(std::unique_ptr<projectData> project) : projectDocument(project.get())
{
    ownedRecord = std::move(project);
}

projectDocument::~projectDocument()
{
    // The selection never owns its members: whatever is still selected is
    // unlinked, not destroyed, before the group goes.
    selectionGroup->clearList();
}

entityGroup &projectDocument::selection() const
{
    return *selectionGroup;
}

bool projectDocument::saved() const
{
    return record->projectSaved;
}
bool projectDocument::empty() const
{
    return record->projectEmpty;
}
void projectDocument::setSaved(bool saved)
{
    record->projectSaved = saved;
}
void projectDocument::setEmpty(bool empty)
{
    record->projectEmpty = empty;
}
bool projectDocument::holdsUnsavedWork() const
{
    return !record->projectEmpty && !record->projectSaved;
}

wxString projectDocument::layerName(int layer) const
{
    if (layer < 0 || layer >= DOCUMENT_LAYER_COUNT)
        return wxString();
    return layerNames[layer];
}

void projectDocument::setLayerName(int layer, const wxString &layerName)
{
    if (layer >= 0 && layer < DOCUMENT_LAYER_COUNT)
        layerNames[layer] = layerName;
}

wxString projectDocument::defaultLayerName(int layer)
{
    switch (layer) {
    case 0:
        return host().translate("Default layer");
    case 1:
        return host().translate("Top layer");
    case 9:
        return host().translate("Bottom Layer");
    default:
        if (layer > 1 && layer < 9)
            return host().translate("Layer") + wxString::Format(" %d", layer - 1);
        return wxString();
    }
}

wxString projectDocument::dialogFolder(std::initializer_list<wxString> lastUsed)
{
    for (const wxString &folder : lastUsed)
        if (!folder.empty() && wxDirExists(folder))
            return folder;
    if (wxTheApp) {
        const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
        if (!documents.empty() && wxDirExists(documents))
            return documents;
    }
    return wxFileName::GetHomeDir();
}

wxString projectDocument::filePath() const
{
    if (name.empty())
        return wxString();
    if (directory.empty())
        return name;
    return directory + wxFILE_SEP_PATH + name;
}

void projectDocument::setFilePath(const wxString &path)
{
    setFile(wxPathOnly(path), wxFileNameFromPath(path));
}

void projectDocument::setFile(const wxString &fileDirectory, const wxString &fileName)
{
    directory = fileDirectory;
    name = fileName;
}

void projectDocument::addObserver(documentObserver *observer)
{
    if (observer && std::find(observers.begin(), observers.end(), observer) == observers.end())
        observers.push_back(observer);
}

void projectDocument::removeObserver(documentObserver *observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void projectDocument::notifyClosing()
{
    // A copy: an observer may go away while it is told.
    const std::vector<documentObserver *> current = observers;
    for (documentObserver *observer : current)
        observer->projectClosing(*this);
}

void projectDocument::notifyReplaced()
{
    const std::vector<documentObserver *> current = observers;
    for (documentObserver *observer : current)
        observer->projectReplaced(*this);
}

const char *projectDocument::projectExtension()
{
#if QV_EDITION_TOOL
    return ".dare";
#else
    return ".zizer";
#endif
}

const char *projectDocument::projectWildcard()
{
#if QV_EDITION_TOOL
    return "Project files|*.dare;*.DARE|All files|*";
#else
    return "Project files|*.zizer;*.ZIZER|All files|*";
#endif
}

void projectDocument::reset()
{
    notifyClosing();
    selectionGroup->clearList();
    if (record && record->rootGroup) {
        // The views have dropped the tree; the elements forget their items
        // so that deleting them does not reach for items that are gone.
        for (entityBase *child : record->rootGroup->children)
            child->forgetTreeItems();
        record->rootGroup->removeAll(true);
    }
    record->projectEmpty = true;
    for (int layer = 0; layer < DOCUMENT_LAYER_COUNT; ++layer)
        layerNames[layer] = defaultLayerName(layer);
    notifyReplaced();
}

void projectDocument::startNew()
{
    // The elements go before the settings and pens they refer to.
    reset();
    if (record) {
        setProjectDefaults(record);
#if !QV_EDITION_TOOL
        // The device choices survive New, and so does what they set: the
        // card kept gives the new project its field as the working area,
        // as it does to a project that is opened (unless the user's default
        // configuration, read with the defaults, set them up already).
        if (record->cardConfig.deviceKind == DEVICE_KIND_NONE)
            host().deviceSetupAfterLoad(record, false);
#endif
    }
    name.clear();
    saveAsksName = false;
    notifyReplaced();
}

bool projectDocument::newProject(documentUi &ui, const std::function<void()> &beforeReset)
{
    if (record->projectEmpty)
        return false;
    if (!record->projectSaved) {
        const int answer =
            ui.ask(host().translate("Really create a new project?\nThis will delete all the existing data!"),
                   host().translate("Question"), wxYES_NO | wxICON_QUESTION);
        if (answer != wxYES)
            return false;
    }
    if (beforeReset)
        beforeReset();
    startNew();
    return true;
}

bool projectDocument::load(const wxString &path, documentUi &ui)
{
    if (!record)
        return false;
    notifyClosing();
    selectionGroup->clearList();
    if (record->rootGroup)
        for (entityBase *child : record->rootGroup->children)
            child->forgetTreeItems();
    // The current project steps aside, whole, until the file has been read.
    heldProject previous(*this);
    record->projectEmpty = true;
    for (int layer = 0; layer < DOCUMENT_LAYER_COUNT; ++layer)
        layerNames[layer] = defaultLayerName(layer);
    notifyReplaced();
    boxHold boxes;
    // Settings and pens that the file lacks keep the defaults (and the
    // user's default configuration).
    setProjectDefaults(record);

    vadoProject reader;
    int result = PROJECT_LOAD_OK;
    {
        // The element tree lays the file's elements out once, after all of
        // them came.
        struct layoutHold {
            layoutHold() { host().holdTreeLayout(true); }
            ~layoutHold() { host().holdTreeLayout(false); }
        } hold;
        result = reader.load(path, record, false);
    }
    std::vector<heldBox> held = boxes.release();
    if (result == PROJECT_LOAD_OK) {
        showAsOneBox(std::move(held), reader.warningShown());
        record->projectEmpty = false;
        // Elements that could not be read, or that lay beyond where the file
        // was cut, are not in the project: saving it now would lose them,
        // so it counts as changed. (Groups refused at their rebuild are kept
        // as read, and saved so: they leave it saved.)
        record->projectSaved = reader.readWhole();
        // Nor may the first Save replace the file: what it still holds
        // beyond what was read would be gone.
        saveAsksName = !record->projectSaved;
        notifyReplaced();
        return true;
    }

    notifyClosing();
    previous.restore(*this);
    notifyReplaced();
    // What the defaults said while they were read stands in the same box.
    ui.showError(joinedTexts(path + ":\n" + host().translate(vadoProject::loadResultMessage(result)), held),
                 host().translate("Error"));
    return false;
}

bool projectDocument::open(documentUi &ui, bool *failed)
{
    if (failed)
        *failed = false;
    if (holdsUnsavedWork()) {
        const int answer =
            ui.ask(host().translate("Really load a new project?\nThis will delete all the existing data!"),
                   host().translate("Question"), wxYES_NO | wxICON_QUESTION);
        if (answer != wxYES)
            return false;
    }
    wxString path;
    if (!ui.chooseFile(host().translate("Load new project"), lastOpenDirectory, lastOpenFileName, projectWildcard(),
                       false, &path) ||
        path.empty())
        return false;
    // The dialog's path is taken whole: a full path typed into the name
    // field names another folder than the one the dialog shows.
    lastOpenDirectory = wxPathOnly(path);
    lastOpenFileName = wxFileNameFromPath(path);
    if (!load(path, ui)) {
        if (failed)
            *failed = true;
        return false;
    }
    // Only a file that was read becomes the project file: the next Save
    // must not write another project over one that could not be read.
    setFilePath(path);
    return true;
}

bool projectDocument::save(const wxString &path, bool settingsOnly)
{
    if (!record)
        return false;
    vadoProject writer;
    // The writer reports its own failures and leaves the previous file.
    if (writer.save(path, record, settingsOnly) != RESULT_OK)
        return false;
    // The default configuration holds no elements: it saves no project.
    if (!settingsOnly)
        record->projectSaved = true;
    return true;
}

bool projectDocument::saveFile(documentUi &ui)
{
    if (name.empty() || saveAsksName)
        return saveAs(ui);
    return save(filePath(), false);
}

bool projectDocument::saveAs(documentUi &ui)
{
    // The overwrite question is asked here, for the name that is really
    // written (the dialog would ask for the name as typed).
    wxString path;
    if (!ui.chooseFile(host().translate("Save project as") + "...", directory, name, projectWildcard(), true, &path))
        return false;
    if (wxFileNameFromPath(path).empty())
        return false;
    if (!path.EndsWith(projectExtension()))
        path += projectExtension();
    if (wxFileName::Exists(path)) {
        const int answer = ui.ask(
            wxString::Format(host().translate("The file \"%s\" already exists.\nDo you want to replace it?"), path),
            host().translate("Question"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        if (answer != wxYES)
            return false;
    }
    if (!save(path, false))
        return false;
    // A file that was not written does not become the project file.
    setFilePath(path);
    saveAsksName = false;
    return true;
}

#if !QV_EDITION_TOOL
bool projectDocument::saveDefaultConfiguration()
{
    return save(vadoProject::userDefaultsPath(), true);
}

bool projectDocument::loadDefaultConfiguration(documentUi &ui)
{
    const int answer = ui.ask(host().translate("This operation overwrites the current settings and appends new "
                                               "pens!\nDo you really want to proceed with it?"),
                              host().translate("Warning"), wxYES_NO | wxICON_EXCLAMATION);
    if (answer != wxYES || !record)
        return false;
    vadoProject reader;
    reader.readSettingsOnly(true);
    boxHold boxes;
    // The saved and empty flags are left as they are.
    const bool loaded = reader.load(vadoProject::userDefaultsPath(), record, true) == PROJECT_LOAD_OK;
    showAsOneBox(boxes.release(), loaded && reader.warningShown());
    return loaded;
}
#endif
