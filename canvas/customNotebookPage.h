#pragma once

// The base of the parameter pages of built-in elements (split, move and
// slice groups, scanner bitmaps): a plain window in the main window's
// parameter notebook, one per element class for the whole run, pointed at
// the selected element by SetEntity.

#include <wx/window.h>

class entityBase;

class customNotebookPage : public wxWindow {
public:
    explicit customNotebookPage(wxWindow *notebook);
    // Shows the element's parameters; the base shows nothing.
    virtual void SetEntity(entityBase *element);
};
