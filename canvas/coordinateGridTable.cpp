/*
 * Feeds the coordinates grid from the selected element's transformed points and holds what the
 * user types until it is collected. The editor's EndEdit parses the text and keeps it in normal
 * form, ApplyEdit passes that to SetValue, and takeTypedValue later removes it from the table;
 * nothing here writes to the element itself. GetValue prefers a waiting typed text over the point.
 * The row count is kept separately from the element's point count, and changes to it are announced
 * to the attached grid.
 */
#include "canvas/coordinateGridTable.h"

#include "canvas/DrawCanvasBase.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/valtext.h>

#include <charconv>
#include <climits>
#include <cmath>

coordinateGridTable::coordinateGridTable(int columns, entityGroup &selected)
    : columns(columns), rows(1), withZ(false), selection(selected), element(nullptr), elementChanges(0),
      editElementChanges(0), editElement(nullptr)
{}

void coordinateGridTable::show(entityBase *shown, bool z)
{
    // Showing the same element again does not count as a change, so an open edit stays valid; the
    // typed texts are dropped either way.
    if (shown != element)
        ++elementChanges;
    element = shown;
    withZ = z;
    typed.clear();
}

entityBase *coordinateGridTable::liveElement() const
{
    // The stored pointer is only compared with the selection's child, not followed, so the test
    // works even after the element was deleted.
    if (!element || selection.getChildCount() != 1 || selection.getChild(true) != element)
        return nullptr;
    return element;
}

bool coordinateGridTable::takeTypedValue(int row, int col, wxString *text)
{
    auto found = typed.find(std::make_pair(row, col));
    if (found == typed.end())
        return false;
    // Copied out before the erase, which ends the life of the stored string. A null text simply
    // discards the entry.
    if (text)
        *text = found->second;
    typed.erase(found);
    return true;
}

void coordinateGridTable::editStarted()
{
    editElement = element;
    editElementChanges = elementChanges;
}

bool coordinateGridTable::editStillFor() const
{
    // The pointer alone is not enough: going from element A to B and back to A shows the same
    // pointer again, but the counter is then two higher and the old edit is refused.
    return editElement && editElementChanges == elementChanges && liveElement() == editElement;
}

bool coordinateGridTable::readNumber(const wxString &text, double *value)
{
    bool whole = false;
    const double read = tovaFloatCtrl::ParseText(text, &whole);
    // On failure value stays as it was. A null value only asks whether the text is a number.
    if (!whole || !std::isfinite(read))
        return false;
    if (value)
        *value = read;
    return true;
}

wxString coordinateGridTable::GetValue(int row, int col)
{
    auto found = typed.find(std::make_pair(row, col));
    if (found != typed.end())
        return found->second;
    const entityBase *shown = liveElement();
    // The row is held against the element's own point count, not against rows, because show
    // changes the element without touching the row count. The sign is tested before the cast to
    // unsigned.
    if (!shown || row < 0 || col < 0 || col >= columns || !shown->transformedPoints ||
        static_cast<uint32_t>(row) >= shown->pointCount)
        return wxString();
    const geometryPoint &point = shown->transformedPoints[row];
    // Six decimals as "%f" gives them, with '.' and without the sign of a
    // value that rounds to zero.
    switch (col) {
    case 0:
        return tovaFloatCtrl::FormatValue(point.x, 6);
    case 1:
        return tovaFloatCtrl::FormatValue(point.y, 6);
    default:
        return withZ ? tovaFloatCtrl::FormatValue(point.z, 6) : wxString();
    }
}

void coordinateGridTable::SetValue(int row, int col, const wxString &value)
{
    // Here the table's row count is the limit, so a text can wait in a row that has no point yet.
    if (row < 0 || row >= rows || col < 0 || col >= columns)
        return;
    typed[std::make_pair(row, col)] = value;
}

void coordinateGridTable::Clear()
{
    typed.clear();
}

bool coordinateGridTable::AppendRows(size_t count)
{
    // Subtracting from INT_MAX tests the limit without overflowing rows. Typed texts survive an
    // append, since the existing rows keep their numbers.
    if (count > static_cast<size_t>(INT_MAX - rows))
        return false;
    rows += static_cast<int>(count);
    // The grid keeps a row count of its own and follows the table only through these messages.
    // Without a view there is nobody to tell.
    if (GetView()) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, static_cast<int>(count));
        GetView()->ProcessTableMessage(message);
    }
    return true;
}

bool coordinateGridTable::InsertRows(size_t pos, size_t count)
{
    if (pos > static_cast<size_t>(rows) || count > static_cast<size_t>(INT_MAX - rows))
        return false;
    rows += static_cast<int>(count);
    // Typed texts are keyed by row number, and an insertion would leave those below it on the
    // wrong row.
    typed.clear();
    if (GetView()) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_INSERTED, static_cast<int>(pos),
                                   static_cast<int>(count));
        GetView()->ProcessTableMessage(message);
    }
    return true;
}

bool coordinateGridTable::DeleteRows(size_t pos, size_t count)
{
    if (pos >= static_cast<size_t>(rows))
        return false;
    // A count past the end is cut to the rows that remain: with 5 rows, deleting 10 from position
    // 3 removes 2. The check above keeps this subtraction from wrapping.
    if (count > static_cast<size_t>(rows) - pos)
        count = static_cast<size_t>(rows) - pos;
    rows -= static_cast<int>(count);
    typed.clear();
    if (GetView()) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, static_cast<int>(pos),
                                   static_cast<int>(count));
        GetView()->ProcessTableMessage(message);
    }
    return true;
}

namespace {

// The characters a number field takes as typed.
bool numberCharacter(int key)
{
    // Only single characters are judged here; whether they form a number is left to readNumber
    // when the edit ends.
    return (key >= '0' && key <= '9') || key == '.' || key == ',' || key == 'e' || key == 'E' || key == '+' ||
           key == '-';
}

} // namespace

coordinateCellEditor::coordinateCellEditor(int decimals) : wxGridCellFloatEditor(-1, decimals) {}

void coordinateCellEditor::Create(wxWindow *parent, wxWindowID id, wxEvtHandler *handler)
{
    // The base creates the text control, so Text() can be used only after this call.
    wxGridCellFloatEditor::Create(parent, id, handler);
    // The float editor's own filter takes only the locale's separator and
    // drops a typed ',' unseen: "7,25" would read as 725.
    Text()->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
}

bool coordinateCellEditor::IsAcceptedKey(wxKeyEvent &event)
{
    // Calls the root editor class directly, skipping the float editor's own key test, which
    // depends on the locale's separator.
    return wxGridCellEditor::IsAcceptedKey(event) && numberCharacter(event.GetKeyCode());
}

void coordinateCellEditor::StartingKey(wxKeyEvent &event)
{
    if (numberCharacter(event.GetKeyCode()))
        wxGridCellTextEditor::StartingKey(event);
    else
        event.Skip();
}

bool coordinateCellEditor::EndEdit(int, int, const wxGrid *, const wxString &oldText, wxString *newText)
{
    const wxString text = Text()->GetValue();
    double value = 0.0;
    if (!coordinateGridTable::readNumber(text, &value))
        return false;
    double old = 0.0;
    // The comparison is with the text shown, which has six decimals. A point at 1.23456789 shows
    // 1.234568, and leaving that text as it is must not round the point.
    if (!oldText.empty() && coordinateGridTable::readNumber(oldText, &old) && old == value)
        return false;
    // The shortest text that reads back as the same double.
    char buffer[64];
    // std::to_chars ignores the locale and writes '.', so "7,25" becomes "7.25". It adds no
    // terminating zero, hence the explicit length below.
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (written.ec != std::errc())
        return false;
    taken = wxString::FromAscii(buffer, static_cast<size_t>(written.ptr - buffer));
    if (newText)
        *newText = taken;
    return true;
}

// The grid calls this only after EndEdit returned true, so taken holds the number of this edit.
void coordinateCellEditor::ApplyEdit(int row, int col, wxGrid *grid)
{
    grid->GetTable()->SetValue(row, col, taken);
}
