/*
 * Carries values between the controls of one parameter page and the bitmap being shown. SetEntity
 * takes the element and UpdateControls copies its values into the controls. In the other direction
 * OnCommand finds the changed control by its window id, writes its value into the bitmap and,
 * except for the three marking flags, has the prepared image rebuilt. Slider moves and fields
 * losing focus reach it as command events put together by OnScroll and OnKillFocus. Both
 * directions work on the member entity and do nothing while it is null.
 */
#include "canvas/scannerBitmapNotebookPage.h"

// The tool edition has no scanner bitmap.
#if !QV_EDITION_TOOL

#include "model/entityScannerBitmap.h"
#include "model/hostServices.h"
#include "model/rasterFilters.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>

scannerBitmapNotebookPage::scannerBitmapNotebookPage(wxWindow *notebook, const wxString &title)
    : elementNotebookPage(notebook)
{
    SetName(title);
    auto *grid = new wxGridBagSizer(2, 2);
    auto radio = [this](const char *text, long style) {
        auto *button =
            new wxRadioButton(this, wxID_ANY, host().translate(text), wxDefaultPosition, wxDefaultSize, style);
        bindEdit(button, wxEVT_RADIOBUTTON, &scannerBitmapNotebookPage::OnCommand);
        return button;
    };
    // wxRB_GROUP opens the group, and the next two buttons join it because they are created
    // straight after it without the flag. The order of creation therefore matters.
    greyscale = radio("Greyscale", wxRB_GROUP);
    blackWhite = radio("Black and White", 0);
    dithered = radio("Floyd Steinberg Dithered", 0);
    grid->Add(greyscale, wxGBPosition(0, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
    grid->Add(blackWhite, wxGBPosition(1, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
    grid->Add(dithered, wxGBPosition(2, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);

    // Builds one row and hands its slider and field back through the pointers, so that the
    // handlers can tell them apart by id. The slider spans -100 to 100, the same limits OnCommand
    // passes when it reads a field.
    auto row = [&](int at, const char *text, wxSlider **slider, tovaFloatCtrl **field) {
        grid->Add(new wxStaticText(this, wxID_ANY, host().translate(text)), wxGBPosition(at, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL);
        *slider = new wxSlider(this, wxID_ANY, 0, -100, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
        grid->Add(*slider, wxGBPosition(at, 1), wxDefaultSpan, wxEXPAND);
        bindScrollEdit(*slider, &scannerBitmapNotebookPage::OnScroll);
        *field = new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(60, -1), wxTE_PROCESS_ENTER, 0.0);
        (*field)->SetDigits(0);
        (*field)->SetValue(0.0);
        // A typed number is taken over on Enter or when the field loses focus, not at each
        // keystroke, so half-typed values do not rebuild the image.
        bindEdit(*field, wxEVT_TEXT_ENTER, &scannerBitmapNotebookPage::OnCommand);
        bindEdit(*field, wxEVT_KILL_FOCUS, &scannerBitmapNotebookPage::OnKillFocus);
        grid->Add(*field, wxGBPosition(at, 2), wxDefaultSpan, wxEXPAND);
    };
    row(3, "Brightness", &brightnessSlider, &brightnessField);
    row(4, "Contrast", &contrastSlider, &contrastField);
    row(5, "Gamma", &gammaSlider, &gammaField);

    // The button's text is the same in every language.
    invert = new wxButton(this, wxID_ANY, "Invert");
    bindEdit(invert, wxEVT_BUTTON, &scannerBitmapNotebookPage::OnCommand);
    grid->Add(invert, wxGBPosition(6, 1), wxGBSpan(1, 2));
    grid->Add(new wxStaticLine(this), wxGBPosition(7, 0), wxGBSpan(1, 3), wxEXPAND);

    auto check = [this](const char *text) {
        auto *box = new wxCheckBox(this, wxID_ANY, host().translate(text));
        bindEdit(box, wxEVT_CHECKBOX, &scannerBitmapNotebookPage::OnCommand);
        return box;
    };
    biDirectional = check("Mark Bi-Directional");
    bottomToTop = check("Mark bottom to top");
    noLineIncrement = check("Mark without line increment");
    grid->Add(biDirectional, wxGBPosition(8, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
    grid->Add(bottomToTop, wxGBPosition(9, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
    grid->Add(noLineIncrement, wxGBPosition(10, 0), wxGBSpan(1, 3), wxALIGN_CENTER_VERTICAL);
    // Only the slider column takes up extra width.
    grid->AddGrowableCol(1);
    SetSizer(grid);
    Layout();
}

void scannerBitmapNotebookPage::SetEntity(entityBase *element)
{
    // Comes before UpdateControls, which reads the member entity and not the argument.
    takeShown(element);
    UpdateControls();
    Layout();
}

// The settings, and the start of the source picture: inverting turns every
// colour byte v into 255 - v, never into itself, so its first bytes tell an
// inverted picture at once.
std::string scannerBitmapNotebookPage::editedOf(const entityScannerBitmap &bitmap) const
{
    std::string state =
        bytesOf(bitmap.bitmapMode) + bytesOf(bitmap.brightness) + bytesOf(bitmap.contrast) + bytesOf(bitmap.gamma);
    const wxImage *image = bitmap.sourceImage;
    if (image && image->IsOk() && image->GetData()) {
        // Three bytes per pixel, widened to size_t before multiplying so that a large picture does
        // not overflow int. A 4 x 3 picture has 36 bytes and adds them all; a 100 x 100 one adds
        // only 48, its first 16 pixels.
        const size_t bytes = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight()) * 3;
        state.append(reinterpret_cast<const char *>(image->GetData()), std::min<size_t>(bytes, 48));
    }
    return state;
}

void scannerBitmapNotebookPage::UpdateControls()
{
    if (!entity)
        return;
    // The low four bits hold the mode as a number, the three bits above them are independent
    // flags. With bitmapMode 0x23, the 3 selects greyscale and 0x20 ticks bottomToTop alone.
    switch (entity->bitmapMode & 0xF) {
    case 1:
        dithered->SetValue(true);
        break;
    case 2:
        blackWhite->SetValue(true);
        break;
    case 3:
        greyscale->SetValue(true);
        break;
    default:
        break; // the buttons stay as they are
    }
    biDirectional->SetValue((entity->bitmapMode & 0x10) != 0);
    bottomToTop->SetValue((entity->bitmapMode & 0x20) != 0);
    noLineIncrement->SetValue((entity->bitmapMode & 0x40) != 0);
    brightnessField->SetValue(entity->brightness);
    contrastField->SetValue(entity->contrast);
    gammaField->SetValue(entity->gamma);
    brightnessSlider->SetValue(entity->brightness);
    contrastSlider->SetValue(entity->contrast);
    gammaSlider->SetValue(entity->gamma);
}

void scannerBitmapNotebookPage::OnKillFocus(wxFocusEvent &event)
{
    // Lets the field's own focus handling run too, which wxWidgets needs for focus events.
    event.Skip();
    if (IsBeingDeleted())
        return;
    // Carries the field's id, so leaving a field acts like Enter: the value is written and the
    // image rebuilt even if the text did not change.
    wxCommandEvent command(wxEVT_TEXT_ENTER, event.GetId());
    OnCommand(command);
}

void scannerBitmapNotebookPage::OnScroll(wxScrollEvent &event)
{
    wxCommandEvent command(wxEVT_SLIDER, event.GetId());
    OnCommand(command);
}

void scannerBitmapNotebookPage::OnCommand(wxCommandEvent &event)
{
    if (!entity)
        return;
    const int id = event.GetId();
    // A reference, so the assignments below change the bitmap itself.
    uint32_t &mode = entity->bitmapMode;
    // The flags are options for the card: the prepared image stays.
    if (id == biDirectional->GetId()) {
        setBit(mode, 0x10, biDirectional->GetValue());
        return;
    }
    if (id == bottomToTop->GetId()) {
        setBit(mode, 0x20, bottomToTop->GetValue());
        return;
    }
    if (id == noLineIncrement->GetId()) {
        setBit(mode, 0x40, noLineIncrement->GetValue());
        return;
    }
    // Cuts the fraction off towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    auto fromField = [](tovaFloatCtrl *field) { return static_cast<int32_t>(std::trunc(field->GetValue(-100, 100))); };
    // The mask clears only the mode number and keeps the marking flags: choosing greyscale turns
    // 0x21 into 0x23.
    if (id == greyscale->GetId())
        mode = (mode & ~0xFu) | 3;
    else if (id == blackWhite->GetId())
        mode = (mode & ~0xFu) | 2;
    else if (id == dithered->GetId())
        mode = (mode & ~0xFu) | 1;
    else if (id == brightnessSlider->GetId())
        entity->brightness = brightnessSlider->GetValue();
    else if (id == brightnessField->GetId())
        entity->brightness = fromField(brightnessField);
    else if (id == contrastSlider->GetId())
        entity->contrast = contrastSlider->GetValue();
    else if (id == contrastField->GetId())
        entity->contrast = fromField(contrastField);
    else if (id == gammaSlider->GetId())
        entity->gamma = gammaSlider->GetValue();
    else if (id == gammaField->GetId())
        entity->gamma = fromField(gammaField);
    else if (id == invert->GetId())
        invertImage(entity->sourceImage);
    else
        return;
    // Brings the slider and the field of a value back in step after either was changed. A mode
    // button already shows its choice, and inverting changes no setting that a control displays.
    if (id != greyscale->GetId() && id != blackWhite->GetId() && id != dithered->GetId() && id != invert->GetId())
        UpdateControls();
    // Runs last, so that the image is rebuilt from the values just written.
    entity->reprocess();
}

wxWindow *makeScannerBitmapPage()
{
    wxBookCtrlBase *notebook = host().parameterNotebook();
    if (!notebook)
        return nullptr;
    // The notebook becomes the parent and so destroys the page with itself; no tab is added here.
    auto *page = new scannerBitmapNotebookPage(notebook, host().translate("Scanner Bitmap"));
    // Kept hidden until the canvas shows it for a selected bitmap.
    page->Hide();
    return page;
}

#endif
