#include "widgets/vadoPenComboBox.h"

#include "model/penData.h"
#include "model/projectData.h"
#include "model/textFields.h"
#include "widgets/toolkitLayout.h"

#include <wx/bitmap.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>

namespace {

// The box keeps its own copy of the swatch; the temporary goes.
wxBitmap swatch(uint32_t colour)
{
    std::unique_ptr<wxBitmap> bitmap(makePenBitmap(colour));
    return bitmap ? *bitmap : wxBitmap();
}

} // namespace

vadoPenComboBox::vadoPenComboBox(wxWindow *parent, wxWindowID id, long style, projectData *penProject,
                                 std::shared_ptr<penBoxGroup> boxGroup)
    : wxBitmapComboBox(parent, id, wxString(), wxDefaultPosition, wxSize(70, -1), 0, nullptr, style),
      project(penProject), group(boxGroup ? std::move(boxGroup) : std::make_shared<penBoxGroup>())
{
    // The 70 pixels are the least width, not a fixed one (DoGetBestSize):
    // a sizer keeps a box to its least size, which would cut a long name.
    SetMinSize(wxDefaultSize);
    Enable(true);
    group->live.push_back(this);
}

vadoPenComboBox::~vadoPenComboBox()
{
    auto &boxes = group->live;
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
}

bool vadoPenComboBox::Enable(bool enable)
{
    Clear();
    commandCount = 0;
    markCommandEntries(this, 0);
    if (enable && project) {
        for (const penData *pen : project->pens)
            AppendPen(utf16beToString(pen->penName, PEN_NAME_TEXT_SIZE), pen->onColour, false);
    }
    // Other names, another width.
    InvalidateBestSize();
    const bool done = wxBitmapComboBox::Enable(enable);
    widenInWindow();
    return done;
}

void vadoPenComboBox::widenInWindow()
{
    const int lacking = GetBestSize().x - GetSize().x;
    if (lacking <= 0)
        return;
    for (wxWindow *w = GetParent(); w; w = w->GetParent()) {
        if (dynamic_cast<scrolledPage *>(w)) {
            // The page's area first, then the panel that holds the box,
            // whose own size may stay.
            w->Layout();
            if (GetParent() != w)
                GetParent()->Layout();
            return;
        }
        if (w->IsTopLevel()) {
            widenWindow(w, lacking);
            if (GetParent() != w)
                GetParent()->Layout();
            return;
        }
    }
}

void vadoPenComboBox::widenWindow(wxWindow *window, int lacking)
{
    // A window sized to its contents (a dialog) grows by what its contents
    // need now, but never by more than the box lacks: a window the user
    // made smaller than its contents stays as wide as he left it.
    wxSizer *sizer = window->GetSizer();
    if (!sizer)
        return;
    const wxSize now = window->GetSize();
    const int needed = sizer->ComputeFittingWindowSize(window).x;
    const wxSize least = window->GetMinSize();
    if (least.x > 0 && needed > least.x)
        window->SetMinSize(wxSize(std::min(needed, least.x + lacking), least.y));
    const int width = std::min(needed, now.x + lacking);
    if (width > now.x)
        window->SetSize(wxSize(width, now.y));
    window->Layout();
}

wxSize vadoPenComboBox::DoGetBestSize() const
{
    wxSize best = wxBitmapComboBox::DoGetBestSize();
#ifdef __WXGTK__
    // The toolkit's own measure also counts the colour swatch before the
    // name, which wx's measure of the longest name leaves out.
    if (m_widget)
        best.x = std::max(best.x, GTKGetPreferredSize(m_widget).x);
#endif
    best.x = std::max(best.x, 70);
    return best;
}

#ifdef __WXGTK__
int vadoPenComboBox::GTKIMFilterKeypress(GdkEventKey *event) const
{
    return GetEntry() ? wxBitmapComboBox::GTKIMFilterKeypress(event) : 0;
}
#endif

int vadoPenComboBox::AppendPen(const wxString &name, uint32_t colour, bool allBoxes)
{
    if (!allBoxes)
        return wxBitmapComboBox::Append(name, swatch(colour));
    int index = 0;
    // A copy: appending may not change the list, but a box must not be
    // visited twice should it ever do.
    const std::vector<vadoPenComboBox *> boxes = group->live;
    for (vadoPenComboBox *box : boxes)
        index = box->AppendPen(name, colour, false);
    return index;
}

int vadoPenComboBox::AppendCommand(const wxString &text, std::optional<uint32_t> swatchColour)
{
    const int index = wxBitmapComboBox::Append(text, swatchColour ? swatch(*swatchColour) : wxBitmap());
    ++commandCount;
    // The wheel never runs one.
    markCommandEntries(this, commandCount);
    return index;
}

void vadoPenComboBox::SetPenColourInAll(unsigned int index, uint32_t colour)
{
    const wxBitmap bitmap = swatch(colour);
    for (vadoPenComboBox *box : group->live)
        if (index < box->GetCount())
            box->SetItemBitmap(index, bitmap);
}

void vadoPenComboBox::RenamePen(unsigned int index, const wxString &name)
{
    if (index >= GetCount())
        return;
    wxBitmapComboBox::SetString(index, name);
    InvalidateBestSize();
    widenInWindow();
    Refresh(true);
}

void vadoPenComboBox::RenamePenInAll(unsigned int index, const wxString &name)
{
    for (vadoPenComboBox *box : group->live)
        box->RenamePen(index, name);
}

void vadoPenComboBox::SetString(unsigned int index, const wxString &name)
{
    RenamePenInAll(index, name);
}

void penBoxGroup::InsertPenInLiveBoxes(int index, const wxString &name, uint32_t colour)
{
    if (index < 0)
        return;
    const wxBitmap bitmap = swatch(colour);
    for (vadoPenComboBox *box : live) {
        const unsigned int count = box->GetCount();
        if (count == 0)
            continue;
        const unsigned int position = std::min(static_cast<unsigned int>(index), count);
        box->Insert(name, bitmap, position);
        box->InvalidateBestSize();
        box->widenInWindow();
    }
}

void penBoxGroup::RemovePensFromLiveBoxes(int penCount)
{
    if (penCount < 0)
        return;
    for (vadoPenComboBox *box : live) {
        const unsigned int commands = std::min(box->commandCount, box->GetCount());
        while (box->GetCount() - commands > static_cast<unsigned int>(penCount))
            box->Delete(box->GetCount() - commands - 1);
    }
}
