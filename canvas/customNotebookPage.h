#pragma once

// The base of the parameter pages of built-in elements (split, move and
// slice groups, scanner bitmaps): a window in the main window's parameter
// notebook, one per element class for the whole run, pointed at the
// selected element by SetEntity. It scrolls to what does not fit.
//
// Every control of a page that edits the shown element is bound through
// bindEdit, so that each user's edit passes the base: an edit that leaves
// the element other than it was marks its project changed, and the page
// then shows what the element holds (a typed value as it was stored:
// rounded, clamped, tidied). No page marks the project itself.
//
// Which element a page shows, and what of it the page's controls edit, is
// kept here too (elementNotebookPage), once for every page.

#include "model/entityBase.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaTextCtrl.h"

#include <wx/event.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// What the pages write into their elements' parameter words: one bit set or
// cleared, and a value in thousandths rounded to the nearest.
inline void setBit(uint32_t &word, uint32_t bit, bool on)
{
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

inline uint32_t thousandths(double value)
{
    return static_cast<uint32_t>(std::floor(value * 1000.0 + 0.5));
}

class customNotebookPage : public scrolledPage {
public:
    explicit customNotebookPage(wxWindow *notebook);
    // Shows the element's parameters; the base shows nothing.
    virtual void SetEntity(entityBase *element);

    // The element the page shows; none at first, and none after an element
    // of another type was given to SetEntity.
    entityBase *ShownEntity() const { return shown; }

protected:
    // What of the shown element the page's controls edit, as bytes: compared
    // before and after each edit. Nothing in the base.
    virtual std::string EditedState() const;

    // The bytes of a record, for EditedState.
    template <typename Record> static std::string bytesOf(const Record &record)
    {
        return std::string(reinterpret_cast<const char *>(&record), sizeof record);
    }

    // Binds the control's events of that type to the page's handler, through
    // the base's watch over every edit.
    // A field's focus loss takes the typed text once, for the element it
    // was typed for (bindLeave): bind it after the field's other events.
    template <typename Tag, typename Page, typename Event>
    void bindEdit(wxWindow *control, const Tag &type, void (Page::*handler)(Event &))
    {
        Page *self = static_cast<Page *>(this);
        auto edit = [this, self, handler](Event &event) {
            runEdit(event.GetEventObject(), [self, handler, &event] { (self->*handler)(event); });
        };
        if constexpr (std::is_same_v<Event, wxFocusEvent>) {
            if (type == wxEVT_KILL_FOCUS) {
                bindLeave(
                    control, [this] { return std::vector<const void *>{ShownEntity()}; }, edit);
                return;
            }
        }
        control->Bind(type, edit);
    }
    // bindEdit for all the scroll events of a slider.
    template <typename Page, typename Event> void bindScrollEdit(wxWindow *slider, void (Page::*handler)(Event &))
    {
        for (const wxEventTypeTag<wxScrollEvent> &type :
             {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
              wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
            bindEdit(slider, type, handler);
    }

private:
    // Runs a handler for a user's event of the control: marks the shown
    // element's project changed when the edit changed what the page edits,
    // and shows the element again when it changed or the control is one
    // the user types into (which may show a text other than the value
    // stored from it).
    void runEdit(wxObject *control, const std::function<void()> &handler);
    // Set while an edit runs: an edit that sets other controls, which raise
    // events of their own, is watched once.
    bool editing = false;
    entityBase *shown = nullptr;

    template <typename Element, uint32_t Type, typename Base> friend class elementNotebookPage;
};

namespace pageDetail {
// Whether the element keeps its parameters in one record, `params`.
template <typename Element, typename = void> struct hasParams : std::false_type {};
template <typename Element>
struct hasParams<Element, std::void_t<decltype(std::declval<const Element &>().params)>> : std::true_type {};
} // namespace pageDetail

// The page of the elements of one class (Element, whose entityBase::type is
// Type), on the page base given: which element it shows and what of it the
// page's controls edit. The page's SetEntity takes the element given with
// takeShown before it shows anything.
template <typename Element, uint32_t Type, typename Base = customNotebookPage> class elementNotebookPage : public Base {
public:
    using Base::Base;

    // The element shown; none at first.
    Element *entity = nullptr;

protected:
    // The element becomes the one shown when it is of the page's class;
    // otherwise none is. Returns the element shown.
    Element *takeShown(entityBase *element)
    {
        entity = element && element->type == Type ? static_cast<Element *>(element) : nullptr;
        customNotebookPage::shown = entity;
        return entity;
    }
    // What the page's controls edit of the element shown: its parameter
    // record, unless the page says otherwise.
    virtual std::string editedOf(const Element &element) const
    {
        if constexpr (pageDetail::hasParams<Element>::value)
            return customNotebookPage::bytesOf(element.params);
        else
            return std::string();
    }

private:
    std::string EditedState() const final { return entity ? editedOf(*entity) : std::string(); }
};
