#include "canvas/customNotebookPage.h"

customNotebookPage::customNotebookPage(wxWindow *notebook) : scrolledPage(notebook) {}

void customNotebookPage::SetEntity(entityBase *) {}
