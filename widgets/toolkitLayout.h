#pragma once

#include <wx/scrolwin.h>

class wxSizer;
class wxTopLevelWindow;
class wxWindow;

// A parameter page of the main window's notebook (or any page): it scrolls,
// by its scroll bars and by the mouse wheel, to what does not fit the room
// the notebook gives it. At the size the main window opens with, the longer
// pages (and the German texts) need more than there is.
class scrolledPage : public wxScrolledWindow {
public:
    explicit scrolledPage(wxWindow *parent, const wxString &name = "panel");
    // The scrolled area follows what the controls need now (rows shown,
    // hidden or given other texts), then the controls are placed.
    bool Layout() override;
    // A page scrolled to where its new area (or its new room) no longer
    // reaches is scrolled back first, so that its controls move with the
    // view: a page that fits again shows from its start.
    void DoSetVirtualSize(int width, int height) override;
    // A control the page never shows (a row the edition does not use): out
    // of the sizer, so that it takes no room, and out of the scrolled area,
    // whose every child the toolkit moves at each scroll step, which GTK
    // refuses (critically) for a hidden widget. It still exists and can be
    // set and enabled.
    void keepHidden(wxWindow *control, wxSizer *sizer);
    // Makes a panel that fills the page, for the page's controls. The
    // toolkit moves every direct child of a scrolled area by hand at each
    // scroll step, and some widgets refuse that (GTK complains critically
    // of the layer page's rows of check boxes without a label and their
    // fields): so only this panel is moved.
    wxWindow *makeContent();
    // That panel; none before it is made.
    wxWindow *content() const { return contentPanel; }

protected:
    // A page of a notebook gets the size the notebook has room for: the
    // size set here is not a least size the toolkit keeps the page (and so
    // the notebook) to. Otherwise a notebook made narrower or lower before
    // its pages are told would be laid out too small for them.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
    void DoMoveWindow(int x, int y, int width, int height) override;

private:
    // Takes back the least size the toolkit was told with the page's size
    // (on every path that tells it), when the page is a notebook's.
    void releaseSizeRequest();
    // The toolkit moves only the page's direct children when it scrolls
    // them, not their own widgets; where GTK does not allocate them afresh
    // after (a scroll back while the page is being given its new size, as
    // the window grows), the check boxes, labels and fields are painted
    // where they were, outside their own room, and so not at all: the
    // children are allocated again, with all their widgets.
    void allocateChildrenAgain();
    bool fitting = false;
    // A shown child of no size that holds the hidden controls.
    wxWindow *hiddenHolder = nullptr;
    wxWindow *contentPanel = nullptr;
};

// Lays the window's toolkit widget out at once, in the room it already has.
//
// GTK lays out a changed widget at the next tick of its frame clock, but a
// synchronous repaint can come first: the status bar repaints the whole
// window each time its text changes (the pointer's position while the mouse
// moves), and so does a progress box. A notebook page added just before such
// a repaint has a tab with no size yet, which GTK refuses to draw (and
// warns of). Called after the change, nothing is left waiting for the tick.
void layOutAtOnce(wxWindow *window);

// The room the notebook's tabs take beside their texts, each tab, as the
// toolkit has laid out those it shows now; 0 when it has shown none side
// by side (or cannot be asked).
int notebookTabPadding(wxWindow *notebook);

// The least size a scrolled window (a tree, a list) can be laid out in
// with both its scroll bars: GTK complains critically of a bar given less
// than the theme's least length for its slider. 0 x 0 when the toolkit
// cannot be asked or the window does not scroll in the toolkit.
wxSize scrollBarsLeastRoom(wxWindow *scrolled);

// Widens a dialog fitted to its controls so that the window manager's title
// bar has room for the whole title: the title's text in bold (title bars
// draw it so) and the bar's icon and buttons beside it.
void widenForTitle(wxTopLevelWindow *window);

// The mouse wheel never changes a dialog's controls unseen: a dialog does
// not scroll, so the wheel over a spin field, a choice or a slider would
// reach the control itself. A control takes the wheel only once the user
// has clicked it (or pressed a key in it) and while it keeps the keyboard
// focus from then on; the focus the program gives (the dialog shown, a tab
// chosen, a control focused by the code) does not count. Otherwise the
// control ignores the wheel and keeps its value (inside a scrolled page
// the page scrolls as it always does). The control the user works takes it
// as GTK has it, except that the wheel never selects a choice's command
// entries (see markCommandEntries).
//
// It holds in every dialog, the program's (every wxDialog) and the
// toolkit's own (the colour, font and file choosers), for every control
// each has now and gets later: this library puts it into the toolkit's own
// handling of the wheel at those controls as the program starts. No dialog
// needs to do anything for it.

// The last count entries of the choice are commands (the pen box's "Append
// new pen..."), run as they are chosen: chosen by a click or the keyboard,
// never by the wheel in a dialog.
void markCommandEntries(wxWindow *choice, unsigned count);
