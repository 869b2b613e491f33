#pragma once

// The scanner bitmap's parameter page: processing mode, brightness,
// contrast and gamma, inverting the source picture, and the three marking
// flags. One page serves every scanner bitmap of the run; every change is
// written into the shown bitmap and its prepared image is rebuilt at once.

#include "canvas/customNotebookPage.h"

#include <wx/event.h>

class entityScannerBitmap;
class tovaFloatCtrl;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxSlider;

class scannerBitmapNotebookPage : public elementNotebookPage<entityScannerBitmap, ENTITY_TYPE_SCANNER_BITMAP> {
public:
    // title: the descriptor's name; the notebook tab shows it, not the page.
    scannerBitmapNotebookPage(wxWindow *notebook, const wxString &title);

    void SetEntity(entityBase *element) override;
    // Shows the bitmap's settings.
    void UpdateControls();

    void OnCommand(wxCommandEvent &event);
    void OnKillFocus(wxFocusEvent &event);
    void OnScroll(wxScrollEvent &event);

    wxRadioButton *greyscale, *blackWhite, *dithered;
    wxSlider *brightnessSlider, *contrastSlider, *gammaSlider;
    tovaFloatCtrl *brightnessField, *contrastField, *gammaField;
    wxButton *invert;
    wxCheckBox *biDirectional, *bottomToTop, *noLineIncrement;

protected:
    std::string editedOf(const entityScannerBitmap &bitmap) const override;
};

// Makes the page in the host's parameter notebook (none headless); the
// scanner bitmap asks the host, whose main window makes it once.
wxWindow *makeScannerBitmapPage();
