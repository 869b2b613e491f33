#include "canvas/DrawCanvas.h"

#include "canvas/entitySplitGroupNotebookPage.h"
#include "model/entitySplitGroup.h"

#include "app/EntityPanel.h"
#include "app/MainWin.h"
#include "app/resultMessages.h"
#include "app/tovaFloatCtrl.h"
#include "app/tovaResourceBundle.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "model/entityGroup.h"
#include "model/hostCapabilities.h"
#include "model/pluginHost.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#include "model/vadoProject.h"

#if !QV_EDITION_TOOL
#include "output/ExternalIOLib.h"
#endif

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstring>
#include <vector>

namespace {

// The directory, the path separator and the file name; the name alone when
// there is no directory.
wxString joinPath(const wxString &directory, const wxString &fileName)
{
    if (directory.empty())
        return fileName;
    return directory + wxFILE_SEP_PATH + fileName;
}

#if !QV_EDITION_TOOL
// The device choices and their stored configuration, which the built-in
// defaults keep: a load that fails part-way must not leave what it had read
// of them.
class deviceChoices {
public:
    explicit deviceChoices(const projectData *project)
    {
        std::memcpy(paths[0], project->scannerCardPath, DEVICE_PATH_FIELD_SIZE);
        std::memcpy(paths[1], project->motionController1Path, DEVICE_PATH_FIELD_SIZE);
        std::memcpy(paths[2], project->motionController2Path, DEVICE_PATH_FIELD_SIZE);
        keep(project->cardBlock, blocks[0]);
        keep(project->motion1Block, blocks[1]);
        keep(project->motion2Block, blocks[2]);
    }
    void restore(projectData *project) const
    {
        std::memcpy(project->scannerCardPath, paths[0], DEVICE_PATH_FIELD_SIZE);
        std::memcpy(project->motionController1Path, paths[1], DEVICE_PATH_FIELD_SIZE);
        std::memcpy(project->motionController2Path, paths[2], DEVICE_PATH_FIELD_SIZE);
        project->cardBlock.assign(blocks[0].data(), static_cast<uint32_t>(blocks[0].size()));
        project->motion1Block.assign(blocks[1].data(), static_cast<uint32_t>(blocks[1].size()));
        project->motion2Block.assign(blocks[2].data(), static_cast<uint32_t>(blocks[2].size()));
    }

private:
    static void keep(const storedConfigBlock &block, std::vector<uint8_t> &copy)
    {
        if (block.data && block.length > 0)
            copy.assign(block.data, block.data + block.length);
    }
    uint8_t paths[3][DEVICE_PATH_FIELD_SIZE];
    std::vector<uint8_t> blocks[3];
};
#else
// The tool edition's record names no devices.
class deviceChoices {
public:
    explicit deviceChoices(const projectData *) {}
    void restore(projectData *) const {}
};
#endif

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(DrawCanvas, DrawCanvasBase)
    EVT_MENU(wxID_ANY, DrawCanvas::OnMenuEvent)
wxEND_EVENT_TABLE()
// clang-format on

DrawCanvas::DrawCanvas(wxWindow *parent, projectData *project, int viewKind)
    : DrawCanvasBase(parent, project, viewKind), threeD(false)
{
    // The panel lives in the main window's parameter notebook; a canvas
    // made without a main window has none.
    if (parameterNotebook) {
        // The split groups' shared page is made in the notebook by the first
        // split group.
        entitySplitGroup::setPageFactory(makeSplitGroupPage);
        panel.build(parameterNotebook, project, this);
        UpdateElementPanel();
        // These three titles are the same in every language.
        parameterNotebook->AddPage(geometryPage, "Geometry", false, -1);
        parameterNotebook->AddPage(panel.elementPage, "Element", false, -1);
        parameterNotebook->AddPage(panel.layerPage, "Layer", false, -1);
        geometryPage->Layout();
        panel.elementPage->Layout();
        panel.layerPage->Layout();
    }
#if !QV_EDITION_TOOL
    createIOPluginCollections();
#endif
}

DrawCanvas::~DrawCanvas() = default;

void DrawCanvas::OnMenuEvent(wxCommandEvent &event) { OnMenuCommand(event); }

void DrawCanvas::OnMenuCommand(wxCommandEvent &)
{
    // The element commands (group, ungroup, merge, split, optimise, reduce,
    // duplicate, the point and line edits, delete, the active groups and
    // extrude) come with the element operations. Each of them that changes
    // the project calls markProjectChanged().
}

// ---------------------------------------------------------------------------
// Project commands

bool DrawCanvas::SaveProject(wxString fileName, projectData *project, bool settingsOnly)
{
    vadoProject writer;
    // The writer reports its own failures and leaves the previous file.
    if (writer.save(fileName, project, settingsOnly) != RESULT_OK)
        return false;
    // The default configuration holds no elements: it saves no project.
    if (!settingsOnly)
        projectSaved = true;
    return true;
}

bool DrawCanvas::LoadProject(wxString path, projectData *project)
{
    if (!project)
        return false;
    ResetProject(project);
    setProjectDefaults(project);
    const deviceChoices before(project);

    vadoProject reader;
    const int result = reader.load(path, project, false);
    if (result == PROJECT_LOAD_OK) {
        UpdateLayerChoice();
        projectEmpty = false;
        // Elements that could not be read are not in the project: saving it
        // now would lose them, so it counts as changed.
        if (reader.droppedElements() == 0)
            projectSaved = true;
        return true;
    }

    // Whatever the reader took in before it failed goes again: a clean
    // default project remains.
    ResetProject(project);
    setProjectDefaults(project);
    before.restore(project);
    UpdateLayerChoice();
    const wxString message = path + ":\n" + translate(vadoProject::loadResultMessage(result));
    wxMessageDialog box(mainWindow, message, translate("Error"), wxOK | wxICON_ERROR | wxCENTRE);
    box.ShowModal();
    return false;
}

bool DrawCanvas::LoadNewProject(wxString *directory, wxString *fileName)
{
    return OpenProjectDialog(directory, fileName) == loadOutcome::loaded;
}

loadOutcome DrawCanvas::OpenProjectDialog(wxString *directory, wxString *fileName)
{
    if (!projectEmpty && !projectSaved) {
        wxMessageDialog question(this, translate("Really load a new project?\nThis will delete all the existing data!"),
                                 translate("Question"), wxYES_NO | wxICON_QUESTION);
        if (question.ShowModal() != wxID_YES)
            return loadOutcome::declined;
    }

    wxFileDialog dialog(this, translate("Load new project"), loadDirectory, loadFileName, MainWin::ProjectWildcard(),
                        wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK)
        return loadOutcome::declined;
    loadDirectory = dialog.GetDirectory();
    loadFileName = dialog.GetFilename();

    ResetProject(project);
    if (!LoadProject(joinPath(loadDirectory, loadFileName), project))
        return loadOutcome::failed;
    // The caller takes the name over for its next Save only now: a file
    // that could not be read must not be overwritten with another project.
    if (directory)
        *directory = loadDirectory;
    if (fileName)
        *fileName = loadFileName;
    return loadOutcome::loaded;
}

void DrawCanvas::ResetProject(projectData *project)
{
    // Nothing may keep pointing at the elements that go below.
    ResetEditState();
    SelectElement(nullptr, false);

    // The tree goes at once; the elements forget their items first so that
    // deleting them does not reach for items that are gone.
    if (project && project->rootGroup)
        for (entityBase *child : project->rootGroup->children)
            child->forgetTreeItems();
    if (elementTree)
        elementTree->Clear();
    projectEmpty = true;

    if (panel.built()) {
        for (int layer = 0; layer < LAYER_COUNT; ++layer)
            panel.layerNameFields[layer]->ChangeValue(DefaultLayerName(layer));
        panel.allLayersBox->SetValue(true);
        for (wxCheckBox *box : layerVisibleBoxes)
            if (box)
                box->SetValue(true);
    }

    if (project && project->rootGroup)
        project->rootGroup->removeAll(true);
    UpdateLayerChoice();
}

void DrawCanvas::UpdateLayerChoice()
{
    if (panel.built()) {
        panel.layerChoice->Clear();
        for (int layer = 0; layer < LAYER_COUNT; ++layer)
            panel.layerChoice->Append(GetLayerName(layer));
    }
    if (canvasSwitcher)
        canvasSwitcher->Refresh(true, nullptr);
    else
        Refresh(true, nullptr);
}

wxString DrawCanvas::GetLayerName(int layer) const
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return wxString();
    if (panel.built())
        return panel.layerNameFields[layer]->GetValue();
    return DefaultLayerName(layer);
}

wxString DrawCanvas::DefaultLayerName(int layer)
{
    switch (layer) {
    case 0:
        return translate("Default layer");
    case 1:
        return translate("Top layer");
    case 9:
        return translate("Bottom Layer");
    default:
        if (layer > 1 && layer < 9)
            return translate("Layer") + wxString::Format(" %d", layer - 1);
        return wxString();
    }
}

void DrawCanvas::CancelElementCreation()
{
    vadoExternalIOLib *lib = interactivePlugin;
    const bool running = lib && !creationPending && interactiveElement;
    interactivePlugin = nullptr;
    creationPending = false;
    if (!lib)
        return;
    // The creation cannot go on in another view. What was drawn so far
    // stays in the project as it is, and the project says so; the tool no
    // longer shows itself in use.
    if (running) {
        interactiveElement = nullptr;
        projectEmpty = false;
        markProjectChanged();
    }
    setStatusText(wxString(), false);
    if (mainToolBar)
        mainToolBar->ToggleTool(lib->toolId, false);
}

void DrawCanvas::ResetEditState()
{
    CancelElementCreation();
    interactiveElement = nullptr;
    if (HasCapture())
        ReleaseMouse();
    EndPointEdit();
    dragging = false;
    dragElement = nullptr;
    dragIndex = -1;
    editMode = 0;
    pairIndex = -1;
}

// ---------------------------------------------------------------------------
// Property panel

// UpdateElementPanel, the values, the grid and the panel edits are in
// DrawCanvasPanel.cpp.

void DrawCanvas::NotifySelectionPlugin()
{
#if QV_EDITION_TOOL
    const uint32_t capabilities = 0;
#else
    const uint32_t capabilities = is3DAvailable(project) ? 3 : 1;
#endif
    if (selectionGroup.getChildCount() != 1)
        return;
    entityBase *element = selectionGroup.getChild(true);
    if (element && element->plugin && element->pluginInstanceCreated && element->plugin->vado_select)
        element->plugin->vado_select(element, capabilities, SELECT_REASON_REFRESH);
}

bool DrawCanvas::AddElement(wxCommandEvent &event)
{
    switch (event.GetId()) {
    case ID_TOOL_ZOOM_IN:
        if (canvasSwitcher)
            canvasSwitcher->Zoom(1.15f);
        return true;
    case ID_TOOL_ZOOM_OUT:
        if (canvasSwitcher)
            canvasSwitcher->Zoom(0.87f);
        return true;
    case ID_TOOL_ZOOM_AREA:
        if (canvasSwitcher)
            canvasSwitcher->ZoomToWorkingArea();
        break;
    case ID_TOOL_ZOOM_SELECTION:
        if (!canvasSwitcher || canvasSwitcher->ZoomToSelection())
            return true;
        break;
    case ID_TOOL_POINT_DRAG:
        if (mainToolBar)
            pointDragMode = mainToolBar->GetToolState(ID_TOOL_POINT_DRAG);
        if (coordinatesGrid)
            coordinatesGrid->ClearSelection();
        if (canvasSwitcher)
            canvasSwitcher->Refresh(true, nullptr);
        break;
    default:
        break;
    }
    return AddPluginElement(event);
}

bool DrawCanvas::AddPluginElement(wxCommandEvent &event)
{
    const int id = event.GetId();
    entityBase *selected = selectionGroup.getChildCount() == 1 ? selectionGroup.getChild(true) : nullptr;

    if (vadoExternalIOLib *lib = primaryPluginLibs ? primaryPluginLibs->findByToolId(id) : nullptr) {
        EndPointEdit();
        SelectElement(nullptr, false);
        if (elementTree)
            elementTree->UnselectAll();
        interactivePlugin = lib;
        if (lib->descriptor.flags & DESCRIPTOR_FLAG_NO_GEOMETRY) {
            // Elements without geometry of their own need no drawing: they
            // go to the end of the project at once. A refused instance
            // releases the tool as well, so that no later canvas click
            // believes a creation is under way.
            creationPending = false;
            entityBase *element = lib->createElement(nullptr, project, false);
            interactiveElement = element;
            if (!element) {
                interactivePlugin = nullptr;
                showError(RESULT_NO_MEMORY, wxString());
                return true;
            }
            SelectElement(element, true);
            setStatusText(wxString(), false);
            interactivePlugin = nullptr;
            if (coordinatesGrid)
                coordinatesGrid->ClearSelection();
            UpdateElementPanel();
            projectEmpty = false;
            markProjectChanged();
            interactiveElement = nullptr;
            return true;
        }
        if (event.IsChecked()) {
            // The next left press on a canvas creates the element.
            creationPending = true;
            interactiveElement = nullptr;
            return true;
        }
        setStatusText(wxString(), false);
        interactivePlugin = nullptr;
        creationPending = false;
        return true;
    }

    if (!selected || (selected->type != ENTITY_TYPE_PRIMARY && selected->type != ENTITY_TYPE_GROUP &&
                      selected->type != ENTITY_TYPE_SLICE_GROUP))
        return false;

    vadoExternalIOLib *lib = nullptr;
    int kind = 0;
    for (vadoExternalIOLibs *list : {additionalPluginLibs, postprocPluginLibs, inputPluginLibs}) {
        if (list && (lib = list->findByToolId(id)) != nullptr) {
            kind = lib->kind;
            break;
        }
    }
    if (!lib)
        return false;

    EndPointEdit();
    setStatusText(wxString(), false);
    entityBase *element = lib->createElement(selected, project, kind != PLUGIN_KIND_ADDITIONAL);
    interactiveElement = element;
    projectEmpty = false;
    markProjectChanged();
    if (!element)
        return false;
    entityGroup *root = project ? project->rootGroup : nullptr;
    switch (kind) {
    case PLUGIN_KIND_ADDITIONAL:
        SelectElement(nullptr, false);
        if (root)
            root->updateGeometriesAndRefresh(project, element, false, nullptr);
        SelectElement(element, true);
        if (canvasSwitcher)
            canvasSwitcher->Refresh(true, nullptr);
        break;
    case PLUGIN_KIND_POSTPROC:
        if (root)
            root->updateGeometries(project, selected, false, nullptr);
        break;
    case PLUGIN_KIND_INPUT:
        // A primary element takes one data input.
        if (mainToolBar)
            mainToolBar->EnableTool(lib->toolId, false);
        break;
    default:
        break;
    }
    return false;
}

// The point commands for the rows selected in the grid; the grid keeps its
// selection (the event is not passed on).
void DrawCanvas::OnGridCellRightClick(wxGridEvent &) { ShowContextMenu(true); }
