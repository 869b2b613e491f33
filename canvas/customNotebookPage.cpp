#include "canvas/customNotebookPage.h"

customNotebookPage::customNotebookPage(wxWindow *notebook)
    : wxWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel")
{}

void customNotebookPage::SetEntity(entityBase *) {}
