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

#include "widgets/toolkitLayout.h"

#include <wx/event.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

class entityBase;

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

    // The element the page shows; none in the base.
    virtual entityBase *ShownEntity() const;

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
    template <typename Tag, typename Page, typename Event>
    void bindEdit(wxWindow *control, const Tag &type, void (Page::*handler)(Event &))
    {
        Page *self = static_cast<Page *>(this);
        control->Bind(type, [this, self, handler](Event &event) {
            runEdit(event.GetEventObject(), [self, handler, &event] { (self->*handler)(event); });
        });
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
};
