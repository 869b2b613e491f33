#include "widgets/tovaTextCtrl.h"

#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/valtext.h>

#include <wx/weakref.h>

#include <dlfcn.h>

#include <memory>

namespace {
namespace typing {

// GTK's headers are not a build dependency: the few functions used here are
// taken from the toolkit wxWidgets has loaded; under another toolkit they are
// missing and a field is left as the toolkit makes it.
template <typename F> F toolkitCall(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// A key typed into a field, while GTK's input method takes it. GTK's entry
// replaces its selection (or, in overwrite mode, the character at the caret)
// with what the input method commits by deleting first and inserting after;
// wxWidgets shows the validator the typed characters only on the insertion,
// so a refused character would cost the selection. Deletions for a commit
// the validator refuses are held back instead, and the selection, which the
// entry then drops, is put back.
struct typedKey {
    void *entry = nullptr; // the field's GtkEntry
    const wxValidator *validator = nullptr;
    wxString commit; // what the input method committed for the key
    bool held = false; // a deletion was held back
    int cursor = 0, bound = 0; // the entry's caret and selection end then
    wxString text; // and its text
    typedKey *outer = nullptr; // the key taken when this one came (in a modal loop)
};

typedKey *keyTyped = nullptr;

// Toolkit values as GLib lays them out: the type, then two words of data.
struct signalValue {
    unsigned long type;
    unsigned long long data[2];
};

// Every input method's commit, whoever it goes to: while a field's key is
// being taken, the text committed for it. (GTK's context for the entry hands
// on the commit of the one it uses: both are seen, with the same text.)
int commitSeen(void *, unsigned count, const signalValue *values, void *)
{
    using stringOf = const char *(*)(const signalValue *);
    static const auto string = toolkitCall<stringOf>("g_value_get_string");
    if (keyTyped && count >= 2 && string) {
        const char *text = string(&values[1]);
        keyTyped->commit = text ? wxString::FromUTF8(text) : wxString();
    }
    return 1; // stays
}

bool watchCommits()
{
    using typeOf = unsigned long (*)();
    using signalNamed = unsigned (*)(const char *, unsigned long);
    using addHook = unsigned long (*)(unsigned, unsigned, void *, void *, void *);
    const auto context = toolkitCall<typeOf>("gtk_im_context_get_type");
    const auto lookup = toolkitCall<signalNamed>("g_signal_lookup");
    const auto hook = toolkitCall<addHook>("g_signal_add_emission_hook");
    if (!context || !lookup || !hook)
        return false;
    const unsigned commit = lookup("commit", context());
    return commit != 0 && hook(commit, 0, reinterpret_cast<void *>(&commitSeen), nullptr, nullptr) != 0;
}

// Whether the validator refuses a character of the text, as it refuses a
// typed one (it lets control characters and Delete through).
bool refusedBy(const wxValidator *validator, const wxString &text)
{
    const auto *filter = dynamic_cast<const wxTextValidator *>(validator);
    if (!filter)
        return false;
    for (const wxUniChar c : text)
        if (c >= WXK_SPACE && c != WXK_DELETE && !filter->IsValid(wxString(c)).empty())
            return true;
    return false;
}

wxString entryText(void *entry)
{
    using textOf = const char *(*)(void *);
    static const auto text = toolkitCall<textOf>("gtk_entry_get_text");
    const char *shown = text ? text(entry) : nullptr;
    return shown ? wxString::FromUTF8(shown) : wxString();
}

// The entry's "delete-text": held back when it makes room for a commit the
// validator refuses.
void deletionAsked(void *entry, int, int, void *)
{
    typedKey *key = keyTyped;
    if (!key || key->entry != entry || !refusedBy(key->validator, key->commit))
        return;
    using stop = void (*)(void *, const char *);
    using get = void (*)(void *, const char *, ...);
    static const auto stopEmission = toolkitCall<stop>("g_signal_stop_emission_by_name");
    static const auto property = toolkitCall<get>("g_object_get");
    if (!stopEmission || !property)
        return;
    stopEmission(entry, "delete-text");
    if (!key->held) {
        // Kept until the selection is back, whatever the key's handlers do.
        using ref = void *(*)(void *);
        static const auto keep = toolkitCall<ref>("g_object_ref");
        if (!keep)
            return;
        keep(entry);
        key->held = true;
        property(entry, "cursor-position", &key->cursor, "selection-bound", &key->bound, nullptr);
        key->text = entryText(entry);
    }
}

} // namespace typing
} // namespace

tovaTextCtrl::tovaTextCtrl(wxWindow *parent, wxWindowID id, const wxString &value, const wxPoint &position,
                           const wxSize &size, long style)
    : wxTextCtrl(parent, id, value, position, size, style)
{
#ifdef __WXGTK__
    static const bool commitsWatched = typing::watchCommits();
    using connect = unsigned long (*)(void *, const char *, void *, void *, void *, int);
    static const auto connectData = typing::toolkitCall<connect>("g_signal_connect_data");
    if (commitsWatched && connectData && !IsMultiLine() && GetHandle())
        connectData(GetHandle(), "delete-text", reinterpret_cast<void *>(&typing::deletionAsked), nullptr, nullptr, 0);
#endif
}

#ifdef __WXGTK__
int tovaTextCtrl::GTKIMFilterKeypress(GdkEventKey *event) const
{
    typing::typedKey key;
    key.entry = GetHandle();
    // (wxWidgets asks this of a const window; the validator is the field's.)
    key.validator = const_cast<tovaTextCtrl *>(this)->GetValidator();
    key.outer = typing::keyTyped;
    typing::keyTyped = &key;
    const int taken = wxTextCtrl::GTKIMFilterKeypress(event);
    typing::keyTyped = key.outer;
    // The validator refused the insertion too; the entry dropped the
    // selection while it moved its caret to where the text would have gone.
    if (key.held) {
        using select = void (*)(void *, int, int);
        using unref = void (*)(void *);
        static const auto selectRegion = typing::toolkitCall<select>("gtk_editable_select_region");
        static const auto release = typing::toolkitCall<unref>("g_object_unref");
        if (selectRegion && typing::entryText(key.entry) == key.text)
            selectRegion(key.entry, key.bound, key.cursor);
        if (release)
            release(key.entry);
    }
    return taken;
}
#endif

bool tovaTextCtrl::TryBefore(wxEvent &event)
{
    const wxEventType type = event.GetEventType();
    if ((type == wxEVT_TEXT_ENTER || type == wxEVT_KILL_FOCUS) && event.GetEventObject() == this)
        DiscardEdits();
    return wxTextCtrl::TryBefore(event);
}

namespace {

// The field in focus with typed text not yet applied; null for none. A
// text field's typed text is marked as no longer pending.
wxWindow *fieldWithPendingText()
{
    wxWindow *focus = wxWindow::FindFocus();
    if (!focus || !focus->IsEnabled())
        return nullptr;
    if (auto *text = dynamic_cast<wxTextCtrl *>(focus)) {
        // Only the user's typing marks a field modified; every value the
        // program shows clears it.
        if (!text->IsModified() || !text->IsEditable())
            return nullptr;
        text->DiscardEdits();
        return focus;
    }
    // A spin field reads its value from its text, so nothing tells typed
    // text from the value shown. The plug-ins' number fields (the only
    // ones with decimals) take a value only when it differs from the one
    // they show: they always get the event. (The whole-number ones are
    // brought up to date by GTK above, as some take even an unchanged value
    // for an edit.)
    if (dynamic_cast<wxSpinCtrlDouble *>(focus))
        return focus;
    return nullptr;
}

} // namespace

namespace {

// The grid whose cell editor holds the focus, open and enabled; null for
// none.
wxGrid *gridWithCellEdited(wxWindow *focus)
{
    for (wxWindow *w = focus; w && !w->IsTopLevel(); w = w->GetParent())
        if (auto *grid = dynamic_cast<wxGrid *>(w))
            return grid->IsCellEditControlEnabled() && grid->IsEnabled() ? grid : nullptr;
    return nullptr;
}

} // namespace

void applyFocusedEntry()
{
    // A grid cell being edited: the grid takes the editor's text as leaving
    // the cell does, now, while it still shows the element the value was
    // typed for, and closes the editor; the focus-out that GTK brings later
    // finds nothing left to take.
    if (wxGrid *grid = gridWithCellEdited(wxWindow::FindFocus())) {
        grid->DisableCellEditControl();
        return;
    }
    // A whole-number spin field: GTK takes its typed text into its value
    // as leaving it does, and only a changed value reaches the field's
    // handlers, as a spin.
    if (auto *whole = dynamic_cast<wxSpinCtrl *>(wxWindow::FindFocus()); whole && whole->IsEnabled()) {
        using takeText = void (*)(void *);
        if (const auto update = reinterpret_cast<takeText>(dlsym(RTLD_DEFAULT, "gtk_spin_button_update")))
            update(whole->GetHandle());
        return;
    }
    wxWindow *field = fieldWithPendingText();
    if (!field)
        return;
    wxFocusEvent leave(wxEVT_KILL_FOCUS, field->GetId());
    leave.SetEventObject(field);
    field->ProcessWindowEvent(leave);
}

namespace {

wxString textOf(wxWindow *field)
{
    if (auto *spin = dynamic_cast<wxSpinCtrlDouble *>(field))
        return spin->GetTextValue();
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(field))
        return spin->GetTextValue();
    if (auto *text = dynamic_cast<wxTextCtrl *>(field))
        return text->GetValue();
    return wxString();
}

// What a field showed and for what, shared by the handlers bindLeave binds.
struct shownEntry {
    wxWeakRef<wxWindow> field;
    shownSubject subject;
    bool known = false; // the field had the focus, or the program filled it
    wxString text; // the text it showed: typed text differs from it
    std::vector<const void *> shownFor; // what the page showed then

    std::vector<const void *> current() const { return subject ? subject() : std::vector<const void *>(); }
    // The field's text is shown, or taken: leaving with it takes nothing.
    void take()
    {
        if (!field)
            return;
        known = true;
        text = textOf(field);
        shownFor = current();
    }
    bool leaveTakes() const
    {
        if (!field)
            return false;
        if (!known)
            return true;
        return textOf(field) != text && current() == shownFor;
    }
};

} // namespace

void bindLeave(wxWindow *field, const shownSubject &subject, const std::function<void(wxFocusEvent &)> &onLeave)
{
    auto entry = std::make_shared<shownEntry>();
    entry->field = field;
    entry->subject = subject;
    field->Bind(wxEVT_SET_FOCUS, [entry](wxFocusEvent &event) {
        entry->take();
        event.Skip();
    });
    field->Bind(wxEVT_TEXT, [entry, field](wxCommandEvent &event) {
        if (event.GetEventObject() == field) {
            auto *text = dynamic_cast<wxTextCtrl *>(field);
            if (text && !text->IsModified())
                // The program shows a value.
                entry->take();
            else
                // Typed while the page shows this.
                entry->shownFor = entry->current();
        }
        event.Skip();
    });
    const auto taken = [entry, field](wxEvent &event) {
        if (event.GetEventObject() == field)
            entry->take();
        event.Skip();
    };
    field->Bind(wxEVT_TEXT_ENTER, taken);
    field->Bind(wxEVT_SPINCTRL, taken);
    field->Bind(wxEVT_SPINCTRLDOUBLE, taken);
    field->Bind(wxEVT_KILL_FOCUS, [entry, onLeave](wxFocusEvent &event) {
        if (!entry->leaveTakes()) {
            event.Skip();
            return;
        }
        onLeave(event);
        entry->take();
    });
}
