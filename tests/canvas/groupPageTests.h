// What the page of every active group does alike, one table over the kinds
// (split, move and slice groups) run by the programs of both editions:
// selecting a group brings its page in front with the group's values; a
// typed distance is stored in thousandths of a millimetre, never below one,
// and becomes the default of new groups; leaving a field unchanged rebuilds
// nothing, a changed one rebuilds the group. A row (pageRow) gives what
// differs between the kinds: the page's title, the values of a fresh group,
// the distance field and what the kind's own numbers do.
#pragma once

#include "groupPageSupport.h"
#include "gtkNotebookSupport.h"
#include "wholeControls.h"

#include "model/resultCodes.h"

#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/testing.h>

#include <utility>
#include <vector>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

template <typename Kind> struct pageRow;

template <> struct pageRow<splitKind> {
    // The modes to look at the page in, each enabling other rows.
    static std::vector<std::pair<uint32_t, const char *>> modes()
    {
        return {{1, "X"}, {2, "Y"}, {3, "X and Y"}, {4, "radial"}};
    }
    template <typename Group> static void setMode(Group *group, uint32_t mode) { group->params.mode = mode; }
    static constexpr const char *title = "Active Splits";
    static void expectFresh(entitySplitGroupNotebookPage *page, entitySplitGroup *group)
    {
        EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), 24.0);
        EXPECT_DOUBLE_EQ(shownNumber(page->diameter), 120.0);
        EXPECT_TRUE(page->splitY->GetValue());
        EXPECT_FALSE(page->splitX->GetValue());
        EXPECT_TRUE(page->distanceY->IsEnabled());
        EXPECT_FALSE(page->distanceX->IsEnabled());
        EXPECT_FALSE(page->diameter->IsEnabled());
        EXPECT_TRUE(page->axes[0][0]->GetValue());
        EXPECT_TRUE(page->axes[1][1]->GetValue());
        EXPECT_TRUE(page->axes[2][2]->GetValue());
        EXPECT_EQ(group->pieceCount(), 1);
    }
    static tovaFloatCtrl *distance(entitySplitGroupNotebookPage *page) { return page->distanceY; }
    static int64_t stored(const entitySplitGroup *group) { return group->params.distanceY; }
    static int64_t storedDefault() { return testProject()->splitDefaults->distanceY; }
    // 1 um over 10 mm asks for more pieces than allowed: refused in words
    // before anything changes; the group keeps its distance and its piece.
    template <typename T> static void typeZero(T &t)
    {
        messageRecord box;
        wxTEST_DIALOG(t.typeAndLeave(t.page->distanceY, "0"), recordedMessageBox(wxID_OK, &box));
        EXPECT_TRUE(box.message.StartsWith("Splitting the contents every 0.001 mm along Y")) << box.message;
        EXPECT_EQ(t.group->lastResult(), 0);
        EXPECT_EQ(t.group->pieceCount(), 1);
    }
    static constexpr int64_t storedAfterZero = 24000;
    template <typename T> static void otherNumbers(T &t)
    {
        t.typeAndLeave(t.page->keystone, "300");
#if !QV_EDITION_TOOL
        EXPECT_EQ(t.group->params.keystone, 200000u);
        EXPECT_DOUBLE_EQ(shownNumber(t.page->keystone), 200.0);
#endif
        t.typeAndLeave(t.page->speed, "5000");
        EXPECT_EQ(t.group->params.speed, 1000000u) << "no controller reports a limit: 1000 mm/s";
    }
    // What a rebuild replaces.
    static entityBase *built(const entitySplitGroup *group)
    {
        return group->children.back();
    }
    static constexpr const char *shownDistance = "24";
    static constexpr const char *otherDistance = "25";
    static constexpr int64_t otherStored = 25000;
    template <typename T> static void beforeLeaving(T &t, entityBase *before)
    {
        ASSERT_EQ(before->serial, t.group->serial);
    }
    template <typename T> static void afterUnchanged(T &) {}
    template <typename T> static void afterChanged(T &t, const wxString &)
    {
        EXPECT_EQ(t.group->pieceCount(), 1);
    }
};

template <> struct pageRow<moveKind> {
    // The modes to look at the page in, each enabling other rows.
    static std::vector<std::pair<uint32_t, const char *>> modes()
    {
        return {{1, "X"}, {2, "Y"}, {3, "X and Y"}, {4, "radial"}};
    }
    template <typename Group> static void setMode(Group *group, uint32_t mode) { group->params.mode = mode; }
    static constexpr const char *title = "Active Move Group";
    static void expectFresh(entityMoveGroupNotebookPage *page, entityMoveGroup *group)
    {
        // The default group steps along Y by the height of the contents.
        EXPECT_DOUBLE_EQ(shownNumber(page->distanceY), 10.0);
        EXPECT_DOUBLE_EQ(shownNumber(page->diameter), 120.0);
        EXPECT_EQ(page->stepsY->GetValue(), 3);
        EXPECT_TRUE(page->moveY->GetValue());
        EXPECT_FALSE(page->moveX->GetValue());
        EXPECT_FALSE(page->moveRadial->GetValue());
        EXPECT_TRUE(page->distanceY->IsEnabled());
        EXPECT_TRUE(page->stepsY->IsEnabled());
        EXPECT_FALSE(page->distanceX->IsEnabled());
        EXPECT_FALSE(page->diameter->IsEnabled());
        EXPECT_TRUE(page->speed->IsEnabled());
        EXPECT_EQ(page->vertical->GetSelection(), 0);
        EXPECT_TRUE(page->axes[3 * 1 + 1]->GetValue());
        EXPECT_EQ(group->repetitionCount(), 3);
        EXPECT_EQ(group->motionCount(), 2) << "the motion plug-in of the run directory is bound";
    }
    static tovaFloatCtrl *distance(entityMoveGroupNotebookPage *page) { return page->distanceY; }
    static int64_t stored(const entityMoveGroup *group) { return group->params.distanceY; }
    static int64_t storedDefault() { return testProject()->moveDefaults->distanceY; }
    template <typename T> static void typeZero(T &t) { t.typeAndLeave(t.page->distanceY, "0"); }
    static constexpr int64_t storedAfterZero = 1;
    template <typename T> static void otherNumbers(T &t)
    {
        t.typeAndLeave(t.page->diameter, "5000");
        EXPECT_EQ(t.group->params.diameter, 2000000u);
        EXPECT_DOUBLE_EQ(shownNumber(t.page->diameter), 2000.0);
        t.typeAndLeave(t.page->angle, "400");
        EXPECT_EQ(t.group->params.angle, 360000u);
        t.typeAndLeave(t.page->speed, "5000");
        EXPECT_EQ(t.group->params.speed, 1000000u) << "no controller reports a limit: 1000 mm/s";
        t.page->stepsY->SetValue(2);
        wxSpinEvent spin(wxEVT_SPINCTRL, t.page->stepsY->GetId());
        spin.SetEventObject(t.page->stepsY);
        spin.SetPosition(2);
        t.page->OnSpin(spin);
        EXPECT_EQ(t.group->params.stepsY, 2u);
        EXPECT_EQ(t.group->repetitionCount(), 2);
    }
    static entityBase *built(const entityMoveGroup *group) { return firstRepetition(group); }
    static constexpr const char *shownDistance = "10";
    static constexpr const char *otherDistance = "11";
    static constexpr int64_t otherStored = 11000;
    template <typename T> static void beforeLeaving(T &, entityBase *) { testProject()->moveDefaults->speed = 1; }
    template <typename T> static void afterUnchanged(T &)
    {
        EXPECT_EQ(testProject()->moveDefaults->speed, 1u) << "the defaults are not touched either";
    }
    template <typename T> static void afterChanged(T &t, const wxString &mark)
    {
        EXPECT_NE(built(t.group)->name, mark);
    }
};

template <> struct pageRow<sliceKind> {
    // Looked at with one layer shown and with all shown.
    static std::vector<std::pair<uint32_t, const char *>> modes()
    {
        return {{0, "one layer"}, {DISPLAY_SHOW_ALL, "all layers"}};
    }
    static void setMode(entitySliceGroup *group, uint32_t display) { group->params.displayFlags = display; }
    static constexpr const char *title = "Sliced 3D Mesh";
    static void expectFresh(entitySliceGroupNotebookPage *page, entitySliceGroup *)
    {
        EXPECT_DOUBLE_EQ(shownNumber(page->distance), 1.0);
        EXPECT_DOUBLE_EQ(shownNumber(page->offset), 0.0);
        EXPECT_TRUE(page->fromBottom->GetValue());
        EXPECT_TRUE(page->flat->GetValue());
        EXPECT_EQ(page->slider->GetMin(), 1);
        EXPECT_EQ(page->slider->GetMax(), 10);
        EXPECT_EQ(page->sliceSpin->GetMax(), 10);
        EXPECT_TRUE(page->rowChecks[1]->GetValue());
        EXPECT_FALSE(page->rowChecks[1]->IsEnabled()) << "row 1 cannot be switched off";
        EXPECT_TRUE(page->contourPens[1]->IsEnabled());
        EXPECT_FALSE(page->contourPens[0]->IsEnabled());
    }
    static tovaFloatCtrl *distance(entitySliceGroupNotebookPage *page) { return page->distance; }
    static int64_t stored(const entitySliceGroup *group) { return group->params.sliceDistance; }
    static int64_t storedDefault() { return testProject()->sliceDefaults->sliceDistance; }
    template <typename T> static void typeZero(T &t)
    {
        t.typeAndLeave(t.page->distance, "0");
        EXPECT_EQ(t.group->layers().size(), 10000u);
    }
    static constexpr int64_t storedAfterZero = 1;
    template <typename T> static void otherNumbers(T &) {}
    static entityBase *built(const entitySliceGroup *group) { return group->children.front(); }
    static constexpr const char *shownDistance = "1";
    static constexpr const char *otherDistance = "0.5";
    static constexpr int64_t otherStored = 500;
    template <typename T> static void beforeLeaving(T &, entityBase *) {}
    template <typename T> static void afterUnchanged(T &) {}
    template <typename T> static void afterChanged(T &t, const wxString &mark)
    {
        EXPECT_EQ(t.group->layers().size(), 20u);
        EXPECT_NE(built(t.group)->name, mark);
    }
};

template <typename Kind> class GroupPages : public groupPageTest<Kind> {};

struct kindNames {
    template <typename Kind> static std::string GetName(int) { return Kind::name; }
};

using groupKinds = ::testing::Types<splitKind, moveKind, sliceKind>;
TYPED_TEST_SUITE(GroupPages, groupKinds, kindNames);

TYPED_TEST(GroupPages, SelectingAGroupShowsItsPageInFront)
{
    using row = pageRow<TypeParam>;
    ASSERT_NE(parameterNotebook(), nullptr);
    EXPECT_EQ(parameterNotebook()->GetPage(0), this->page);
    EXPECT_EQ(parameterNotebook()->GetPageText(0), row::title);
    EXPECT_TRUE(notebookShowsPage(parameterNotebook(), this->page));
    EXPECT_EQ(this->page->entity, this->group);
    row::expectFresh(this->page, this->group);
}

TYPED_TEST(GroupPages, NumbersAreClampedAndStoredInThousandths)
{
    using row = pageRow<TypeParam>;
    tovaFloatCtrl *distance = row::distance(this->page);
    row::typeZero(*this);
    // The field shows what the group uses.
    EXPECT_EQ(row::stored(this->group), row::storedAfterZero);
    EXPECT_DOUBLE_EQ(shownNumber(distance), row::storedAfterZero * 0.001);
    this->typeAndLeave(distance, "12.3456");
    EXPECT_EQ(row::stored(this->group), 12346);
    EXPECT_EQ(distance->wxTextCtrl::GetValue(), tovaFloatCtrl::FormatValue(12.346, distance->GetDigits()))
        << "the field shows what the group stores";
    row::otherNumbers(*this);
    EXPECT_EQ(row::storedDefault(), 12346) << "new groups start with it";
}

TYPED_TEST(GroupPages, LeavingAFieldUnchangedDoesNotRebuild)
{
    using row = pageRow<TypeParam>;
    // Told by a mark the test puts on what a rebuild replaces: an element
    // made again does not carry it, even at the address of the one it
    // replaced (which an allocator may hand out again); serials do not
    // tell, since generated pieces, repetitions and layers carry their
    // group's.
    entityBase *before = row::built(this->group);
    ASSERT_NE(before, nullptr);
    const wxString mark = "seen by the test";
    before->name = mark;
    ASSERT_NO_FATAL_FAILURE(row::beforeLeaving(*this, before));
    this->typeAndLeave(row::distance(this->page), row::shownDistance);
    ASSERT_NE(row::built(this->group), nullptr);
    EXPECT_EQ(row::built(this->group)->name, mark);
    row::afterUnchanged(*this);
    this->typeAndLeave(row::distance(this->page), row::otherDistance);
    EXPECT_EQ(row::stored(this->group), row::otherStored);
    row::afterChanged(*this, mark);
}

// Whatever road makes or shows the page, the user can use it afterwards:
// made, shown and put away again while a modal progress dialog has the
// main window disabled (as an import, a slicing or a placement into slices
// does), or opened from a project file in a fresh window. Its controls are sensitive as GTK shows
// them, and a typed value changes the group.
TYPED_TEST(GroupPages, ThePageAnswersAfterEveryRoadThatMakesIt)
{
    using row = pageRow<TypeParam>;
    using group_type = typename TypeParam::group_type;
    using page_type = typename TypeParam::page_type;
    const wxString file = this->dir.wx("roads.project");
    ASSERT_EQ(vadoProject().save(file, testProject(), false), RESULT_OK);
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "opened from a file" : "made during a progress dialog");
        // A fresh window, whose page the road makes.
        this->openWindow(oemTexts());
        if (fromFile) {
            ASSERT_TRUE(testWindow()->LoadProjectOnCanvas(file));
            this->group = nullptr;
            for (entityBase *child : testProject()->rootGroup->children)
                if (auto *found = dynamic_cast<group_type *>(child))
                    this->group = found;
            ASSERT_NE(this->group, nullptr);
            this->select(this->group);
        } else {
            const std::unique_ptr<progressCallback> modal =
                host().beginProgress("Working", "The main window is disabled", 1, false);
            this->group = TypeParam::make(*this);
            ASSERT_NE(this->group, nullptr);
            this->select(this->group);
            this->select(nullptr);
        }
        if (!fromFile)
            this->select(this->group);
        this->page = dynamic_cast<page_type *>(this->group->page);
        ASSERT_NE(this->page, nullptr);
        EXPECT_TRUE(notebookShowsPage(parameterNotebook(), this->page));
        EXPECT_TRUE(controlsAnswer(this->page));
        this->typeAndLeave(row::distance(this->page), row::otherDistance);
        EXPECT_EQ(row::stored(this->group), row::otherStored);
    }
}

// At the size the main window opens with, in English and in German, in each
// mode of the group (which enables other rows), the page shows every
// control and unit whole: nothing runs past its right edge (the user would
// have to scroll sideways to read it), what lies below is scrolled to.
TYPED_TEST(GroupPages, ThePageShowsEveryControlWholeInEnglishAndGerman)
{
    using page_type = typename TypeParam::page_type;
    inEnglishAndGerman([&](bool) {
        // A fresh window made in the language, whose page is built in it.
        this->openWindow(oemTexts());
        showAndPlace(testWindow());
        this->group = TypeParam::make(*this);
        ASSERT_NE(this->group, nullptr);
        this->select(this->group);
        this->page = dynamic_cast<page_type *>(this->group->page);
        ASSERT_NE(this->page, nullptr);
        runToolkitEventsUntil([&] { return this->page->IsShownOnScreen() && this->page->GetClientSize().x > 0; });
        for (const auto &[mode, name] : pageRow<TypeParam>::modes()) {
            SCOPED_TRACE(name);
            pageRow<TypeParam>::setMode(this->group, mode);
            this->page->SetEntity(this->group);
            runToolkitEvents();
            for (const std::string &line : controlsNotWhole(this->page))
                ADD_FAILURE() << line;
        }
    });
}

} // namespace
