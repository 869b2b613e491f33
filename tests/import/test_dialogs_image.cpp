// The raster import dialog under a real display: its start values, the
// preview, the size fields, and what OK and Cancel leave in the settings.

#include <gtest/gtest.h>

#include "exchange/importImage.h"
#include "exchange/ui/DlgImportIMG.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <cstring>
#include <memory>

namespace {

// Calls the raster dialog's handlers directly with hand-made events, then checks the fields, the
// preview's pixels and the settings. The fixture holds one project and one settings object, and
// each open() passes both to a new dialog, so what one dialog leaves behind is what the next one
// starts from. Numbers are read from the displayed text through the base class's GetValue and the
// control's own ParseText, so they are compared as the user would see them.
double shown(tovaFloatCtrl *field)
{
    return tovaFloatCtrl::ParseText(field->wxTextCtrl::GetValue());
}

class imageDialogTest : public ::testing::Test {
protected:
    projectData project;
    rasterImportSettings imageImportSettings; // the run's, as the document keeps them
    void SetUp() override { setProjectDefaults(&project); }

    // A single colour whose channels differ, so that isGrey can tell a colour preview from a grey
    // one by one pixel.
    static wxImage picture(int width, int height)
    {
        // False skips clearing the pixels; the loop writes all three bytes of each one.
        wxImage image(width, height, false);
        unsigned char *p = image.GetData();
        for (int i = 0; i < width * height; ++i) {
            p[i * 3] = 250; // red
            p[i * 3 + 1] = 20;
            p[i * 3 + 2] = 20;
        }
        return image;
    }
    // The dialog receives the image's address. The tests declare the image before the dialog, so
    // it is still there when the dialog is destroyed.
    std::unique_ptr<DlgImportIMG> open(const wxImage &image)
    {
        return std::make_unique<DlgImportIMG>(nullptr, "Image Import Parameters", &project, &image,
                                              imageImportSettings);
    }
    // Needs neither a shown dialog nor a modal loop, so the same dialog can take Cancel and then
    // OK.
    static void press(DlgImportIMG &dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        dialog.OnCommand(event);
    }
    static void leave(DlgImportIMG &dialog, tovaFloatCtrl *field, const wxString &text)
    {
        // ChangeValue sends no text event, so the dialog reacts to the new text only through the
        // focus handler called below.
        field->ChangeValue(text);
        wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
        dialog.OnKillFocus(focus);
    }
    static void choose(DlgImportIMG &dialog, wxRadioButton *button)
    {
        button->SetValue(true);
        // Setting a radio button from code sends no event, so the dialog has to be told of the new
        // mode by hand.
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        dialog.OnCommand(event);
    }
    static bool isGrey(const wxImage *image)
    {
        const unsigned char *p = image->GetData();
        return p[0] == p[1] && p[1] == p[2];
    }
};

TEST(imageDialogPreview, PreviewSizes)
{
    struct {
        // The longer side is brought down to 260, the other follows truncated but never below 1,
        // and small pictures are not enlarged: 333 * 260 / 1000 = 86.58 gives 86, and 10 * 260 /
        // 100000 = 0.026 gives 1.
        int width, height, previewWidth, previewHeight;
    } rows[] = {{1000, 333, 260, 86}, {260, 100, 260, 100}, {100000, 10, 260, 1}, {3, 50000, 1, 260}, {1, 1, 1, 1}};
    for (const auto &r : rows) {
        const wxSize size = DlgImportIMG::PreviewSize(r.width, r.height);
        EXPECT_EQ(size.x, r.previewWidth) << r.width << "x" << r.height;
        EXPECT_EQ(size.y, r.previewHeight) << r.width << "x" << r.height;
    }
}

TEST_F(imageDialogTest, StartValuesAndThePreview)
{
    wxImage image = picture(1000, 500);
    auto dialog = open(image);
    EXPECT_EQ(dialog->preview->GetWidth(), 260);
    EXPECT_EQ(dialog->preview->GetHeight(), 130);
    // The width starts at 100 and the height follows the picture: 100 * 500 / 1000 = 50.
    EXPECT_DOUBLE_EQ(shown(dialog->widthField), 100.0);
    EXPECT_DOUBLE_EQ(shown(dialog->heightField), 50.0);
    EXPECT_EQ(dialog->widthField->wxTextCtrl::GetValue(), "100.0000");
    EXPECT_TRUE(dialog->keepAspectBox->GetValue());
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(dialog->scannerButton, nullptr);
    EXPECT_TRUE(dialog->scannerButton->GetValue());
    // Scanner bitmap mode shows grey, vectorising the colours.
    EXPECT_TRUE(isGrey(dialog->preview));
    choose(*dialog, dialog->vectoriseButton);
    EXPECT_FALSE(isGrey(dialog->preview));
    EXPECT_TRUE(dialog->noiseField->IsEnabled());
    // Vectorising turns the size fields off; dithering, chosen next, turns them on again and the
    // noise field off.
    EXPECT_FALSE(dialog->widthField->IsEnabled());
    choose(*dialog, dialog->ditherButton);
    EXPECT_TRUE(dialog->widthField->IsEnabled());
    EXPECT_TRUE(dialog->penBox->IsEnabled());
    EXPECT_EQ(dialog->penBox->GetSelection(), 0);
    const unsigned char v = dialog->preview->GetData()[0];
    EXPECT_TRUE(v == 0 || v == 255) << "the dither preview is black and white";
    EXPECT_FALSE(dialog->noiseField->IsEnabled());
    EXPECT_FALSE(dialog->resolutionSpin->IsEnabled());
}

TEST_F(imageDialogTest, AdjustmentsAreClampedAndFollowEachOther)
{
    wxImage image = picture(40, 20);
    auto dialog = open(image);
    // 150 lies above the upper limit of 100; the clamped value has to reach the slider as well as
    // the text.
    leave(*dialog, dialog->adjustFields[0], "150");
    EXPECT_DOUBLE_EQ(shown(dialog->adjustFields[0]), 100.0);
    EXPECT_EQ(dialog->sliders[0]->GetValue(), 100);
    // The other direction, from slider to field. SetValue sends no scroll event, so one is built
    // with the slider's id.
    dialog->sliders[2]->SetValue(-30);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, dialog->sliders[2]->GetId());
    dialog->OnScroll(scroll);
    EXPECT_DOUBLE_EQ(shown(dialog->adjustFields[2]), -30.0);
    // Cancel keeps the stored adjustments; OK stores them.
    press(*dialog, wxID_CANCEL);
    EXPECT_TRUE(dialog->cancelled);
    EXPECT_EQ(imageImportSettings.brightness, 0);
    // OK on the dialog that was just cancelled: it clears the flag and stores the adjustments
    // Cancel had left alone.
    press(*dialog, wxID_OK);
    EXPECT_FALSE(dialog->cancelled);
    EXPECT_EQ(imageImportSettings.brightness, 100);
    EXPECT_EQ(imageImportSettings.gamma, -30);
}

TEST_F(imageDialogTest, SizeFieldsKeepTheAspect)
{
    wxImage image = picture(1000, 500);
    auto dialog = open(image);
    // The picture is twice as wide as high, so a width of 50 makes the height 25.
    leave(*dialog, dialog->widthField, "50");
    EXPECT_DOUBLE_EQ(shown(dialog->heightField), 25.0);
    // Empty text does not restore the old width; it ends at the field's lower limit.
    leave(*dialog, dialog->widthField, "");
    EXPECT_DOUBLE_EQ(shown(dialog->widthField), 0.001);
    // The height can lead too: 100 * 1000 / 500 = 200.
    leave(*dialog, dialog->heightField, "100");
    EXPECT_DOUBLE_EQ(shown(dialog->widthField), 200.0);
    // With the box off, a new width of 10 leaves the height at 100, and OK stores the pair
    // although it no longer fits the picture.
    dialog->keepAspectBox->SetValue(false);
    leave(*dialog, dialog->widthField, "10");
    EXPECT_DOUBLE_EQ(shown(dialog->heightField), 100.0);
    press(*dialog, wxID_OK);
    EXPECT_DOUBLE_EQ(imageImportSettings.width, 10.0);
    EXPECT_DOUBLE_EQ(imageImportSettings.height, 100.0);
    EXPECT_TRUE(imageImportSettings.flags & IMAGE_FLAG_KEEP_ASPECT) << "the box starts checked again";

    // The next image is square: its height follows its own aspect, not the
    // stored 10 x 100.
    wxImage square = picture(300, 300);
    // The stored width of 10 is kept and the height is worked out anew: 10 * 300 / 300 = 10.
    auto next = open(square);
    EXPECT_TRUE(next->keepAspectBox->GetValue());
    EXPECT_DOUBLE_EQ(shown(next->widthField), 10.0);
    EXPECT_DOUBLE_EQ(shown(next->heightField), 10.0);
}

TEST_F(imageDialogTest, ModeSurvivesCancelAndThresholdsAreStoredInRange)
{
    wxImage image = picture(20, 20);
    auto dialog = open(image);
    choose(*dialog, dialog->ditherButton);
    // Unlike the adjustments, the chosen mode stays in the settings after Cancel, and the second
    // dialog starts with it.
    press(*dialog, wxID_CANCEL);
    EXPECT_EQ(imageImportSettings.mode(), uint32_t(IMAGE_MODE_DITHER));

    auto second = open(image);
    EXPECT_TRUE(second->ditherButton->GetValue());
    choose(*second, second->vectoriseButton);
    // The noise threshold has two lower limits: the field lets 0 stand, while OK stores at least
    // 0.01.
    leave(*second, second->noiseField, "0");
    EXPECT_DOUBLE_EQ(shown(second->noiseField), 0.0) << "leaving the field accepts 0";
    second->invertBox->SetValue(true);
    press(*second, wxID_OK);
    EXPECT_DOUBLE_EQ(imageImportSettings.noiseThreshold, 0.01);
    EXPECT_TRUE(imageImportSettings.flags & IMAGE_FLAG_INVERT);
    EXPECT_EQ(imageImportSettings.mode(), uint32_t(IMAGE_MODE_VECTORISE));
    // The pen box was not touched, so OK stores the project's default pen.
    EXPECT_EQ(imageImportSettings.penIndex, defaultPenIndex(&project));
}

TEST_F(imageDialogTest, VectoriseControlsAreLiveOnlyInTheirModeAndReachTheSettings)
{
    wxImage image = picture(20, 20);
    auto dialog = open(image);
    wxWindow *controls[] = {dialog->noiseField, dialog->lineField, dialog->colourSpin, dialog->noOutlineBox};
    // Dither first, so the controls are seen switched off before vectorising has to switch them
    // on.
    choose(*dialog, dialog->ditherButton);
    for (wxWindow *w : controls)
        EXPECT_FALSE(w->IsEnabled());
    choose(*dialog, dialog->vectoriseButton);
    for (wxWindow *w : controls)
        EXPECT_TRUE(w->IsEnabled());
    dialog->colourSpin->SetValue(7);
    dialog->noOutlineBox->SetValue(true);
    // No focus event follows, so OK itself has to bring 250 down to 100.
    dialog->lineField->ChangeValue("250");
    press(*dialog, wxID_OK);
    EXPECT_EQ(imageImportSettings.colourCount, 7);
    EXPECT_TRUE(imageImportSettings.flags & IMAGE_FLAG_NO_OUTLINE);
    EXPECT_DOUBLE_EQ(imageImportSettings.lineThreshold, 100.0);

    // The next run starts from them; unchecking clears the bit again.
    auto second = open(image);
    EXPECT_EQ(second->colourSpin->GetValue(), 7);
    EXPECT_TRUE(second->noOutlineBox->GetValue());
    second->noOutlineBox->SetValue(false);
    press(*second, wxID_OK);
    EXPECT_FALSE(imageImportSettings.flags & IMAGE_FLAG_NO_OUTLINE);
}

} // namespace
