#pragma once

// The windows behind the element model's host services: the element tree,
// the translation table, message boxes, the parameter notebook, the live pen
// boxes and the GUI thread. Start-up installs one instance with
// setHostServices before anything of the project is created.

#include "model/hostServices.h"

class guiHostServices : public hostServices {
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
    void insertPenInLiveBoxes(int index, const wxString &name, uint32_t colour) override;
    void showWarning(const wxString &message) override;
    wxBookCtrlBase *parameterNotebook() override;
    bool onGuiThread() override;
    // Posts the call to the application's event loop when it comes from
    // another thread; runs it at once on the GUI thread.
    void callOnGuiThread(std::function<void()> call) override;
};

// The program's instance.
guiHostServices &guiServices();
