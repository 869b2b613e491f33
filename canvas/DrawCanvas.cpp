#include "canvas/DrawCanvas.h"

#include "canvas/DrawCanvasSwitcher.h"
#include "canvas/canvasShellPort.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/entitySliceGroup.h"
#include "model/hostCapabilities.h"
#include "model/hostServices.h"
#include "model/pluginHost.h"
#include "model/projectData.h"
#include "model/resultCodes.h"
#include "model/vadoExternalIOLib.h"
#if !QV_EDITION_TOOL
#include "output/ExternalIOLib.h"
#include "output/ui/processCommands.h"
#endif
#include "widgets/resultMessages.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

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

// clang-format off
wxBEGIN_EVENT_TABLE(DrawCanvas, DrawCanvasBase)
    EVT_MENU(wxID_ANY, DrawCanvas::OnMenuEvent)
wxEND_EVENT_TABLE()
    // clang-format on

    DrawCanvas::DrawCanvas(wxWindow *parent, projectDocument &projectDoc, int viewKind)
    : DrawCanvasBase(parent, projectDoc, viewKind), threeD(false)
{
    // The panel lives in the main window's parameter notebook; a canvas
    // made without a main window has none, and a window has one panel.
    canvasPanelParts &parts = PanelParts();
    if (wxBookCtrlBase *parameterNotebook = parts.parameterNotebook; parameterNotebook && !parts.geometryPage) {
        panel.build(parameterNotebook, project, this, parts);
        UpdateElementPanel();
        // These three titles are the same in every language.
        parameterNotebook->AddPage(panel.geometryPage, "Geometry", false, -1);
        parameterNotebook->AddPage(panel.elementPage, "Element", false, -1);
        parameterNotebook->AddPage(panel.layerPage, "Layer", false, -1);
        panel.geometryPage->Layout();
        panel.elementPage->Layout();
        panel.layerPage->Layout();
    }
    if (projectDocument *document = Document())
        document->addObserver(this);
#if !QV_EDITION_TOOL
    // The IO plug-in collections of "flowplugins", unless they were made
    // before (the main window makes them ahead of its canvases); they stay
    // for the rest of the run.
    createIOPluginCollections();
#endif
}

DrawCanvas::~DrawCanvas()
{
    if (projectDocument *document = Document())
        document->removeObserver(this);
}

namespace {

// The canvas's own questions and messages of the project commands that it
// still offers itself (LoadProject, LoadNewProject): modal boxes and the
// file dialog with the canvas as parent.
class canvasDocumentUi : public documentUi {
public:
    explicit canvasDocumentUi(DrawCanvas *canvas) : canvas(canvas) {}
    int ask(const wxString &message, const wxString &caption, long style) override
    {
        wxMessageDialog question(canvas, message, caption, style);
        return question.ShowModal() == wxID_YES ? wxYES : wxNO;
    }
    bool chooseFile(const wxString &message, const wxString &directory, const wxString &fileName,
                    const wxString &wildcard, bool saving, wxString *path) override
    {
        wxFileDialog dialog(canvas, message, directory, fileName, wildcard, saving ? wxFD_SAVE : wxFD_OPEN);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        *path = chosenFilePath(dialog);
        return true;
    }
    void showError(const wxString &message, const wxString &caption) override
    {
        wxMessageDialog box(canvas->Shell().dialogParent(), message, caption, wxOK | wxICON_ERROR | wxCENTRE);
        box.ShowModal();
    }

private:
    DrawCanvas *canvas;
};

} // namespace

wxString chosenFilePath(const wxFileDialog &dialog)
{
    // The path as the dialog returns it, whole: a full path typed into the
    // name field names another folder than the one the dialog shows.
    const wxString path = dialog.GetPath();
    if (!path.empty())
        return path;
    // GTK's chooser reports a path that the program set (a dialog answered
    // without being shown) only once it has caught up; its fields then are
    // all there is.
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
}

void DrawCanvas::projectClosing(projectDocument &)
{
    // Nothing may keep pointing at the elements that go.
    ResetEditState();
    SelectElement(nullptr, false);
    Shell().clearTree();
}

void DrawCanvas::projectReplaced(projectDocument &document)
{
    if (panel.built()) {
        for (int layer = 0; layer < LAYER_COUNT; ++layer)
            panel.layerNameFields[layer]->ChangeValue(document.layerName(layer));
        panel.allLayersBox->SetValue(true);
        for (wxCheckBox *box : PanelParts().layerVisibleBoxes)
            if (box)
                box->SetValue(true);
    }
    UpdateLayerChoice();
}

void DrawCanvas::OnMenuEvent(wxCommandEvent &event)
{
    OnMenuCommand(event);
}

// ---------------------------------------------------------------------------
// Project commands

bool DrawCanvas::SaveProject(wxString fileName, projectData *, bool settingsOnly)
{
    projectDocument *document = Document();
    return document && document->save(fileName, settingsOnly);
}

bool DrawCanvas::LoadProject(wxString path, projectData *)
{
    projectDocument *document = Document();
    if (!document)
        return false;
    canvasDocumentUi ui(this);
    return document->load(path, ui);
}

bool DrawCanvas::LoadNewProject(wxString *directory, wxString *fileName)
{
    return OpenProjectDialog(directory, fileName) == loadOutcome::loaded;
}

loadOutcome DrawCanvas::OpenProjectDialog(wxString *directory, wxString *fileName)
{
    projectDocument *document = Document();
    if (!document)
        return loadOutcome::declined;
    canvasDocumentUi ui(this);
    bool failed = false;
    if (!document->open(ui, &failed))
        return failed ? loadOutcome::failed : loadOutcome::declined;
    if (directory)
        *directory = document->fileDirectory();
    if (fileName)
        *fileName = document->fileName();
    return loadOutcome::loaded;
}

void DrawCanvas::ResetProject(projectData *)
{
    if (projectDocument *document = Document())
        document->reset();
}

void DrawCanvas::UpdateLayerChoice()
{
    // The fields are where the user edits the document's layer names.
    projectDocument *document = Document();
    if (panel.built()) {
        if (document)
            for (int layer = 0; layer < LAYER_COUNT; ++layer)
                document->setLayerName(layer, panel.layerNameFields[layer]->GetValue());
        panel.layerChoice->Clear();
        for (int layer = 0; layer < LAYER_COUNT; ++layer)
            panel.layerChoice->Append(GetLayerName(layer));
    }
    if (Switcher())
        Switcher()->Refresh(true, nullptr);
    else
        Refresh(true, nullptr);
}

wxString DrawCanvas::GetLayerName(int layer) const
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return wxString();
    if (panel.built())
        return panel.layerNameFields[layer]->GetValue();
    if (projectDocument *document = Document())
        return document->layerName(layer);
    return DefaultLayerName(layer);
}

wxString DrawCanvas::DefaultLayerName(int layer)
{
    return projectDocument::defaultLayerName(layer);
}

void DrawCanvas::CancelElementCreation()
{
    vadoExternalIOLib *lib = Document()->creation().interactivePlugin;
    const bool running = lib && !Document()->creation().creationPending && Document()->creation().interactiveElement;
    Document()->creation().interactivePlugin = nullptr;
    Document()->creation().creationPending = false;
    if (!lib)
        return;
    // The creation cannot go on in another view. What was drawn so far
    // stays in the project as it is, and the project says so (else closing
    // would drop it without asking). The tool is shown checked exactly
    // while it is armed (the panel keeps it so): no longer.
    if (running) {
        Document()->creation().interactiveElement = nullptr;
        project->projectEmpty = false;
        markProjectChanged(project);
    }
    Shell().toggleTool(lib->toolId, false);
}

#if !QV_EDITION_TOOL
void DrawCanvas::OpenMarkDialog()
{
    if (projectDocument *document = Document())
        showMarkDialog(this, &selectionGroup, project, document->markSettings());
}
#endif

void DrawCanvas::ResetEditState()
{
    CancelElementCreation();
    Document()->creation().interactiveElement = nullptr;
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
        if (Switcher())
            Switcher()->Zoom(1.15f);
        return true;
    case ID_TOOL_ZOOM_OUT:
        if (Switcher())
            Switcher()->Zoom(0.87f);
        return true;
    case ID_TOOL_ZOOM_AREA:
        if (Switcher())
            Switcher()->ZoomToWorkingArea();
        break;
    case ID_TOOL_ZOOM_SELECTION:
        if (!Switcher() || Switcher()->ZoomToSelection())
            return true;
        break;
    case ID_TOOL_POINT_DRAG:
        pointDragMode = Shell().toolState(ID_TOOL_POINT_DRAG);
        if (CoordinatesGrid())
            CoordinatesGrid()->ClearSelection();
        if (Switcher())
            Switcher()->Refresh(true, nullptr);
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
#if !QV_EDITION_TOOL
        // A slice group, or an element right inside one, selected first:
        // the element may go into a range of its slices instead.
        entitySliceGroup *slices = nullptr;
        if (entityBase *first = selectionGroup.getChildCount() ? selectionGroup.getChild(true) : nullptr) {
            if (first->type == ENTITY_TYPE_SLICE_GROUP)
                slices = static_cast<entitySliceGroup *>(first);
            else if (first->parent && first->parent->type == ENTITY_TYPE_SLICE_GROUP)
                slices = static_cast<entitySliceGroup *>(first->parent);
        }
#endif
        EndPointEdit();
        SelectElement(nullptr, false);
        Shell().unselectAllInTree();
        Document()->creation().interactivePlugin = lib;
        if (lib->descriptor.flags & DESCRIPTOR_FLAG_NO_GEOMETRY) {
            // Elements without geometry of their own need no drawing: they
            // go to the end of the project at once. A refused instance
            // releases the tool as well, so that no later canvas click
            // believes a creation is under way.
            Document()->creation().creationPending = false;
#if !QV_EDITION_TOOL
            if (slices) {
                wxMessageDialog question(Shell().dialogParent(),
                                         translate("Do you want to place this element within the selected slice group "
                                                   "instead at the end of the whole project?"),
                                         translate("Question"), wxYES_NO | wxICON_QUESTION | wxCENTRE);
                if (question.ShowModal() == wxID_YES) {
                    slices->addElementToSlices(lib);
                    Shell().setStatusText(wxString(), false);
                    Document()->creation().interactivePlugin = nullptr;
                    Document()->creation().interactiveElement = nullptr;
                    UpdateElementPanel();
                    project->projectEmpty = false;
                    markProjectChanged(project);
                    return true;
                }
            }
#endif
            entityBase *element = lib->createElement(nullptr, project, false);
            Document()->creation().interactiveElement = element;
            if (!element) {
                Document()->creation().interactivePlugin = nullptr;
                showError(RESULT_NO_MEMORY, wxString());
                return true;
            }
            SelectElement(element, true);
            Shell().setStatusText(wxString(), false);
            Document()->creation().interactivePlugin = nullptr;
            if (CoordinatesGrid())
                CoordinatesGrid()->ClearSelection();
            UpdateElementPanel();
            project->projectEmpty = false;
            markProjectChanged(project);
            Document()->creation().interactiveElement = nullptr;
            return true;
        }
        if (event.IsChecked()) {
            // The next left press on a canvas creates the element.
            Document()->creation().creationPending = true;
            Document()->creation().interactiveElement = nullptr;
            return true;
        }
        Shell().setStatusText(wxString(), false);
        Document()->creation().interactivePlugin = nullptr;
        Document()->creation().creationPending = false;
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
    Shell().setStatusText(wxString(), false);
    entityBase *element = lib->createElement(selected, project, kind != PLUGIN_KIND_ADDITIONAL);
    Document()->creation().interactiveElement = element;
    project->projectEmpty = false;
    markProjectChanged(project);
    if (!element)
        return false;
    entityGroup *root = project ? project->rootGroup : nullptr;
    switch (kind) {
    case PLUGIN_KIND_ADDITIONAL:
        SelectElement(nullptr, false);
        if (root)
            root->updateGeometriesAndRefresh(project, element, false, nullptr);
        SelectElement(element, true);
        if (Switcher())
            Switcher()->Refresh(true, nullptr);
        break;
    case PLUGIN_KIND_POSTPROC:
        if (root)
            root->updateGeometries(project, selected, false, nullptr);
        break;
    case PLUGIN_KIND_INPUT:
        // A primary element takes one data input.
        Shell().enableTool(lib->toolId, false);
        break;
    default:
        break;
    }
    return false;
}

// The point commands for the rows selected in the grid; the grid keeps its
// selection (the event is not passed on).
void DrawCanvas::OnGridCellRightClick(wxGridEvent &)
{
    ShowContextMenu(true);
}
