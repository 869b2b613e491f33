/*
 * Collects the settings of a raster image import and shows a small live preview of their effect.
 * The constructor builds the controls from the settings; their events then meet in OnCommand,
 * which tells them apart by id, with OnScroll and OnKillFocus repackaging theirs as commands. Mode
 * and pen choices go into settings at once, because UpdatePreview and UpdateEnables read them
 * there, while the numeric fields are written on OK. The preview is rebuilt each time from
 * previewSource, an unadjusted copy at preview size.
 */
#include "exchange/ui/DlgImportIMG.h"

#include "exchange/importImage.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/rasterFilters.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <memory>

// clang-format off
wxBEGIN_EVENT_TABLE(DlgImportIMG, wxDialog)
    EVT_BUTTON(wxID_ANY, DlgImportIMG::OnCommand)
    EVT_SCROLL(DlgImportIMG::OnScroll)
    EVT_CLOSE(DlgImportIMG::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace
{
    // The order is shared by sliders, adjustFields, adjustmentSetting, the start values in the
    // constructor and the arguments of adjustImageColours, so a change here has to be made in all
    // of them.
    const char *const ADJUSTMENT_LABELS[6] = {"Brightness",     "Contrast",         "Gamma",
                                              "Correction Red", "Correction Green", "Correction Blue"};

    // Gives the address of the setting behind an adjustment row, so that OK can store the six
    // values in a loop. The index is not checked and must be 0 to 5.
    int32_t *adjustmentSetting(rasterImportSettings & s, int index)
    {
        int32_t *fields[6] = {&s.brightness,    &s.contrast,        &s.gamma,
                              &s.redCorrection, &s.greenCorrection, &s.blueCorrection};
        return fields[index];
    }

} // namespace

// Fits an image into a square of PREVIEW_SIDE without enlarging it. Both sides are divided by the
// longer one, which keeps the aspect: an image twice as wide as high becomes PREVIEW_SIDE wide and
// half that high. A size of 0 x 0, as used when there is no image, gives 1 x 1.
wxSize DlgImportIMG::PreviewSize(int width, int height)
{
    if (width <= PREVIEW_SIDE && height <= PREVIEW_SIDE)
        return wxSize(std::max(1, width), std::max(1, height));
    const double longer = std::max(width, height);
    // A very long or tall image keeps at least one pixel on its short side.
    const int w = std::max(1, static_cast<int>(static_cast<double>(width) * PREVIEW_SIDE / longer));
    const int h = std::max(1, static_cast<int>(static_cast<double>(height) * PREVIEW_SIDE / longer));
    return wxSize(w, h);
}

DlgImportIMG::DlgImportIMG(wxWindow *parent, const wxString &title, projectData *projectRecord, const wxImage *image,
                           rasterImportSettings &runSettings, std::shared_ptr<penBoxGroup> penBoxes)
    : wxDialog(parent, wxID_ANY, title), cancelled(true), scannerButton(nullptr), penBox(nullptr), preview(nullptr),
      previewSource(nullptr), previewBitmap(nullptr), sourceWidth(image && image->IsOk() ? image->GetWidth() : 0),
      sourceHeight(image && image->IsOk() ? image->GetHeight() : 0), project(projectRecord), settings(runSettings)
{
    const rasterImportSettings &s = settings;
    const wxSize previewSize = PreviewSize(sourceWidth, sourceHeight);
    if (image && image->IsOk()) {
        // Scaling happens once, here, so each later slider movement filters only the small
        // picture. Copy is needed because plain wxImage assignment shares the pixel data.
        previewSource = new wxImage(sourceWidth == previewSize.x && sourceHeight == previewSize.y
                                        ? image->Copy()
                                        : image->Scale(previewSize.x, previewSize.y, wxIMAGE_QUALITY_HIGH));
    } else {
        // One black pixel gives the preview steps something to work on when there is no image;
        // sourceWidth and sourceHeight stay 0, which the aspect calculations test for.
        previewSource = new wxImage(1, 1, true);
    }
    preview = new wxImage(previewSource->Copy());

    auto *panel = new wxPanel(this);
    auto *grid = new wxGridBagSizer(2, 4);
    auto text = [panel](const wxString &label) { return new wxStaticText(panel, wxID_ANY, label); };
    // Makes a number field whose Enter key and focus loss both lead to OnCommand under the field's
    // id, so a typed value takes effect either way.
    auto number = [&](int digits, double value) {
        auto *field = new tovaFloatCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(80, -1), wxTE_PROCESS_ENTER, value);
        field->SetDigits(digits);
        field->SetValue(value);
        field->Bind(wxEVT_TEXT_ENTER, &DlgImportIMG::OnCommand, this);
        field->Bind(wxEVT_KILL_FOCUS, &DlgImportIMG::OnKillFocus, this);
        return field;
    };
    const int32_t adjustments[6] = {s.brightness,    s.contrast,        s.gamma,
                                    s.redCorrection, s.greenCorrection, s.blueCorrection};
    for (int i = 0; i < 6; ++i) {
        grid->Add(text(translate(ADJUSTMENT_LABELS[i])), wxGBPosition(i, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
        // The slider start is clamped because a stored value may lie outside its range; the field
        // beside it shows the stored value and is limited when adjustment reads it.
        sliders[i] = new wxSlider(panel, wxID_ANY, std::clamp(adjustments[i], -100, 100), -100, 100, wxDefaultPosition,
                                  wxSize(160, -1), wxSL_HORIZONTAL);
        grid->Add(sliders[i], wxGBPosition(i, 2), wxGBSpan(1, 2), wxEXPAND);
        adjustFields[i] = number(0, adjustments[i]);
        grid->Add(adjustFields[i], wxGBPosition(i, 4));
    }
    invertBox = new wxCheckBox(panel, wxID_ANY, translate("Invert"));
    invertBox->SetValue((s.flags & IMAGE_FLAG_INVERT) != 0);
    // Bound by hand, as the event table covers buttons, scrolling and closing but no check boxes.
    invertBox->Bind(wxEVT_CHECKBOX, &DlgImportIMG::OnCommand, this);
    grid->Add(invertBox, wxGBPosition(6, 0), wxGBSpan(1, 3));
    grid->Add(text(translate("Size")), wxGBPosition(7, 0), wxGBSpan(1, 2));
    grid->Add(text(wxString::Format("%d x %d px", sourceWidth, sourceHeight)), wxGBPosition(7, 2), wxGBSpan(1, 3));
    grid->Add(new wxStaticLine(panel), wxGBPosition(8, 0), wxGBSpan(1, 6), wxEXPAND);

    // The style argument matters for the first button only: wxRB_GROUP opens the group that the
    // later mode buttons join.
    auto modeButton = [&](const char *label, long style) {
        auto *button = new wxRadioButton(panel, wxID_ANY, translate(label), wxDefaultPosition, wxDefaultSize, style);
        button->Bind(wxEVT_RADIOBUTTON, &DlgImportIMG::OnCommand, this);
        return button;
    };
    // Rows are counted from here on, because the scanner row exists in one edition only and shifts
    // everything below it.
    int row = 9;
#if !QV_EDITION_TOOL
    scannerButton = modeButton("Use as scanner bitmap", wxRB_GROUP);
    grid->Add(scannerButton, wxGBPosition(row++, 0), wxGBSpan(1, 5));
    vectoriseButton = modeButton("Vectorise", 0);
#else
    // Here scannerButton stays null, so this button has to open the radio group, and later uses of
    // scannerButton must test it first.
    vectoriseButton = modeButton("Vectorise", wxRB_GROUP);
#endif
    grid->Add(vectoriseButton, wxGBPosition(row++, 0), wxGBSpan(1, 5));
    const wxString indent = "     ";
    grid->Add(text(indent), wxGBPosition(row, 0));
    noiseLabel = text(translate("Noise Threshold"));
    grid->Add(noiseLabel, wxGBPosition(row, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    noiseField = number(2, s.noiseThreshold);
    grid->Add(noiseField, wxGBPosition(row++, 3));
    lineLabel = text(translate("Line Threshold"));
    grid->Add(lineLabel, wxGBPosition(row, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    lineField = number(2, s.lineThreshold);
    grid->Add(lineField, wxGBPosition(row++, 3));
    colourLabel = text(translate("Colours to elements"));
    grid->Add(colourLabel, wxGBPosition(row, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    colourSpin = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS, 1,
                                100, std::clamp(s.colourCount, 1, 100));
    grid->Add(colourSpin, wxGBPosition(row++, 3));
    noOutlineBox = new wxCheckBox(panel, wxID_ANY, translate("Don't create outline"));
    noOutlineBox->SetValue((s.flags & IMAGE_FLAG_NO_OUTLINE) != 0);
    grid->Add(noOutlineBox, wxGBPosition(row++, 1), wxGBSpan(1, 4));

    ditherButton = modeButton("Floyd Steinberg Dithered", 0);
    grid->Add(ditherButton, wxGBPosition(row++, 0), wxGBSpan(1, 5));
    penLabel = text(translate("Assign to pen"));
    grid->Add(penLabel, wxGBPosition(row, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    penBox = new vadoPenComboBox(panel, wxID_ANY, wxCB_READONLY | wxCB_DROPDOWN, project, std::move(penBoxes));
    penBox->Bind(wxEVT_COMBOBOX, &DlgImportIMG::OnCommand, this);
    penBox->Bind(wxEVT_KILL_FOCUS, &DlgImportIMG::OnKillFocus, this);
    grid->Add(penBox, wxGBPosition(row++, 3), wxGBSpan(1, 3));
    overlapLabel = text(translate("Overlap dots"));
    grid->Add(overlapLabel, wxGBPosition(row, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    overlapField = number(2, s.overlap);
    grid->Add(overlapField, wxGBPosition(row, 3));
    percentLabel = text("%");
    grid->Add(percentLabel, wxGBPosition(row++, 4), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    sizeLabel = text(translate("Resulting size"));
    grid->Add(sizeLabel, wxGBPosition(row, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    // A stored size is shown again; with "Keep aspect ratio" its height
    // follows this image's aspect, not the one of the image it came from.
    double width = s.width > 0 ? s.width : sourceWidth * 0.1;
    // Without a stored size one pixel counts as 0.1 mm, so 800 x 600 pixels start as 80 x 60 mm.
    double height = s.height > 0 ? s.height : sourceHeight * 0.1;
    // For example, a stored width of 50 mm with an 800 x 600 image gives 50 * 600 / 800 = 37.5 mm.
    // The clamp uses the same limits as the later reads of the height field.
    if (s.width > 0 && (s.flags & IMAGE_FLAG_KEEP_ASPECT) && sourceWidth > 0)
        height = std::clamp(width * sourceHeight / sourceWidth, 0.001, 1000.0);
    widthField = number(4, width);
    heightField = number(4, height);
    auto *sizeRow = new wxBoxSizer(wxHORIZONTAL);
    sizeRow->Add(widthField);
    sizeRow->Add(heightField, 0, wxLEFT, 4);
    grid->Add(sizeRow, wxGBPosition(row, 3), wxGBSpan(1, 2));
    mmLabel = text(translate("mm"));
    grid->Add(mmLabel, wxGBPosition(row++, 5), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    keepAspectBox = new wxCheckBox(panel, wxID_ANY, translate("Keep aspect ratio"));
    keepAspectBox->SetValue((s.flags & IMAGE_FLAG_KEEP_ASPECT) != 0);
    grid->Add(keepAspectBox, wxGBPosition(row++, 3), wxGBSpan(1, 3));

    lightTableButton = modeButton("Use as light-table image", 0);
    grid->Add(lightTableButton, wxGBPosition(row++, 0), wxGBSpan(1, 5));
    resolutionLabel = text(translate("Resolution"));
    grid->Add(resolutionLabel, wxGBPosition(row, 1), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    resolutionSpin =
        new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS,
                       IMAGE_DPI_MIN, IMAGE_DPI_MAX, std::clamp(s.resolutionDpi, IMAGE_DPI_MIN, IMAGE_DPI_MAX));
    grid->Add(resolutionSpin, wxGBPosition(row, 3));
    dpiLabel = text(translate("dpi"));
    grid->Add(dpiLabel, wxGBPosition(row++, 4), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    greyscaleBox = new wxCheckBox(panel, wxID_ANY, translate("Greyscale"));
    greyscaleBox->SetValue((s.flags & IMAGE_FLAG_GREYSCALE) != 0);
    greyscaleBox->Bind(wxEVT_CHECKBOX, &DlgImportIMG::OnCommand, this);
    grid->Add(greyscaleBox, wxGBPosition(row++, 1), wxGBSpan(1, 4));

    previewBitmap = new wxStaticBitmap(panel, wxID_ANY, wxBitmap(*preview));
    // The preview takes a column of its own beside rows 0 to 12, so its height is spread over many
    // rows instead of stretching one.
    grid->Add(previewBitmap, wxGBPosition(0, 6), wxGBSpan(13, 1), wxALIGN_CENTER | wxALL, 4);
    panel->SetSizer(grid);

    auto *box = new wxBoxSizer(wxVERTICAL);
    box->Add(panel, 1, wxEXPAND | wxALL, 4);
    box->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(box);

    const uint32_t mode = s.mode();
    // A mode that is none of the three named ones selects the scanner button; where that button
    // was not built the pointer is null and the vectorise button is shown as chosen.
    wxRadioButton *current = mode == IMAGE_MODE_VECTORISE     ? vectoriseButton
                             : mode == IMAGE_MODE_DITHER      ? ditherButton
                             : mode == IMAGE_MODE_LIGHT_TABLE ? lightTableButton
                                                              : scannerButton;
    if (!current)
        current = vectoriseButton;
    current->SetValue(true);
    // Both updates read controls from all over the panel, so they can run only after the last one
    // has been created.
    UpdatePreview();
    UpdateEnables();
    Centre(wxBOTH);
}

// The two images belong to the dialog and are no windows, so they are freed here; the child
// windows are destroyed by wxWidgets.
DlgImportIMG::~DlgImportIMG()
{
    delete preview;
    delete previewSource;
}

int DlgImportIMG::adjustment(int index)
{
    return static_cast<int>(std::trunc(adjustFields[index]->GetValue(-100, 100)));
}

// Redoes the whole chain from previewSource: invert, adjust colours, convert to grey, dither.
// Starting from the previous preview instead would pile each adjustment on top of the last.
void DlgImportIMG::UpdatePreview()
{
    delete preview;
    preview = new wxImage(previewSource->Copy());
    if (invertBox->GetValue())
        invertImage(preview);
    int values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = adjustment(i);
    unsigned char *pixels = preview->GetData();
    // Source and target are the same buffer, so the pixels are changed in place. Inversion has
    // already been done, which means brightness and the other adjustments act on the inverted
    // picture.
    adjustImageColours(pixels, pixels, preview->GetWidth(), preview->GetHeight(), values[0], values[1], values[2],
                       values[3], values[4], values[5]);
    // Dither and scanner bitmap are previewed in grey in any case, a light-table image only when
    // its box is ticked, and vectorising keeps the colours.
    const uint32_t mode = settings.mode();
    if (mode == IMAGE_MODE_DITHER || mode == IMAGE_MODE_SCANNER_BITMAP ||
        (mode == IMAGE_MODE_LIGHT_TABLE && greyscaleBox->GetValue()))
        convertToGrey(preview);
    // Comes last because it works on the grey picture made just before.
    if (mode == IMAGE_MODE_DITHER)
        quantiseImageInPlace(preview);
    previewBitmap->SetBitmap(wxBitmap(*preview));
    previewBitmap->Refresh();
}

// Enables the controls of the chosen mode and disables those of the others. The mode comes from
// settings, not from the radio buttons, so applyMode has to run before this. The casts give the
// mixed control pointers the one type that a braced list in a range loop needs.
void DlgImportIMG::UpdateEnables()
{
    const uint32_t mode = settings.mode();
    const bool vectorise = mode == IMAGE_MODE_VECTORISE;
    for (wxWindow *w :
         {static_cast<wxWindow *>(noiseLabel), static_cast<wxWindow *>(noiseField), static_cast<wxWindow *>(lineLabel),
          static_cast<wxWindow *>(lineField), static_cast<wxWindow *>(colourLabel), static_cast<wxWindow *>(colourSpin),
          static_cast<wxWindow *>(noOutlineBox)})
        w->Enable(vectorise);
    const bool dither = mode == IMAGE_MODE_DITHER;
    for (wxWindow *w :
         {static_cast<wxWindow *>(penLabel), static_cast<wxWindow *>(sizeLabel), static_cast<wxWindow *>(widthField),
          static_cast<wxWindow *>(heightField), static_cast<wxWindow *>(mmLabel), static_cast<wxWindow *>(overlapLabel),
          static_cast<wxWindow *>(overlapField), static_cast<wxWindow *>(percentLabel),
          static_cast<wxWindow *>(keepAspectBox)})
        w->Enable(dither);
    // Enabling refills the pen box from the project's pens.
    penBox->Enable(dither);
    // The refill makes it necessary to set the selection again. A negative stored index stands for
    // the default pen; an index past the end, such as 5 in a list of 4 pens, leaves the selection
    // as the refill made it.
    if (dither) {
        const int index = settings.penIndex < 0 ? defaultPenIndex(project) : settings.penIndex;
        if (index >= 0 && static_cast<unsigned>(index) < penBox->GetCount())
            penBox->SetSelection(index);
    }
    const bool lightTable = mode == IMAGE_MODE_LIGHT_TABLE;
    for (wxWindow *w : {static_cast<wxWindow *>(resolutionLabel), static_cast<wxWindow *>(resolutionSpin),
                        static_cast<wxWindow *>(dpiLabel), static_cast<wxWindow *>(greyscaleBox)})
        w->Enable(lightTable);
}

// Replaces the mode bits in settings, leaving the other flags as they are, and brings the radio
// buttons into line. Callers follow it with UpdatePreview, since the picture depends on the mode.
void DlgImportIMG::applyMode(uint32_t mode)
{
    settings.flags = (settings.flags & ~IMAGE_MODE_MASK) | mode;
    for (wxRadioButton *button : {scannerButton, vectoriseButton, ditherButton, lightTableButton}) {
        if (!button)
            continue;
        const bool chosen = (button == scannerButton && mode == IMAGE_MODE_SCANNER_BITMAP) ||
                            (button == vectoriseButton && mode == IMAGE_MODE_VECTORISE) ||
                            (button == ditherButton && mode == IMAGE_MODE_DITHER) ||
                            (button == lightTableButton && mode == IMAGE_MODE_LIGHT_TABLE);
        // Buttons already in the right state are not touched.
        if (button->GetValue() != chosen)
            button->SetValue(chosen);
    }
}

// Handles the controls' events by comparing ids, whatever kind of event they began as. The
// adjustment rows and the two closing buttons return early; everything else runs on to
// UpdateEnables at the end.
void DlgImportIMG::OnCommand(wxCommandEvent &event)
{
    const int id = event.GetId();
    for (int i = 0; i < 6; ++i) {
        if (id == sliders[i]->GetId()) {
            // The slider value must reach the field before UpdatePreview runs, because adjustment
            // reads the field.
            adjustFields[i]->SetValue(sliders[i]->GetValue());
            UpdatePreview();
            UpdateEnables();
            return;
        }
        if (id == adjustFields[i]->GetId()) {
            // The opposite direction: a typed value moves the slider, limited to -100 to 100 and
            // without its fraction.
            sliders[i]->SetValue(adjustment(i));
            UpdatePreview();
            UpdateEnables();
            return;
        }
    }
    if (id == invertBox->GetId() || id == greyscaleBox->GetId()) {
        UpdatePreview();
    } else if (id == noiseField->GetId()) {
        noiseField->GetValue(0, 100);
    } else if (id == overlapField->GetId()) {
        overlapField->GetValue(0, 45);
    } else if (id == penBox->GetId()) {
        const int selected = penBox->GetSelection();
        // Stored at once because UpdateEnables below selects settings.penIndex again; without this
        // the box would jump back to the earlier pen.
        if (selected != wxNOT_FOUND)
            settings.penIndex = selected;
    } else if (id == widthField->GetId()) {
        const double width = widthField->GetValue(0.001, 1000);
        // The division in brackets is pixels per millimetre. With an 800 x 600 image and a width
        // of 40 mm it is 20, which makes the height 600 / 20 = 30 mm.
        if (keepAspectBox->GetValue() && sourceWidth > 0)
            heightField->SetValue(sourceHeight / (sourceWidth / width));
    } else if (id == heightField->GetId()) {
        const double height = heightField->GetValue(0.001, 1000);
        // The same calculation from the other side: a height of 30 mm gives 600 / 30 = 20 pixels
        // per millimetre and a width of 800 / 20 = 40 mm.
        if (keepAspectBox->GetValue() && sourceHeight > 0)
            widthField->SetValue(sourceWidth / (sourceHeight / height));
    } else if (scannerButton && id == scannerButton->GetId()) {
        applyMode(IMAGE_MODE_SCANNER_BITMAP);
        UpdatePreview();
    } else if (id == vectoriseButton->GetId()) {
        applyMode(IMAGE_MODE_VECTORISE);
        UpdatePreview();
    } else if (id == ditherButton->GetId()) {
        applyMode(IMAGE_MODE_DITHER);
        UpdatePreview();
    } else if (id == lightTableButton->GetId()) {
        applyMode(IMAGE_MODE_LIGHT_TABLE);
        UpdatePreview();
    } else if (id == wxID_CANCEL) {
        // No field is copied on this path, but a mode or pen picked earlier is already in
        // settings.
        cancelled = true;
        if (IsModal())
            EndModal(wxID_CANCEL);
        return;
    } else if (id == wxID_OK) {
        rasterImportSettings &s = settings;
        // Changes a single bit and keeps the rest of flags, including the mode that applyMode has
        // put there.
        auto setFlag = [&s](uint32_t bit, bool on) { s.flags = on ? (s.flags | bit) : (s.flags & ~bit); };
        setFlag(IMAGE_FLAG_INVERT, invertBox->GetValue());
        setFlag(IMAGE_FLAG_NO_OUTLINE, noOutlineBox->GetValue());
        setFlag(IMAGE_FLAG_GREYSCALE, greyscaleBox->GetValue());
        for (int i = 0; i < 6; ++i)
            *adjustmentSetting(s, i) = adjustment(i);
        // The fields are read again with their limits, so a value typed just before OK counts even
        // if no focus event came first.
        s.noiseThreshold = noiseField->GetValue(0.01, 100);
        s.lineThreshold = lineField->GetValue(0.01, 100);
        s.width = widthField->GetValue(0.001, 1000);
        s.height = heightField->GetValue(0.001, 1000);
        s.colourCount = colourSpin->GetValue();
        s.overlap = overlapField->GetValue(0, 45);
        const int selected = penBox->GetSelection();
        // An empty selection falls back to the project's default pen rather than storing
        // wxNOT_FOUND.
        s.penIndex = selected != wxNOT_FOUND ? selected : defaultPenIndex(project);
        s.resolutionDpi = resolutionSpin->GetValue();
        // The constructor starts with cancelled set and only this branch clears it, so every other
        // way out counts as a cancel.
        cancelled = false;
        if (IsModal())
            EndModal(wxID_OK);
        return;
    }
    UpdateEnables();
}

void DlgImportIMG::OnScroll(wxScrollEvent &event)
{
    // Slider events arrive as scroll events; passing on just the id is enough, as OnCommand asks
    // the slider itself for its position.
    wxCommandEvent command(wxEVT_BUTTON, event.GetId());
    OnCommand(command);
}

void DlgImportIMG::OnKillFocus(wxFocusEvent &event)
{
    event.Skip();
    // Focus leaves the fields while the dialog is taken down, too.
    if (IsBeingDeleted())
        return;
    // The id is that of the control losing focus, so leaving a field has the same effect as
    // pressing Enter in it, and leaving the pen box stores its selection.
    wxCommandEvent command(wxEVT_BUTTON, event.GetId());
    OnCommand(command);
}

void DlgImportIMG::OnClose(wxCloseEvent &)
{
    // The close box cancels, as the Cancel button does.
    cancelled = true;
    // EndModal applies to a modal run only; otherwise the dialog is hidden and not destroyed. The
    // event is not skipped, so wxDialog's own close handling does not follow.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}
