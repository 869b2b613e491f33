// The scanner bitmap's page: shown in front for a selected bitmap, and
// every change goes into the bitmap and rebuilds its prepared image.
#include "commandsTestSupport.h"
#include "gtkNotebookSupport.h"

#include "canvas/propertyPanel.h"
#include "canvas/scannerBitmapNotebookPage.h"
#include "model/entityScannerBitmap.h"
#include "model/penData.h"
#include "model/resultCodes.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/vadoPenComboBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>

namespace {

double shownNumber(tovaFloatCtrl *field)
{
    return tovaFloatCtrl::ParseText(field->wxTextCtrl::GetValue());
}

class ScannerPage : public windowCommandsTest {
protected:
    void SetUp() override
    {
        windowCommandsTest::SetUp();
        testProject()->pens[0]->spotSize = 1000; // 10 pixels per mm
        bitmap = new entityScannerBitmap(testProject(), testProject()->rootGroup);
        auto *picture = new wxImage(8, 4);
        for (int i = 0; i < 8 * 4 * 3; ++i)
            picture->GetData()[i] = static_cast<unsigned char>(i * 5);
        bitmap->resolution = 10;
        ASSERT_EQ(bitmap->setImage(picture), RESULT_OK);
        bitmap->bitmapMode = 0x01;
        bitmap->descriptor = new entityDescriptor(1);
        *bitmap->descriptor->name = "Scanner Bitmap";
        testProject()->rootGroup->addChild(bitmap, bitmap->descriptor, true, false);
        bitmap->updateGeometry(true);
        canvas->SelectElement(nullptr, false);
        canvas->SelectElement(bitmap, false);
        canvas->UpdateElementPanel();
        page = dynamic_cast<scannerBitmapNotebookPage *>(bitmap->page);
        ASSERT_NE(page, nullptr);
    }
    void send(wxWindow *control, wxEventType type)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        page->OnCommand(event);
    }
    void typeAndEnter(tovaFloatCtrl *field, const wxString &text)
    {
        field->ChangeValue(text);
        send(field, wxEVT_TEXT_ENTER);
    }
    std::vector<uint8_t> prepared() const
    {
        const wxImage *d = bitmap->displayImage;
        return d ? std::vector<uint8_t>(d->GetData(), d->GetData() + d->GetWidth() * d->GetHeight() * 3)
                 : std::vector<uint8_t>();
    }
    entityScannerBitmap *bitmap = nullptr;
    scannerBitmapNotebookPage *page = nullptr;
};

TEST_F(ScannerPage, SelectingABitmapShowsItsPageInFront)
{
    ASSERT_NE(parameterNotebook(), nullptr);
    EXPECT_EQ(parameterNotebook()->GetPage(0), page);
    EXPECT_EQ(parameterNotebook()->GetPageText(0), "Scanner Bitmap");
    EXPECT_TRUE(notebookShowsPage(parameterNotebook(), page));
    EXPECT_EQ(page->entity, bitmap);
    EXPECT_TRUE(page->dithered->GetValue());
    EXPECT_FALSE(page->biDirectional->GetValue());
}

TEST_F(ScannerPage, ASecondBitmapBringsTheSharedPageToTheFront)
{
    auto *second = new entityScannerBitmap(testProject(), testProject()->rootGroup);
    auto *picture = new wxImage(4, 4);
    picture->SetRGB(wxRect(0, 0, 4, 4), 10, 20, 30);
    second->resolution = 10;
    ASSERT_EQ(second->setImage(picture), RESULT_OK);
    second->descriptor = new entityDescriptor(1);
    *second->descriptor->name = "Scanner Bitmap";
    testProject()->rootGroup->addChild(second, second->descriptor, true, false);
    second->updateGeometry(true);
    ASSERT_EQ(second->page, page) << "all scanner bitmaps share one page";

    // The page stands at position 0 while the user looks at the Geometry
    // page: selecting another bitmap (the tree clears the canvas selection
    // first) gives the page that bitmap and puts it in front, with no page
    // added or taken away.
    ASSERT_EQ(parameterNotebook()->GetPage(0), page);
    const size_t pages = parameterNotebook()->GetPageCount();
    for (entityScannerBitmap *chosen : {second, bitmap}) {
        parameterNotebook()->SetSelection(1);
        canvas->ClearSelection();
        canvas->SelectElement(chosen, false);
        EXPECT_EQ(parameterNotebook()->GetSelection(), 0);
        EXPECT_EQ(parameterNotebook()->GetPage(0), page);
        EXPECT_EQ(page->entity, chosen);
        EXPECT_EQ(parameterNotebook()->GetPageCount(), pages);
    }
    EXPECT_TRUE(notebookShowsPage(parameterNotebook(), page));
}

TEST_F(ScannerPage, NumbersAreClampedAndTheSlidersFollow)
{
    typeAndEnter(page->brightnessField, "250");
    EXPECT_EQ(bitmap->brightness, 100);
    EXPECT_DOUBLE_EQ(shownNumber(page->brightnessField), 100.0);
    EXPECT_EQ(page->brightnessSlider->GetValue(), 100);
    typeAndEnter(page->gammaField, "12.9");
    EXPECT_EQ(bitmap->gamma, 12);
    page->contrastSlider->SetValue(-40);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, page->contrastSlider->GetId());
    page->OnScroll(scroll);
    EXPECT_EQ(bitmap->contrast, -40);
    EXPECT_DOUBLE_EQ(shownNumber(page->contrastField), -40.0);
}

TEST_F(ScannerPage, FlagsModesAndInvert)
{
    const std::vector<uint8_t> before = prepared();
    page->bottomToTop->SetValue(true);
    send(page->bottomToTop, wxEVT_CHECKBOX);
    EXPECT_EQ(bitmap->bitmapMode, 0x21u);
    EXPECT_EQ(prepared(), before) << "flags leave the prepared image";
    page->biDirectional->SetValue(true);
    send(page->biDirectional, wxEVT_CHECKBOX);
    EXPECT_EQ(bitmap->bitmapMode, 0x31u);
    page->blackWhite->SetValue(true);
    send(page->blackWhite, wxEVT_RADIOBUTTON);
    EXPECT_EQ(bitmap->bitmapMode, 0x32u);
    page->greyscale->SetValue(true);
    send(page->greyscale, wxEVT_RADIOBUTTON);
    const std::vector<uint8_t> grey = prepared();
    send(page->invert, wxEVT_BUTTON);
    EXPECT_NE(prepared(), grey);
    send(page->invert, wxEVT_BUTTON);
    EXPECT_EQ(prepared(), grey) << "inverting twice restores the picture";
}

TEST_F(ScannerPage, EventsWithoutABitmapChangeNothing)
{
    page->SetEntity(nullptr);
    page->blackWhite->SetValue(true);
    send(page->blackWhite, wxEVT_RADIOBUTTON);
    typeAndEnter(page->brightnessField, "50");
    EXPECT_EQ(bitmap->bitmapMode, 0x01u);
    EXPECT_EQ(bitmap->brightness, 0);
}

TEST_F(ScannerPage, ThePanelsPenPreparesTheBitmapForItsSpot)
{
    // The pen's spot sets the bitmap's pitch: choosing another pen on the
    // element page prepares the marking image for that pen at once.
    ASSERT_GE(testProject()->pens.size(), 2u);
    testProject()->pens[1]->spotSize = 500; // 20 pixels per mm
    ASSERT_NE(bitmap->displayImage, nullptr);
    const int widthBefore = bitmap->displayImage->GetWidth();
    auto *pens = canvas->Panel().penChoice;
    ASSERT_NE(pens, nullptr);
    pens->SetSelection(1);
    wxCommandEvent choose(wxEVT_NULL, pens->GetId());
    canvas->OnPanelCommand(choose);
    EXPECT_EQ(bitmap->pen, testProject()->pens[1]);
    EXPECT_DOUBLE_EQ(bitmap->resolution, 20);
    ASSERT_NE(bitmap->displayImage, nullptr);
    EXPECT_EQ(bitmap->displayImage->GetWidth(), 2 * widthBefore);
}

} // namespace
