#pragma once

// The program's host: the element tree, the translation table, message
// boxes, the parameter notebook and its shared pages, the live pen boxes,
// popup menus, the device setup and the GUI thread. The application object
// owns one instance, which start-up installs with setHostServices before
// anything of the project is created. It serves the main window it is
// given (the window gives itself when it is made and takes itself back
// when it goes); without one its window services do nothing.

#include "model/hostServices.h"

#include <memory>

class MainWin;
class tovaResourceBundle;

class guiHostServices : public hostServices {
public:
    guiHostServices();
    ~guiHostServices() override;

    // The main window served; null before it is made and after it is gone.
    MainWin *window() const { return served; }
    void serve(MainWin *window) { served = window; }

    // The translation table of the run; null until start-up has loaded it
    // (texts stay untranslated). Installing one gives back the previous.
    tovaResourceBundle *translations() const { return table.get(); }
    std::unique_ptr<tovaResourceBundle> replaceTranslations(std::unique_ptr<tovaResourceBundle> translations);

    void addEntity(int position, entityBase *element) override;
    void addEntities(const std::vector<entityBase *> &elements) override;
    void removeEntity(entityBase *element) override;
    void removeEntities(const std::vector<entityBase *> &elements) override;
    void holdTreeLayout(bool hold) override;
    void updateEntity(entityBase *element, bool newIcon) override;
    void selectEntityItem(const wxTreeItemId &item) override;
    void showError(int code, const wxString &name) override;
    // The table's translation, or the text itself without a table.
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

    // The status bar, toolbar, menu bar, element tree, parameter notebook
    // and pen settings dialog of the main window served.
    void setStatusText(const wxString &text, bool temporary) override;
    void setPositionText(const wxString &text) override;
    void enableTool(int id, bool enable) override;
    void toggleTool(int id, bool on) override;
    bool toolState(int id) override;
    void enableMenuItem(int id, bool enable) override;
    void clearTree() override;
    void unselectAllInTree() override;
    void unselectTreeItem(const wxTreeItemId &item) override;
    int parameterPageWidth() override;
    // A page that scrolls, sideways too, where the notebook is smaller than
    // the plug-in's controls want.
    wxWindow *newPluginPage(wxBookCtrlBase *notebook, const wxSize &size) override;
    wxWindow *pluginControls(wxWindow *page) override;
    void togglePenSettingsDialog(int penIndex) override;
    wxWindow *dialogParent() override;
    bool onGuiThread() override;
    // Posts the call to the application's event loop when it comes from
    // another thread; runs it at once on the GUI thread.
    void callOnGuiThread(std::function<void()> call) override;
    // The main window's pages; none without a main window.
    wxWindow *sharedPage(sharedPageKind kind) override;
    // The range dialog over the main window.
    bool askSliceRange(const wxString &title, int *start, int *end, int minimum, int maximum) override;
    // The toolkit's popup menu at the pointer.
    int choosePopupEntry(wxWindow *window, wxMenu &menu) override;
    // The device setup of the device output (laser edition).
    void deviceSetupAfterLoad(projectData *project, bool devicePathsChanged) override;
    // A modal box over the parent; without an application (a command-line
    // run) the base's line on the standard error stream.
    void showDeviceMessage(deviceMessageKind kind, const wxString &message, wxWindow *parent) override;
#if !QV_EDITION_TOOL
    void whileWaitingForDevice() override;
#endif

private:
    MainWin *served = nullptr;
    std::unique_ptr<tovaResourceBundle> table;
};
