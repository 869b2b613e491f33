#pragma once

// The raster import dialog: six colour adjustments with a live preview,
// and what the image becomes (scanner bitmap in the laser edition, traced
// vectors, dithered dots, or a light-table image) with each choice's
// parameters, enabled only while it is chosen. It starts from and writes
// back the raster import settings it is given (the document's, which last
// the run); the image it is given is never changed.

#include <wx/dialog.h>
#include <wx/image.h>

#include <memory>

class penBoxGroup;
class projectData;
struct rasterImportSettings;
class tovaFloatCtrl;
class vadoPenComboBox;
class wxCheckBox;
class wxRadioButton;
class wxSlider;
class wxSpinCtrl;
class wxStaticBitmap;
class wxStaticText;

class DlgImportIMG : public wxDialog {
public:
    // parent is null in the program (the dialog has none); title the
    // translated "Image Import Parameters"; its pen box joins penBoxes
    // (null: a group of its own).
    DlgImportIMG(wxWindow *parent, const wxString &title, projectData *project, const wxImage *image,
                 rasterImportSettings &settings, std::shared_ptr<penBoxGroup> penBoxes = nullptr);
    ~DlgImportIMG() override;

    void UpdatePreview();
    void UpdateEnables();
    void OnCommand(wxCommandEvent &event);
    void OnScroll(wxScrollEvent &event);
    void OnKillFocus(wxFocusEvent &event);
    void OnClose(wxCloseEvent &event);

    // The longest side of the preview, in pixels.
    static constexpr int PREVIEW_SIDE = 260;
    // The preview's size for a source of that size: the longer side 260,
    // neither side below 1.
    static wxSize PreviewSize(int width, int height);

    bool cancelled;
    wxSlider *sliders[6];
    tovaFloatCtrl *adjustFields[6];
    tovaFloatCtrl *noiseField, *lineField, *widthField, *heightField, *overlapField;
    wxSpinCtrl *colourSpin, *resolutionSpin;
    wxRadioButton *scannerButton; // null in the tool edition
    wxRadioButton *vectoriseButton, *ditherButton, *lightTableButton;
    wxCheckBox *invertBox, *keepAspectBox, *noOutlineBox, *greyscaleBox;
    wxStaticText *noiseLabel, *lineLabel, *colourLabel, *sizeLabel, *mmLabel, *penLabel, *overlapLabel, *percentLabel,
        *resolutionLabel, *dpiLabel;
    vadoPenComboBox *penBox;
    wxImage *preview; // what is shown
    wxImage *previewSource; // the scaled source every update starts from
    wxStaticBitmap *previewBitmap;
    int sourceWidth, sourceHeight;
    projectData *project;

private:
    rasterImportSettings &settings;

    void applyMode(uint32_t mode);
    int adjustment(int index);
    wxDECLARE_EVENT_TABLE();
};
