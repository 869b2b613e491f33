/*
 * Makes, shows and reads back the controls that the parameter pages of both motion groups have in
 * common. A derived page has to call setModeBoxes and makeAxisButtons for its roles before it
 * shows or takes values, because those pointers start out null and are used unchecked. User edits
 * arrive in OnCommand or OnKillFocus and go on as a control id to the page's own ApplyChange; the
 * take methods then turn the controls into mode bits, option bits and axis selectors.
 */
#include "canvas/motionGroupNotebookPage.h"

#include "model/entityMoveGroup.h"
#include "model/entitySplitGroup.h"
#include "model/hostServices.h"
#include "model/motionSteps.h"
#include "model/projectData.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <algorithm>

motionGroupNotebookPage::motionGroupNotebookPage(wxWindow *notebook) : customNotebookPage(notebook) {}

wxStaticText *motionGroupNotebookPage::label(const wxString &text)
{
    return new wxStaticText(this, wxID_ANY, host().translate(text));
}

wxStaticText *motionGroupNotebookPage::plainLabel(const wxString &text)
{
    return new wxStaticText(this, wxID_ANY, text);
}

tovaFloatCtrl *motionGroupNotebookPage::number(int digits)
{
    auto *field = new tovaFloatCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(90, -1), wxTE_PROCESS_ENTER, 0.0);
    field->SetDigits(digits);
    bindEdit(field, wxEVT_TEXT_ENTER, &motionGroupNotebookPage::OnCommand);
    bindEdit(field, wxEVT_KILL_FOCUS, &motionGroupNotebookPage::OnKillFocus);
    return field;
}

wxComboBox *motionGroupNotebookPage::choice(std::initializer_list<const char *> entries)
{
    // The list must hold at least one entry, since texts[0] becomes the box's first value.
    wxArrayString texts;
    for (const char *entry : entries)
        texts.Add(host().translate(entry));
    // As wide as its longest entry.
    auto *box = new wxComboBox(this, wxID_ANY, texts[0], wxDefaultPosition, wxDefaultSize, texts, wxCB_READONLY);
    box->SetSelection(0);
    bindEdit(box, wxEVT_COMBOBOX, &motionGroupNotebookPage::OnCommand);
    return box;
}

wxCheckBox *motionGroupNotebookPage::checkbox(const char *text)
{
    auto *box = new wxCheckBox(this, wxID_ANY, host().translate(text));
    bindEdit(box, wxEVT_CHECKBOX, &motionGroupNotebookPage::OnCommand);
    return box;
}

void motionGroupNotebookPage::makeAxisButtons(int role, wxRadioButton *made[6])
{
    static const char *const names[6] = {"A", "B", "C", "A", "B", "C"};
    // Only the first button carries wxRB_GROUP, so the five after it join its group and each role
    // is chosen on its own. Selector 4, for example, is the second B.
    for (int s = 0; s < 6; ++s) {
        made[s] =
            new wxRadioButton(this, wxID_ANY, names[s], wxDefaultPosition, wxDefaultSize, s == 0 ? wxRB_GROUP : 0);
        bindEdit(made[s], wxEVT_RADIOBUTTON, &motionGroupNotebookPage::OnCommand);
    }
    // Made right after the six, it joins their group (GTK keeps a radio
    // group across a change of parent); it is never shown, and it waits
    // outside the scrolled area, whose scrolling GTK refuses for a hidden
    // child.
    noAxis[role] = new wxRadioButton(this, wxID_ANY, wxEmptyString);
    keepHidden(noAxis[role], nullptr);
    // A new radio group may start with its first button on; turning the hidden one on leaves none
    // of the six chosen.
    showNoAxis(role);
}

int motionGroupNotebookPage::orderAndSpeed(wxGridBagSizer *grid, int row, int digits)
{
    orderLabel = label("Process order");
    // The places of these entries are the indexes that showModeAndChoices sets and takeOrder
    // reads, so the three methods have to change together.
    order = choice({"Left to right", "Right to left", "Zig-zag from left", "Zig-zag from right"});
    vertical = choice({"Top to bottom", "Bottom to top"});
    grid->Add(orderLabel, wxGBPosition(row, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    grid->Add(order, wxGBPosition(row, 2), wxDefaultSpan, wxEXPAND);
    grid->Add(vertical, wxGBPosition(row + 1, 2), wxDefaultSpan, wxEXPAND);
    speed = number(digits);
    return namedValue(grid, row + 2, "Motion Speed", speed, "mm/sec");
}

int motionGroupNotebookPage::namedValue(wxGridBagSizer *grid, int row, const char *text, wxWindow *value,
                                        const char *unit)
{
    grid->Add(label(text), wxGBPosition(row, 0), wxGBSpan(1, 2), wxALIGN_CENTER_VERTICAL);
    grid->Add(value, wxGBPosition(row, 2));
    grid->Add(plainLabel(unit), wxGBPosition(row, 3), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    return row + 1;
}

void motionGroupNotebookPage::setModeBoxes(wxCheckBox *x, wxCheckBox *y, wxCheckBox *radial)
{
    modeBoxes[ROLE_X] = x;
    modeBoxes[ROLE_Y] = y;
    modeBoxes[ROLE_RADIAL] = radial;
}

// Both groups' mode and option words use the same bits for what the pages
// share; the move group's names stand for both.
namespace {
constexpr bool sameBits(uint32_t move, uint32_t split)
{
    return move == split;
}
} // namespace
// showModeAndChoices, takeMode and takeOrder use the MOVE bits on either group's word, so a
// constant changed in one group alone has to stop the build instead of being misread at run time.
static_assert(sameBits(MOVE_MODE_X, SPLIT_MODE_X) && sameBits(MOVE_MODE_Y, SPLIT_MODE_Y) &&
                  sameBits(MOVE_MODE_GRID, SPLIT_MODE_GRID) && sameBits(MOVE_MODE_RADIAL, SPLIT_MODE_RADIAL),
              "the pages take both groups' modes alike");
static_assert(sameBits(MOVE_OPTION_LEFT_TO_RIGHT, SPLIT_OPTION_LEFT_TO_RIGHT) &&
                  sameBits(MOVE_OPTION_RIGHT_TO_LEFT, SPLIT_OPTION_RIGHT_TO_LEFT) &&
                  sameBits(MOVE_OPTION_ZIGZAG_LEFT, SPLIT_OPTION_ZIGZAG_LEFT) &&
                  sameBits(MOVE_OPTION_ZIGZAG_RIGHT, SPLIT_OPTION_ZIGZAG_RIGHT) &&
                  sameBits(MOVE_OPTION_TOP_TO_BOTTOM, SPLIT_OPTION_TOP_TO_BOTTOM) &&
                  sameBits(MOVE_OPTION_RADIAL_HORIZONTAL, SPLIT_OPTION_RADIAL_HORIZONTAL) &&
                  sameBits(MOVE_OPTION_KEYSTONE_TOP_LEFT, SPLIT_OPTION_KEYSTONE_TOP_LEFT),
              "the pages take both groups' options alike");

void motionGroupNotebookPage::showModeAndChoices(uint32_t mode, uint32_t options, bool active[ROLES])
{
    // The radial bit wins: a word that also holds X or Y is shown as radial alone, which keeps the
    // boxes exclusive.
    const bool radial = (mode & MOVE_MODE_RADIAL) != 0;
    active[ROLE_X] = !radial && (mode & MOVE_MODE_X);
    active[ROLE_Y] = !radial && (mode & MOVE_MODE_Y);
    active[ROLE_RADIAL] = radial;
    for (int role = 0; role < ROLES; ++role)
        modeBoxes[role]->SetValue(active[role]);
    // The first set bit in this order decides, and a word with none of the four shows the last
    // entry.
    order->SetSelection((options & MOVE_OPTION_LEFT_TO_RIGHT)   ? 0
                        : (options & MOVE_OPTION_RIGHT_TO_LEFT) ? 1
                        : (options & MOVE_OPTION_ZIGZAG_LEFT)   ? 2
                                                                : 3);
    vertical->SetSelection((options & MOVE_OPTION_TOP_TO_BOTTOM) ? 0 : 1);
    direction->SetSelection((options & MOVE_OPTION_RADIAL_HORIZONTAL) ? 0 : 1);
    keystoneSide->SetSelection((options & MOVE_OPTION_KEYSTONE_TOP_LEFT) ? 0 : 1);
}

void motionGroupNotebookPage::enableRoles(const bool active[ROLES])
{
    for (int role = 0; role < ROLES; ++role)
        for (wxWindow *w : roleControls[role])
            w->Enable(active[role]);
    orderLabel->Enable(active[ROLE_X] || active[ROLE_Y]);
}

void motionGroupNotebookPage::clearAxesTakenBy(const bool lookedAt[ROLES])
{
    // When two of the roles looked at share an axis, the lower one keeps it. With X and Y both on
    // selector 1, X comes first and switches Y to its hidden button; at Y's turn none of its six
    // is on.
    for (int role = 0; role < ROLES; ++role) {
        if (!lookedAt[role])
            continue;
        for (int s = 0; s < 6; ++s)
            if (axisButton(role, s)->GetValue())
                for (int other = 0; other < ROLES; ++other)
                    if (other != role && axisButton(other, s)->GetValue())
                        showNoAxis(other);
    }
}

void motionGroupNotebookPage::takeMode(uint32_t &mode) const
{
    // With radial ticked the X and Y boxes are not read, so ticks left in them do not reach the
    // mode. Bits that neither branch names stay as they were.
    if (modeBoxes[ROLE_RADIAL]->GetValue()) {
        mode = (mode & ~uint32_t(MOVE_MODE_GRID)) | MOVE_MODE_RADIAL;
    } else {
        mode &= ~uint32_t(MOVE_MODE_RADIAL);
        setBit(mode, MOVE_MODE_X, modeBoxes[ROLE_X]->GetValue());
        setBit(mode, MOVE_MODE_Y, modeBoxes[ROLE_Y]->GetValue());
    }
}

void motionGroupNotebookPage::takeOrder(uint32_t &options) const
{
    static const uint32_t orders[4] = {MOVE_OPTION_LEFT_TO_RIGHT, MOVE_OPTION_RIGHT_TO_LEFT, MOVE_OPTION_ZIGZAG_LEFT,
                                       MOVE_OPTION_ZIGZAG_RIGHT};
    options &= ~(orders[0] | orders[1] | orders[2] | orders[3]);
    // With nothing selected GetSelection gives -1, which the clamp turns into left to right
    // instead of reading before the array.
    options |= orders[std::max(0, std::min(3, order->GetSelection()))];
    setBit(options, MOVE_OPTION_TOP_TO_BOTTOM, vertical->GetSelection() == 0);
}

void motionGroupNotebookPage::takeAxis(int id, uint8_t *const selectors[ROLES]) const
{
    // An id that belongs to none of the visible axis buttons matches nothing and leaves the
    // selectors unchanged.
    for (int s = 0; s < 6; ++s)
        for (int role = 0; role < ROLES; ++role)
            if (axisButton(role, s)->GetId() == id)
                *selectors[role] = static_cast<uint8_t>(s);
}

void motionGroupNotebookPage::showAxis(int role, uint8_t selector)
{
    axisButton(role, normalisedSelector(selector))->SetValue(true);
}

void motionGroupNotebookPage::showNoAxis(int role)
{
    noAxis[role]->SetValue(true);
}

bool motionGroupNotebookPage::refuseSharedGridAxis(uint32_t mode, uint8_t axisX, uint8_t axisY) const
{
    if (!gridAxesClash(mode, axisX, axisY))
        return false;
    host().showWarning(host().translate("When X and Y are both used, they cannot move on the same axis: the workpiece "
                                        "would be moved twice. Choose another axis for X or Y."));
    return true;
}

double workingAreaSide(const projectData *project, bool height)
{
    if (!project)
        return 2000.0;
    // The stored sides are in thousandths: 300000 gives 300.0. The floor of 0.001 equals the lower
    // limit that takeSizes uses, so a zero or negative area still gives a valid range.
    return std::max((height ? project->workingAreaHeight : project->workingAreaWidth) * 0.001, 0.001);
}

void motionGroupNotebookPage::OnCommand(wxCommandEvent &event)
{
    if (!ShownEntity())
        return;
    // A planar move or split and a radial one exclude each other.
    if ((event.GetEventObject() == modeBoxes[ROLE_X] || event.GetEventObject() == modeBoxes[ROLE_Y]) &&
        event.IsChecked())
        modeBoxes[ROLE_RADIAL]->SetValue(false);
    // A ticked planar box has switched radial off by now, so takeMode sees the new choice. Ticking
    // radial needs no counterpart, because takeMode then ignores X and Y.
    ApplyChange(event.GetId());
}

void motionGroupNotebookPage::OnKillFocus(wxFocusEvent &event)
{
    // wxWidgets expects focus events to be skipped, so that the native control can finish its own
    // handling.
    event.Skip();
    ApplyChange(event.GetId());
}
