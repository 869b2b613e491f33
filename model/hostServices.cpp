#include "model/hostServices.h"

hostServices::~hostServices() = default;

void hostServices::addEntity(int, entityBase *) {}
void hostServices::removeEntity(entityBase *) {}
void hostServices::updateEntity(entityBase *, bool) {}
void hostServices::selectEntityItem(const wxTreeItemId &) {}
void hostServices::showError(int, const wxString &) {}
wxString hostServices::translate(const wxString &text) { return text; }
void hostServices::fillCoordinateGrid(bool) {}
void hostServices::refreshCanvas() {}
void hostServices::pulseProgress(wxProgressDialog *, const wxString &) {}
void hostServices::insertPenInLiveBoxes(int, const wxString &, uint32_t) {}

namespace {
hostServices silentServices;
hostServices *installed = &silentServices;
}

hostServices &host() { return *installed; }

void setHostServices(hostServices *services) { installed = services ? services : &silentServices; }
