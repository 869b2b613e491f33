#pragma once

// The pen chooser: lists the project's pens in pen-list order, item n being
// pen n, each with its name and a 20 x 15 swatch of its on-colour. Every
// box enters itself into the group of live boxes it is given (the main
// window's for its dialogs and panels), so that adding, recolouring or
// renaming a pen reaches every box of the group at once.

#include <wx/bmpcbox.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class projectData;
class vadoPenComboBox;

// The live pen boxes over one window's pens. Shared by its owner and its
// boxes, so that it outlives every box whichever goes first.
class penBoxGroup {
public:
    // Inserts an item at the index (at the end when the box is shorter) into
    // every live box that already holds at least one item: how a new pen
    // reaches the boxes.
    void InsertPenInLiveBoxes(int index, const wxString &name, uint32_t colour);
    // The project's pens from penCount on are gone: every live box that
    // holds items drops its pen items from there, keeping the entries of
    // AppendCommand behind them.
    void RemovePensFromLiveBoxes(int penCount);
    // The live boxes, in order of construction.
    const std::vector<vadoPenComboBox *> &LiveBoxes() const { return live; }

private:
    friend class vadoPenComboBox;
    std::vector<vadoPenComboBox *> live;
};

class vadoPenComboBox : public wxBitmapComboBox {
public:
    // The box joins the group (null: a group of its own).
    vadoPenComboBox(wxWindow *parent, wxWindowID id, long style, projectData *project,
                    std::shared_ptr<penBoxGroup> group);
    ~vadoPenComboBox() override;

    // Empties the box; enabling refills it from the project's pens (no item
    // selected afterwards). Returns the base class's result.
    bool Enable(bool enable = true) override;
    // Renames item index in every live box (the pen dialog reaches the
    // rename by setting the text of an item of its own box).
    void SetString(unsigned int index, const wxString &name) override;

    // Appends an item to this box, or to every live box; returns the new
    // item's index (in the last box of the list; 0 when there is none).
    virtual int AppendPen(const wxString &name, uint32_t colour, bool allBoxes);
    // Appends an entry that is not a pen (the pen dialog's "Append new
    // pen..."), with a swatch of the colour when one is given: it stays
    // after the pens when pens come and go.
    int AppendCommand(const wxString &text, std::optional<uint32_t> swatchColour = std::nullopt);
    // Gives item index a swatch of the colour in every live box that has it.
    virtual void SetPenColourInAll(unsigned int index, uint32_t colour);

    // Renames item index of this box and repaints it; nothing when the box
    // has fewer items.
    void RenamePen(unsigned int index, const wxString &name);
    // RenamePen on every live box.
    void RenamePenInAll(unsigned int index, const wxString &name);
    // The group the box belongs to.
    penBoxGroup &Group() const { return *group; }

    projectData *project;

protected:
    // At least 70 pixels wide, and as wide as the toolkit measures the
    // longest pen name.
    wxSize DoGetBestSize() const override;
#ifdef __WXGTK__
    // A read-only box has no text entry: the keys typed while it has the
    // focus are for no input method. (The toolkit's combo box hands them to
    // its entry's all the same, and GTK complains critically at each key.)
    int GTKIMFilterKeypress(GdkEventKey *event) const override;
#endif

private:
    friend class penBoxGroup;
    // Once the box needs more width than it has (other names), the window
    // it stands in lays it out anew: the scrolled page it is on, or else its
    // top-level window, which grows to hold it.
    void widenInWindow();
    static void widenWindow(wxWindow *window, int lacking);
    std::shared_ptr<penBoxGroup> group;
    unsigned int commandCount = 0; // entries of AppendCommand at the end
};
