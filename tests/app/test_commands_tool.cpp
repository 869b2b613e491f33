// The project commands of the tool edition's main window under Xvfb: New,
// Open, Save, Save As, closing and start-up with ".dare" files of form
// "DARE" run from the table both editions share (projectCommandsTests.h);
// here the tool edition's translated load messages and its property panel
// without Z controls. Every modal box is answered by the toolkit's test
// hooks.
#include "canvas/projectCommandsTests.h"

#include "app/EntityPanel.h"
#include "model/penData.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The product title that files carry is the record's, which goes with its
// window: nothing to put back after a test.
class ToolCommands : public windowCommandsTest {};

TEST_F(ToolCommands, LoadMessagesAreTranslated)
{
    installedTranslations german(loadedTranslations("de_DE", {"translations/corvane", "translations/common"}));

    writeBytes(dir.file("laser.dare"), std::string("FORM\0\0\0\4QUOR", 12));
    messageRecord error;
    wxTEST_DIALOG(runMenu(wxID_OPEN), wxExpectModal<wxFileDialog>(dir.wx("laser.dare")),
                  recordedMessageBox(wxID_OK, &error));
    EXPECT_EQ(error.caption, "Fehler");
    EXPECT_EQ(error.message, dir.wx("laser.dare") + wxString::FromUTF8(":\nKeine gültige DARE-Projektdatei!"));
}

TEST_F(ToolCommands, PanelHasNoZControls)
{
    const propertyPanel &p = canvas->Panel();
    for (wxWindow *z : {static_cast<wxWindow *>(p.mirrorButtons[2]), static_cast<wxWindow *>(p.centerButtons[2]),
                        static_cast<wxWindow *>(p.scaleFields[2]), static_cast<wxWindow *>(p.topLeftFields[2]),
                        static_cast<wxWindow *>(p.sizeFields[2]), static_cast<wxWindow *>(p.rotationFields[0]),
                        static_cast<wxWindow *>(p.rotationFields[1]), static_cast<wxWindow *>(p.countSpins[2]),
                        static_cast<wxWindow *>(p.distanceFields[2]), static_cast<wxWindow *>(p.copyColumnLabels[2])})
        EXPECT_EQ(z, nullptr);

    auto *geometry = static_cast<wxGridBagSizer *>(static_cast<scrolledPage *>(geometryPage())->content()->GetSizer());
    EXPECT_EQ(geometry->GetItemPosition(p.rotationFields[2]), wxGBPosition(7, 1));
    EXPECT_EQ(geometry->GetItemPosition(p.rotationUnit), wxGBPosition(7, 2));
    EXPECT_EQ(geometry->GetItemPosition(p.sizeUnit), wxGBPosition(5, 3));
    EXPECT_EQ(geometry->GetItemSpan(coordinatesGrid()), wxGBSpan(10, 3));
    EXPECT_EQ(coordinatesGrid()->GetNumberCols(), 2);
    auto *element = static_cast<wxGridBagSizer *>(static_cast<scrolledPage *>(p.elementPage)->content()->GetSizer());
    EXPECT_EQ(element->GetItemPosition(p.distanceUnit), wxGBPosition(8, 3));
    EXPECT_EQ(p.layerChoice->GetCount(), 10u);
}
