#pragma once

// A user's change of one control, as the toolkit hands it on: the control
// shows another value, then raises its event, which reaches whatever its
// window bound to it (not a page's handler called by the test). A number
// field is typed into and left (focus loss), a spin box, slider or choice
// moves one step, a check box toggles, a radio button (one that is off) or
// a button is clicked.

#include "widgets/tovaFloatCtrl.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <string>

inline void leaveField(wxWindow *field)
{
    wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
    focus.SetEventObject(field);
    field->ProcessWindowEvent(focus);
}

inline void typeAndLeave(tovaFloatCtrl *field, const wxString &text)
{
    field->ChangeValue(text);
    leaveField(field);
}

// Changes the control as a user does; fails the test for a kind of control
// it cannot change.
inline void changeAsUser(wxWindow *control)
{
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsEnabled()) << "a user cannot change a disabled control";
    if (auto *field = dynamic_cast<tovaFloatCtrl *>(control)) {
        const double shown = tovaFloatCtrl::ParseText(field->wxTextCtrl::GetValue());
        typeAndLeave(field, tovaFloatCtrl::FormatValue(shown > 1.0 ? shown - 0.5 : shown + 0.5, 3));
        return;
    }
    if (auto *box = dynamic_cast<wxCheckBox *>(control)) {
        box->SetValue(!box->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(box->GetValue() ? 1 : 0);
        box->ProcessWindowEvent(click);
        return;
    }
    if (auto *button = dynamic_cast<wxRadioButton *>(control)) {
        ASSERT_FALSE(button->GetValue()) << "the radio button is on already";
        button->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, button->GetId());
        click.SetEventObject(button);
        click.SetInt(1);
        button->ProcessWindowEvent(click);
        return;
    }
    if (auto *choice = dynamic_cast<wxComboBox *>(control)) {
        ASSERT_GT(choice->GetCount(), 1u);
        const int next = (choice->GetSelection() + 1) % static_cast<int>(choice->GetCount());
        choice->SetSelection(next);
        wxCommandEvent chosen(wxEVT_COMBOBOX, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(next);
        choice->ProcessWindowEvent(chosen);
        return;
    }
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(control)) {
        const int value = spin->GetValue() < spin->GetMax() ? spin->GetValue() + 1 : spin->GetValue() - 1;
        spin->SetValue(value);
        wxSpinEvent step(wxEVT_SPINCTRL, spin->GetId());
        step.SetEventObject(spin);
        step.SetPosition(value);
        spin->ProcessWindowEvent(step);
        return;
    }
    if (auto *slider = dynamic_cast<wxSlider *>(control)) {
        // A step within the range, whatever its size.
        const int step = std::max(1, std::min(10, (slider->GetMax() - slider->GetMin()) / 2));
        const int value =
            slider->GetValue() + step <= slider->GetMax() ? slider->GetValue() + step : slider->GetValue() - step;
        slider->SetValue(value);
        wxScrollEvent moved(wxEVT_SCROLL_CHANGED, slider->GetId(), value,
                            slider->HasFlag(wxSL_VERTICAL) ? wxVERTICAL : wxHORIZONTAL);
        moved.SetEventObject(slider);
        slider->ProcessWindowEvent(moved);
        return;
    }
    if (auto *button = dynamic_cast<wxButton *>(control)) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        return;
    }
    FAIL() << "no user's change for a " << control->GetClassInfo()->GetClassName();
}
