// The scanner bitmap's page: shown in front for a selected bitmap, and
// every change goes into the bitmap and rebuilds its prepared image.
#include "commandsTestSupport.h"
#include "gtkNotebookSupport.h"
#include "userEdits.h"
#include "wholeControls.h"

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
        showBitmap();
    }
    // A bitmap in the project, selected: its page in front.
    void showBitmap()
    {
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

// Every control of the page changes the bitmap as a user uses it, and each
// such change marks the project changed; the field shows what the bitmap
// holds.
TEST_F(ScannerPage, EveryEditMarksTheProjectChanged)
{
    struct row {
        const char *name;
        wxWindow *control;
    };
    const row rows[] = {
        {"Greyscale", page->greyscale},
        {"Black and White", page->blackWhite},
        {"Floyd Steinberg Dithered", page->dithered},
        {"Brightness slider", page->brightnessSlider},
        {"Contrast slider", page->contrastSlider},
        {"Gamma slider", page->gammaSlider},
        {"Brightness field", page->brightnessField},
        {"Contrast field", page->contrastField},
        {"Gamma field", page->gammaField},
        {"Invert", page->invert},
        {"Mark Bi-Directional", page->biDirectional},
        {"Mark bottom to top", page->bottomToTop},
        {"Mark without line increment", page->noLineIncrement},
    };
    auto settings = [this] {
        std::vector<uint8_t> all(bitmap->sourceImage->GetData(), bitmap->sourceImage->GetData() + 8 * 4 * 3);
        for (int32_t value :
             {static_cast<int32_t>(bitmap->bitmapMode), bitmap->brightness, bitmap->contrast, bitmap->gamma})
            all.insert(all.end(), reinterpret_cast<uint8_t *>(&value), reinterpret_cast<uint8_t *>(&value) + 4);
        return all;
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        testProject()->projectSaved = true;
        const std::vector<uint8_t> before = settings();
        changeAsUser(r.control);
        EXPECT_NE(settings(), before) << "the bitmap took no change";
        EXPECT_FALSE(testProject()->projectSaved) << "the project still counts as saved";
    }
    // A whole number is kept of a typed one, and shown.
    typeAndLeave(page->contrastField, "12.7");
    EXPECT_EQ(bitmap->contrast, 12);
    EXPECT_EQ(page->contrastField->wxTextCtrl::GetValue(), "12");
    // Leaving a field as it stands is no edit.
    testProject()->projectSaved = true;
    leaveField(page->contrastField);
    EXPECT_TRUE(testProject()->projectSaved);
}

// At the size the main window opens with, in English and in German, the
// page shows every control whole.
TEST_F(ScannerPage, ThePageShowsEveryControlWholeInEnglishAndGerman)
{
    inEnglishAndGerman([&](bool) {
        // A fresh window made in the language, whose page is built in it.
        openWindow(oemTexts());
        showAndPlace(testWindow());
        showBitmap();
        runToolkitEventsUntil([&] { return page->IsShownOnScreen() && page->GetClientSize().x > 0; });
        for (const std::string &line : controlsNotWhole(page))
            ADD_FAILURE() << line;
    });
}

} // namespace
