#pragma once

// The windows behind the element model's host services: the element tree,
// the translation table, message boxes, the parameter notebook, the live pen
// boxes and the GUI thread. Start-up installs one instance with
// setHostServices before anything of the project is created.

#include "canvas/canvasShellPort.h"
#include "model/hostServices.h"

// Also the canvas's shell port: the status bar, toolbar, menu bar, element
// tree and parameter notebook of the main window.
class guiHostServices : public hostServices, public canvasShellPort {
public:
    void addEntity(int position, entityBase *element) override;
    void removeEntity(entityBase *element) override;
    void updateEntity(entityBase *element, bool newIcon) override;
    void selectEntityItem(const wxTreeItemId &item) override;
    void showError(int code, const wxString &name) override;
    wxString translate(const wxString &text) override;
    void fillCoordinateGrid(bool force) override;
    void refreshCanvas() override;
    void pulseProgress(wxProgressDialog *progress, const wxString &message) override;
    std::unique_ptr<progressCallback> beginProgress(const wxString &title, const wxString &message, int maximum,
                                                    bool hideAtEnd) override;
    void insertPenInLiveBoxes(int index, const wxString &name, uint32_t colour) override;
    void showWarning(const wxString &message) override;
    void showErrorMessage(const wxString &message) override;
    wxBookCtrlBase *parameterNotebook() override;

    // The canvas's port.
    void setStatusText(const wxString &text, bool temporary) override;
    void setPositionText(const wxString &text) override;
    void enableTool(int id, bool enable) override;
    void toggleTool(int id, bool on) override;
    bool toolState(int id) override;
    void enableMenuItem(int id, bool enable) override;
    void clearTree() override;
    void unselectAllInTree() override;
    void selectTreeItem(const wxTreeItemId &item) override;
    void unselectTreeItem(const wxTreeItemId &item) override;
    void updateTreeItem(entityBase *element, bool newIcon) override;
    wxWindow *emptyParameterPage() override;
    int parameterPageWidth() override;
    void closePenSettingsDialog() override;
    void togglePenSettingsDialog(int penIndex) override;
    wxWindow *dialogParent() override;
    bool onGuiThread() override;
    // Posts the call to the application's event loop when it comes from
    // another thread; runs it at once on the GUI thread.
    void callOnGuiThread(std::function<void()> call) override;
};

// The program's instance.
guiHostServices &guiServices();
