#pragma once

// The rows of the coordinates grid, produced on demand: the grid asks for
// the cells it paints, so an element of a million points costs no more to
// show than one of ten. Row i is transformed point i of the element the
// table shows, columns x, y and (laser edition, when 3D is available) z,
// each formatted with "%f".
//
// The table never trusts its element on its own: a cell is read only while
// that element is still the single member of the selection and the row is
// below its current point count, so a deleted or shrunk element shows empty
// cells instead of being read. A typed cell is kept (as the number its
// editor read, with '.') until the canvas has applied it (takeTypedValue).
//
// A value typed into a cell belongs to the element the cell showed when its
// editor opened. GTK tells the editor it was left only after a click
// elsewhere has been handled, so the grid may commit it when the table
// already shows the next selection: editStillFor tells that commit apart.
//
// GUI thread only.

#include <wx/grid.h>
#include <wx/string.h>

#include <map>
#include <utility>

class entityBase;
class entityGroup;

class coordinateGridTable : public wxGridTableBase {
public:
    // columns: 3 in the laser edition, 2 in the tool edition. One empty row.
    // The selection (the document's) outlives the table.
    coordinateGridTable(int columns, entityGroup &selection);

    // Shows the element's points (null: none) with or without the z column
    // text. Row count and grid selection are not touched here.
    void show(entityBase *element, bool withZ);
    entityBase *shownElement() const { return element; }

    // The element whose points a cell may read now: the shown element while
    // it is the one selected element; null otherwise.
    entityBase *liveElement() const;

    // The text the user typed into the cell, removed from the table; false
    // when the cell holds no typed text.
    bool takeTypedValue(int row, int col, wxString *text);

    // The grid opened its cell editor over the element shown now.
    void editStarted();
    // Whether what the cell editor commits now is for the element shown:
    // the element it was opened over is still the one shown and selected,
    // and the table showed no other element in between.
    bool editStillFor() const;

    // What a cell's text stands for: the whole text read as a number with
    // '.' or ',' as the decimal separator, as the number fields read theirs
    // whatever the locale. False for a text that is no finite number either
    // way (empty, letters, "1.234,5"): such a text changes nothing.
    static bool readNumber(const wxString &text, double *value);

    int GetNumberRows() override { return rows; }
    int GetNumberCols() override { return columns; }
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString &value) override;
    bool IsEmptyCell(int row, int col) override { return GetValue(row, col).empty(); }
    void Clear() override;
    bool AppendRows(size_t count = 1) override;
    bool DeleteRows(size_t pos = 0, size_t count = 1) override;
    bool InsertRows(size_t pos = 0, size_t count = 1) override;

private:
    int columns;
    int rows;
    bool withZ;
    entityGroup &selection;
    entityBase *element;
    // How often the table went on to another element, and how often it had
    // when the cell editor opened (over editElement).
    unsigned long elementChanges;
    unsigned long editElementChanges;
    entityBase *editElement;
    std::map<std::pair<int, int>, wxString> typed;
};

// The editor of every cell of the coordinates grid: a float editor that
// takes the characters a number field takes ('.' and ',' alike) and reads
// the text with coordinateGridTable::readNumber. A text that reads as no
// number, or as the value the cell showed, is no edit; a number goes into
// the table with '.' so that the canvas reads the same value.
class coordinateCellEditor : public wxGridCellFloatEditor {
public:
    explicit coordinateCellEditor(int decimals);

    void Create(wxWindow *parent, wxWindowID id, wxEvtHandler *handler) override;
    bool IsAcceptedKey(wxKeyEvent &event) override;
    void StartingKey(wxKeyEvent &event) override;
    bool EndEdit(int row, int col, const wxGrid *grid, const wxString &oldText, wxString *newText) override;
    void ApplyEdit(int row, int col, wxGrid *grid) override;
    wxGridCellEditor *Clone() const override { return new coordinateCellEditor(*this); }

private:
    wxString taken; // the number EndEdit took, with '.'
};
