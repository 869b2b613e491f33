// The split group's page in both editions: a distance too small for the
// contents is refused in words, with the limit, before anything changes,
// and the page shows the distance the group uses.
#include "groupPageSupport.h"

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <cstring>

namespace {

class SplitDistance : public groupPageTest<splitKind> {};

TEST_F(SplitDistance, ADistanceTooSmallForTheContentsIsRefusedInWordsAndTheUsedOneShown)
{
    // Contents 90 mm high in one piece (no motion needed): the smallest
    // distance, 0.001 mm, would cut them into 90001 pieces.
    testProject()->splitDefaults->distanceY = 100000;
    entitySplitGroup *tall = makeSplitGroup(testProject(), testProject()->rootGroup, {line("tall", 0, 0, 5, 90)});
    ASSERT_NE(tall, nullptr);
    select(tall);
    ASSERT_EQ(dynamic_cast<entitySplitGroupNotebookPage *>(tall->page), page);
    ASSERT_EQ(tall->params.mode, uint32_t(SPLIT_MODE_Y));
    ASSERT_EQ(tall->lastResult(), 0);
    const splitParams before = tall->params;
    const int pieces = tall->pieceCount();
    ASSERT_EQ(pieces, 1);

    struct refusal {
        bool german;
        const char *typed;
        const char *says;
    };
    const refusal cases[] = {
        {false, "0",
         "Splitting the contents every 0.001 mm along Y would make 90001 pieces, but at most 10000 are possible. "
         "Choose a larger split distance."},
        {false, "0.005", "every 0.005 mm along Y would make 18001 pieces"},
        {true, "0",
         "Das Teilen des Inhalts alle 0.001 mm entlang Y ergäbe 90001 Teilstücke, möglich sind aber höchstens "
         "10000. Wählen Sie einen größeren Teilungsabstand."},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.typed);
        const auto tables = germanTablesIf(c.german);
        messageRecord box;
        wxTEST_DIALOG(typeAndLeave(page->distanceY, c.typed), recordedMessageBox(wxID_OK, &box));
        EXPECT_EQ(box.shown, 1);
        EXPECT_NE(box.message.Find(wxString::FromUTF8(c.says)), wxNOT_FOUND) << box.message;
        EXPECT_EQ(box.caption, c.german ? "Warnung" : "Warning");
        // Nothing changed, and the field shows the distance the group uses.
        EXPECT_EQ(std::memcmp(&tall->params, &before, sizeof before), 0);
        EXPECT_EQ(tall->pieceCount(), pieces);
        EXPECT_EQ(tall->lastResult(), 0);
        EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), before.distanceY * 0.001);
    }

    // A distance within the limit is taken.
    typeAndLeave(page->distanceY, "95");
    EXPECT_EQ(tall->params.distanceY, 95000u);
    EXPECT_EQ(tall->lastResult(), 0);
    EXPECT_EQ(tall->pieceCount(), 1);
    EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), 95);
}

} // namespace
