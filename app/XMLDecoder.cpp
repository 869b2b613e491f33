/*
 * Builds a tabbed configuration dialog for an I/O plug-in from a parsed description, checks what
 * the user enters and hands it to the plug-in. Parse has to come before Build, which turns pages
 * into notebook tabs and parameters into elements, each tying its own copy of a parameter to the
 * windows that show it. Clicks end in XMLDecoder::OnButton: on OK, Validate carries the entries
 * from the windows into the elements and WriteConfig carries them on to the plug-in.
 * DlgConfigflowExternalIOLib is a thin shell that a decoder fills and that passes its clicks back.
 * Window pointers in the elements hold only until the next Build.
 */
#include "app/XMLDecoder.h"

#if !QV_EDITION_TOOL

#include "app/MainApp.h"
#include "document/projectDocument.h"
#include "model/projectData.h"
#include "output/ExternalIOLib.h"
#include "output/dataProcessing.h"
#include "output/ioPluginErrors.h"
#include "widgets/toolkitLayout.h"
#include "widgets/tovaFloatCtrl.h"
#include "widgets/tovaResourceBundle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// The text as markup shows it.
wxString markupEscaped(const wxString &text)
{
    // Works in one pass over the characters, so the ampersand that begins an inserted entity is
    // not escaped a second time.
    wxString escaped;
    for (const wxUniChar c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

// The text is set twice, plain and then as markup. Without the escaping, an ampersand or angle
// bracket in a translated text would be read as part of the markup.
wxStaticText *decoderBoldText(wxWindow *parent, const wxString &text, long style = 0)
{
    auto *label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style);
    wxFont font = label->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    label->SetFont(font);
    // The toolkit takes the new font into its measure only at its next
    // layout, after the text took its size in the regular font (and was cut
    // to it): the text itself is made bold as well, which the toolkit
    // measures at once.
    label->SetLabelMarkup("<b>" + markupEscaped(text) + "</b>");
    return label;
}

// A page scrolls where the screen is too small for it (as the main
// window's pages do, the wheel included); the dialog is made large enough
// for its largest page wherever the screen allows. Its controls go on the
// page's content panel.
scrolledPage *decoderPanel(wxNotebook *book)
{
    auto *page = new scrolledPage(book);
    // The content panel has to exist before the page is handed out: the page builders take
    // content() at once as the parent of their controls.
    page->makeContent();
    return page;
}

// The grid of the page's controls.
wxSizer *pageGrid(wxWindow *page)
{
    // Falls back to the page itself when it is no scrolledPage or has no content panel yet. The
    // result is null as long as no sizer was set, which largestPage skips.
    auto *scrolled = dynamic_cast<scrolledPage *>(page);
    wxWindow *controls = scrolled && scrolled->content() ? scrolled->content() : page;
    return controls ? controls->GetSizer() : nullptr;
}

// The room the pages' grids ask for: the largest page.
wxSize largestPage(wxNotebook *book)
{
    // Width and height grow independently, so the result may match no single page: grids of
    // 300x100 and 200x400 give 300x400. A null book gives an empty size.
    wxSize largest;
    for (size_t i = 0; book && i < book->GetPageCount(); ++i)
        if (wxSizer *grid = pageGrid(book->GetPage(i)))
            largest.IncTo(grid->GetMinSize());
    return largest;
}

// The part of the screen the dialog may take.
wxSize screenRoom(wxWindow *window)
{
    // A window that lies on no display gives wxNOT_FOUND; the first display is used then. The
    // client area leaves out what the desktop reserves, such as a task bar.
    const int index = wxDisplay::GetFromWindow(window);
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea().GetSize();
}

void decoderError(const wxString &message, wxWindow *parent)
{
    wxMessageBox(message, translate("Error"), wxOK | wxICON_ERROR, parent);
}

// A bound that is not set is shown as an infinity sign, negative for the lower one, so that
// Validate can also name a range that is open at one end.
wxString decoderLimit(bool has, double limit, bool upper)
{
    if (!has)
        return upper ? wxString::FromUTF8("\u221e") : wxString::FromUTF8("-\u221e");
    return wxString::FromUTF8(formatFixedC(limit, 6));
}

// A page's "name" children set its title, the last one counting; those
// behind the parameter where the page stopped are not read. made: how many
// of the page's parameters were made.
void takeNameTitle(const configPage &page, size_t made, wxString *title)
{
    // With made at 2 and names placed after 0, 2 and 3 parameters, the second one wins and the
    // third is ignored. If no name qualifies, the title keeps what the caller had put there.
    const configPageName *last = nullptr;
    for (const configPageName &name : page.names)
        if (name.after <= made)
            last = &name;
    if (last)
        *title = translate(last->text);
}

} // namespace

uiElementDefinition::~uiElementDefinition()
{
    // The element owns only its font, which MakeElement or Validate creates. The controls it
    // points to belong to their parent window and must not be deleted here.
    delete font;
}

DlgConfigflowBase::DlgConfigflowBase(wxWindow *parent, const wxString &title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER)
{}

// One entry catches every button, because the ids of the generated buttons are known only at run
// time; OnButton sorts them by id.
wxBEGIN_EVENT_TABLE(XMLDecoder, DlgConfigflowBase) EVT_BUTTON(wxID_ANY, XMLDecoder::OnButton) wxEND_EVENT_TABLE()

    XMLDecoder::XMLDecoder(wxWindow *parent, ExternalIOLib *library, void *pluginInstance, projectData *projectRecord,
                           wxColourDialog *colours)
    : DlgConfigflowBase(parent, wxString()), parentWindow(parent), lib(library), instance(pluginInstance),
      project(projectRecord), sharedColours(colours)
{
    Hide();
}

XMLDecoder::~XMLDecoder() = default;

void XMLDecoder::Parse(const char *utf8)
{
    // Only the description is read here, no window is made. Build walks the resulting pages later,
    // so a call after Build shows nothing new until Build runs again.
    dialogue.parse(utf8);
}

wxFont configFontOf(const configParam &param)
{
    // Starting from the normal font means that a point size of 0 or an empty face leaves the
    // default in place. Style 93 with weight 92 gives bold italics; codes not listed here fall
    // back to normal.
    wxFont font = *wxNORMAL_FONT;
    if (param.pointSize > 0)
        font.SetPointSize(param.pointSize);
    font.SetStyle(param.style == 93 ? wxFONTSTYLE_ITALIC : param.style == 94 ? wxFONTSTYLE_SLANT : wxFONTSTYLE_NORMAL);
    font.SetWeight(param.weight == 92   ? wxFONTWEIGHT_BOLD
                   : param.weight == 91 ? wxFONTWEIGHT_LIGHT
                                        : wxFONTWEIGHT_NORMAL);
    if (!param.face.empty())
        font.SetFaceName(param.face);
    return font;
}

void configFontInto(const wxFont &font, configParam *param)
{
    // The reverse of configFontOf, but coarser: the numeric weight is reduced to three steps. A
    // weight of 600 is stored as 92 and comes back as bold, 500 is stored as 90 and comes back as
    // normal, 300 is stored as 91 and comes back as light.
    param->hasFont = true;
    param->pointSize = font.GetPointSize();
    const wxFontStyle style = font.GetStyle();
    param->style = style == wxFONTSTYLE_ITALIC ? 93 : style == wxFONTSTYLE_SLANT ? 94 : 90;
    const int weight = font.GetNumericWeight();
    param->weight = weight >= 600 ? 92 : weight <= 350 ? 91 : 90;
    param->face = font.GetFaceName();
}

void XMLDecoder::Build(wxDialog *target, bool *flag)
{
    // Build may run again for the same dialog. The elements go first because they point to
    // controls inside the notebook that is destroyed below. The flag is kept as a pointer and
    // written by OnButton, so it has to live as long as clicks can arrive.
    elements.clear();
    clamped.clear();
    dialog = target;
    okFlag = flag;
    if (notebook && notebook->GetParent() == dialog)
        notebook->Destroy();
    // The standard buttons are children of the dialog, not of the notebook, so they have to be
    // removed separately or a rebuild would leave a second pair.
    if (wxWindow *oldButtons = dialog->FindWindow(wxID_OK))
        oldButtons->Destroy();
    if (wxWindow *oldButtons = dialog->FindWindow(wxID_CANCEL))
        oldButtons->Destroy();
    mainSizer = new wxBoxSizer(wxVERTICAL);
    // Passing true deletes the previous sizer. A sizer does not destroy the windows it arranges,
    // which is why the notebook and the buttons were removed by hand before.
    dialog->SetSizer(mainSizer, true);
    notebook = new wxNotebook(dialog, wxID_ANY);
    mainSizer->Add(notebook, 1, wxEXPAND);
    mainSizer->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);

    wxString title;
    // The end is told by exists, not by a null page: a page of an unknown kind is null but the
    // pages behind it are still built. The title lives outside the loop, so a page that sets none
    // takes over the title of the page before it.
    for (size_t n = 0;; ++n) {
        bool exists = false;
        wxWindow *page = CreatePage(&exists, &title, notebook, n);
        if (!exists)
            break;
        if (page) {
            notebook->AddPage(page, title, n == 0);
            page->Bind(wxEVT_SIZE, &XMLDecoder::OnPageSize, this);
        }
    }
    // The corrections were gathered while the pages were made and are told in one message, instead
    // of one box for each parameter.
    if (!clamped.empty()) {
        wxString message = translate("Plug-In error: these default values lie outside their limits and were "
                                     "corrected:");
        for (const wxString &line : clamped)
            message += "\n" + line;
        decoderError(message, parentWindow);
    }
    // Has to come last, since it measures the finished grids of the pages.
    FitDialog();
}

void XMLDecoder::FitDialog()
{
    if (!dialog || !mainSizer)
        return;
    // The pages scroll, so the notebook cannot learn their size from them:
    // it is told the room of the largest page, with its tabs and frame.
    if (notebook)
        notebook->SetMinSize(notebook->CalcSizeFromPage(largestPage(notebook)));
    wxSize size = mainSizer->ComputeFittingWindowSize(dialog);
    // The minimum is applied before the cut to the screen, so the screen has the last word: on an
    // area 240 wide, the dialog becomes 240 wide and not 260.
    size.x = std::max(size.x, 260);
    size.y = std::max(size.y, 200);
    size.DecTo(screenRoom(dialog));
    dialog->SetSize(size);
    dialog->CentreOnParent(wxBOTH);
    // Arms OnPageSize for one more correction. It is cleared on each call, so a refit after a font
    // choice gets its late correction as well.
    fittedToPages = false;
}

void XMLDecoder::OnPageSize(wxSizeEvent &event)
{
    // Skipped before any return, so that the page's own size handling still runs in each case.
    event.Skip();
    // The toolkit's tabs and frame are only estimated before the dialog is
    // shown: once a page has its room on the screen, the dialog grows by
    // what the largest page still lacks (within the screen). Once only:
    // afterwards the user sizes the dialog.
    auto *page = dynamic_cast<wxWindow *>(event.GetEventObject());
    // A hidden dialog or a page without real room yet returns before the flag is set, so such
    // early events do not use up the single correction.
    if (fittedToPages || !dialog || !page || !dialog->IsShown() || page->GetClientSize().x <= 1 ||
        page->GetClientSize().y <= 1)
        return;
    fittedToPages = true;
    const wxSize lacks = largestPage(notebook) - page->GetClientSize();
    if (lacks.x <= 0 && lacks.y <= 0)
        return;
    wxSize size = dialog->GetSize();
    // Each direction grows only by what is missing and never shrinks: a largest page of 500x300 in
    // a room of 480x320 lacks 20 and -20, so the dialog gets 20 wider and keeps its height.
    size.IncBy(std::max(lacks.x, 0), std::max(lacks.y, 0));
    size.DecTo(screenRoom(dialog));
    // If the screen leaves no room to grow, the dialog is neither resized nor centred again.
    if (size == dialog->GetSize())
        return;
    dialog->SetSize(size);
    dialog->CentreOnParent(wxBOTH);
}

// Only reports; the page with the rows made so far is still returned by CreatePage and shown.
void XMLDecoder::ReportPageError(const configPage &page)
{
    if (page.error == CONFIG_ERROR_TYPE)
        decoderError("\"" + page.errorKeyword + "\"\n" +
                         translate("Plug-In error: invalid type specified for element,\naborting operation!"),
                     parentWindow);
    else if (page.error == CONFIG_ERROR_DEFAULT_ORDER)
        decoderError(translate("Plug-In error: the default value has to be specified after the type "
                               "definition,\naborting operation!"),
                     parentWindow);
}

wxWindow *XMLDecoder::CreatePage(bool *exists, wxString *title, wxNotebook *book, size_t index)
{
    *exists = index < dialogue.pages.size();
    if (!*exists)
        return nullptr;
    const configPage &page = dialogue.pages[index];
    // Set before the page is built, because the builders may replace it: a general page and a help
    // page set a fixed title, standard and dual pages let a name override it, and a parameter page
    // leaves it alone.
    if (page.hasTitle)
        *title = page.title;
    wxPanel *panel = nullptr;
    switch (page.kind) {
    case CONFIG_PAGE_GENERAL:
        panel = CreateGeneralPage(page, title, book);
        break;
    case CONFIG_PAGE_STD:
        panel = CreateStdPanel(page, title, book);
        break;
    case CONFIG_PAGE_DUAL:
        panel = CreateDualPanel(page, title, book);
        break;
    case CONFIG_PAGE_PARAM:
        panel = CreateParamPanel(page, book);
        break;
    case CONFIG_PAGE_HELP:
        panel = CreateHelpPanel(page, book);
        *title = translate("Description");
        break;
    default:
        // exists stays true, so Build goes on to the next page. The error report below is passed
        // over too.
        return nullptr;
    }
    ReportPageError(page);
    return panel;
}

wxPanel *XMLDecoder::CreateGeneralPage(const configPage &page, wxString *title, wxNotebook *book)
{
    // A standard page whose title is always "Basic".
    wxPanel *panel = CreateStdPanel(page, title, book);
    *title = translate("Basic");
    return panel;
}

wxPanel *XMLDecoder::CreateStdPanel(const configPage &page, wxString *title, wxNotebook *book)
{
    scrolledPage *scrolled = decoderPanel(book);
    wxWindow *panel = scrolled->content();
    // Three columns: label, control, and unit or chooser button. With column mode -1, a parameter
    // without a value column fills exactly one row.
    auto *grid = new wxFlexGridSizer(3, 4, 4);
    size_t made = 0;
    for (const configParam &param : page.params) {
        // A parameter that could not be made ends the page, but the rows before it stay. The count
        // of those rows then decides which names may set the title.
        if (!CreateElement(param, panel, grid, -1))
            break;
        ++made;
    }
    takeNameTitle(page, made, title);
    // The spare width goes to the column of the controls; labels and units keep their natural
    // width.
    grid->AddGrowableCol(1, 10);
    panel->SetSizer(grid);
    return scrolled;
}

wxPanel *XMLDecoder::CreateDualPanel(const configPage &page, wxString *title, wxNotebook *book)
{
    scrolledPage *scrolled = decoderPanel(book);
    wxWindow *panel = scrolled->content();
    // Parameters come in pairs that share a row of four cells. The one at an even position adds
    // the label and the LOW control, the one at the odd position adds the HIGH control and the
    // unit. So parameters 0 and 1 fill the first row below the heading, with the label of 0 and
    // the unit of 1.
    auto *grid = new wxFlexGridSizer(4, 4, 4);
    grid->Add(decoderBoldText(panel, translate("Digital IN 0") + ":"), 0);
    grid->Add(decoderBoldText(panel, translate("LOW State"), wxALIGN_CENTRE_HORIZONTAL), 0,
              wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(decoderBoldText(panel, translate("HIGH State"), wxALIGN_CENTRE_HORIZONTAL), 0,
              wxEXPAND | wxALIGN_CENTER_VERTICAL);
    // Fills the fourth heading cell. Without it, the first parameter's label would move up into
    // the heading row and shift the cells that follow.
    grid->Add(new wxStaticText(panel, wxID_ANY, wxString()));
    size_t made = 0;
    for (const configParam &param : page.params) {
        if (!CreateElement(param, panel, grid, made % 2 == 0 ? 0 : 1))
            break;
        ++made;
    }
    takeNameTitle(page, made, title);
    grid->AddGrowableCol(1, 5);
    grid->AddGrowableCol(2, 5);
    panel->SetSizer(grid);
    return scrolled;
}

wxPanel *XMLDecoder::CreateParamPanel(const configPage &page, wxNotebook *book)
{
    scrolledPage *scrolled = decoderPanel(book);
    wxWindow *panel = scrolled->content();
    // Five columns: label, control, value control, unit and the read button. The value cell exists
    // only for parameters with valueType 1 or 2, so these are the ones that fill a whole row.
    auto *grid = new wxFlexGridSizer(5, 4, 4);
    for (const configParam &param : page.params) {
        // Taken outside CreateElement, whose own mark no longer helps once it has returned: if the
        // button fails afterwards, the finished element has to go as well. When CreateElement
        // itself fails, it has already cleaned up and told the user, so leaving the loop is
        // enough.
        const parameterMark mark = MarkParameter(panel, grid);
        uiElementDefinition *element = CreateElement(param, panel, grid, -1);
        if (!element)
            break;
        try {
            auto *read =
                new wxButton(panel, wxID_ANY, translate("Read Value"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            // OnButton finds the element by this id; without it a click on the button would match
            // nothing.
            element->readButtonId = read->GetId();
            grid->Add(read, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        } catch (const std::bad_alloc &) {
            // The button belongs to the parameter's row: the row goes.
            DropParameter(mark, panel, grid);
            break;
        }
    }
    grid->AddGrowableCol(1, 5);
    grid->AddGrowableCol(2, 5);
    panel->SetSizer(grid);
    return scrolled;
}

wxPanel *XMLDecoder::CreateHelpPanel(const configPage &page, wxNotebook *book)
{
    scrolledPage *scrolled = decoderPanel(book);
    wxWindow *panel = scrolled->content();
    auto *grid = new wxFlexGridSizer(2, 4, 4);
    grid->Add(decoderBoldText(panel, translate("IO")), 0, wxEXPAND);
    grid->Add(decoderBoldText(panel, translate("Description")), 0, wxEXPAND);
    for (const configHelpRow &row : page.help) {
        // The io text is shown as it stands, while the description goes through translation. No
        // elements are made for a help page, so Validate and WriteConfig have nothing to do for
        // it.
        grid->Add(new wxStaticText(panel, wxID_ANY, row.io), 0, wxEXPAND);
        grid->Add(new wxStaticText(panel, wxID_ANY, translate(row.text)));
    }
    panel->SetSizer(grid);
    return scrolled;
}

// Remembers how far the four lists reach before a parameter is made. Making one only appends to
// them, so DropParameter can undo it by cutting each list back to its old length.
XMLDecoder::parameterMark XMLDecoder::MarkParameter(wxWindow *page, wxSizer *grid) const
{
    // Counting needs no memory.
    return {grid->GetItemCount(), page->GetChildren().GetCount(), elements.size(), clamped.size()};
}

void XMLDecoder::DropParameter(const parameterMark &mark, wxWindow *page, wxSizer *grid)
{
    // The elements go before the windows, because they hold pointers to the controls deleted
    // below.
    while (elements.size() > mark.elements)
        elements.pop_back();
    while (clamped.size() > mark.clamped)
        clamped.pop_back();
    // Cells first (a window cell only leaves the sizer), then the windows
    // made for the parameter, placed in a cell or not.
    while (grid->GetItemCount() > mark.cells)
        grid->Remove(static_cast<int>(grid->GetItemCount() - 1));
    // A destroyed window takes itself out of its parent's list of children, so the count falls
    // with each round and the loop ends.
    while (page->GetChildren().GetCount() > mark.children)
        delete page->GetChildren().GetLast()->GetData();
    decoderError(translate("Internal error: not enough memory for data structure,\noperation cancelled!"),
                 parentWindow);
}

uiElementDefinition *XMLDecoder::CreateElement(const configParam &param, wxWindow *page, wxFlexGridSizer *grid,
                                               int columnMode)
{
    // A parameter that cannot be made whole leaves nothing of itself behind.
    const parameterMark mark = MarkParameter(page, grid);
    try {
        return MakeElement(param, page, grid, columnMode);
    } catch (const std::bad_alloc &) {
        // The user is told inside DropParameter. A null result therefore only means that the
        // caller has to stop.
        DropParameter(mark, page, grid);
        return nullptr;
    }
}

uiElementDefinition *XMLDecoder::MakeElement(const configParam &param, wxWindow *page, wxFlexGridSizer *grid,
                                             int columnMode)
{
    // Held by a unique_ptr until the very end: if an allocation throws on the way, the element and
    // its font are freed and the list has not been touched.
    auto element = std::make_unique<uiElementDefinition>();
    // The element works on a copy, so what the user enters never changes the parsed page, and a
    // new Build starts from the parsed values again.
    element->param = param;
    configParam &p = element->param;
    if (!p.clampNote.empty())
        clamped.push_back("\"" + translate(p.label) + "\": " + p.clampNote);

    // Mode -1 makes the whole row, 0 leaves out the unit cell and 1 leaves out the label cell. An
    // enable panel gets an empty label, because its check box carries the text itself, but the
    // cell is still needed to keep the columns aligned.
    if (columnMode == -1 || columnMode == 0) {
        const wxString label = p.type == CONFIG_TYPE_ENABLEPANEL ? wxString() : translate(p.label) + ":";
        grid->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    }

    wxWindow *control = nullptr;
    switch (p.type) {
    case CONFIG_TYPE_INTEGER: {
        // The upper limit is raised to the lower one if it lies below it, since std::clamp
        // requires an ordered range. Limits of 10 and 5 become 10 and 10, and the field can hold
        // only 10.
        const int lo = p.integerMin(), hi = std::max(p.integerMin(), p.integerMax());
        control = new wxSpinCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, lo, hi,
                                 std::clamp(p.intValue, lo, hi));
        break;
    }
    case CONFIG_TYPE_FLOAT: {
        auto *field = new tovaFloatCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT, p.floatValue);
        field->SetDigits(4);
        // Four decimals, and every digit the value has beyond them, so that
        // OK on an untouched field gives back the same number.
        field->ChangeValue(wxString::FromUTF8(formatFloatKept(p.floatValue, 4)));
        control = field;
        break;
    }
    case CONFIG_TYPE_STRING:
    case CONFIG_TYPE_FILELOAD:
    case CONFIG_TYPE_FILESAVE:
    case CONFIG_TYPE_DIRSELECT: {
        // No length limit on the entry itself: the toolkit would cut a
        // pasted text without a word; OK refuses a text that is too long.
        control = new wxTextCtrl(page, wxID_ANY, p.text);
        break;
    }
    case CONFIG_TYPE_OPTION: {
        auto *choice = new wxChoice(page, wxID_ANY);
        for (const wxString &option : p.options)
            choice->Append(translate(option));
        // Options count from 1 in intValue and from 0 in the control: 3 selects index 2. A value
        // of 0 or one beyond the list leaves nothing selected.
        if (p.intValue > 0 && static_cast<size_t>(p.intValue) <= p.options.size())
            choice->SetSelection(p.intValue - 1);
        control = choice;
        break;
    }
    case CONFIG_TYPE_COLOUR: {
        auto *button = new wxButton(page, wxID_ANY, wxString());
        // The colour is packed with red in the lowest byte, then green, then blue: 255 is pure red
        // and 65280 pure green. The button's background is the only place where the current choice
        // is kept until Validate.
        button->SetBackgroundColour(wxColour(p.intValue & 255, (p.intValue >> 8) & 255, (p.intValue >> 16) & 255));
        control = button;
        break;
    }
    case CONFIG_TYPE_CHECKBOX:
        control = new wxCheckBox(page, wxID_ANY, " ");
        static_cast<wxCheckBox *>(control)->SetValue(p.intValue != 0);
        break;
    case CONFIG_TYPE_ENABLEPANEL:
        control = new wxCheckBox(page, wxID_ANY, translate(p.label));
        static_cast<wxCheckBox *>(control)->SetValue(p.intValue != 0);
        break;
    case CONFIG_TYPE_FONT: {
        auto *button = new wxButton(page, wxID_ANY, translate("AaBbCc123"));
        // Without a font in the description the button keeps the toolkit's font, and element->font
        // stays null until Validate fills it.
        if (p.hasFont) {
            element->font = new wxFont(configFontOf(p));
            button->SetFont(*element->font);
        }
        control = button;
        break;
    }
    default:
        break;
    }
    if (control) {
        grid->Add(control, 0, wxEXPAND);
        if (p.disabled)
            control->Disable();
        element->control = control;
        element->id = control->GetId();
    } else {
        // A type without a control still takes up its cell, or the cells behind it would slide one
        // column to the left.
        grid->AddSpacer(0);
    }
    // The callback, if set, gets the element's own copy, so changes it makes to it apply to the
    // steps below. The value control does not exist yet at this point.
    if (parameterMade)
        parameterMade(p);

    if (p.valueType == 1) {
        // The limits are those of the value column, while the starting number is the parameter's
        // own, brought within these limits.
        const int lo = p.integerMin(true), hi = std::max(lo, p.integerMax(true));
        element->valueControl = new wxSpinCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                               wxSP_ARROW_KEYS, lo, hi, std::clamp(p.intValue, lo, hi));
    } else if (p.valueType == 2) {
        auto *field = new tovaFloatCtrl(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT, p.floatValue);
        field->SetDigits(4);
        field->ChangeValue(wxString::FromUTF8(formatFloatKept(p.floatValue, 4)));
        element->valueControl = field;
    }
    if (element->valueControl) {
        grid->Add(element->valueControl, 0, wxEXPAND);
        element->valueId = element->valueControl->GetId();
    }

    if (columnMode == -1 || columnMode == 1) {
        if (p.type == CONFIG_TYPE_FILELOAD || p.type == CONFIG_TYPE_FILESAVE || p.type == CONFIG_TYPE_DIRSELECT) {
            auto *chooser = new wxButton(page, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            grid->Add(chooser, 0, wxEXPAND);
            // Replaces the id of the text entry, so that OnButton matches the chooser button and
            // ChooseFor then fills the entry.
            element->id = chooser->GetId();
        } else {
            grid->Add(new wxStaticText(page, wxID_ANY, translate(p.unit)), 0, wxALIGN_CENTER_VERTICAL);
        }
    }
    elements.push_back(std::move(element));
    // The list holds pointers to the elements, so this address stays valid while the list grows.
    // It ends when Build clears the list or DropParameter removes the element.
    return elements.back().get();
}

bool XMLDecoder::Validate()
{
    // Entries are checked in the order they were made and stored one by one. The first bad one
    // stops the run, and those before it are already taken over by then. Check boxes are not
    // stored here; WriteConfig reads them from their controls.
    for (const auto &element : elements) {
        configParam &p = element->param;
        const wxString heading = translate("Illegal data entered for") + " \"" + translate(p.label) + "\":\n";
        // Serves both the parameter's own field and its value column; valueColumn picks the limits
        // as well as the member to fill. That member is written only after both checks, so a
        // refused entry leaves the old number in place.
        const auto checkFloat = [&](wxWindow *window, bool valueColumn) {
            double value = 0;
            const configCheck check =
                checkFloatEntry(p, static_cast<wxTextCtrl *>(window)->GetValue(), valueColumn, &value);
            if (check == CONFIG_CHECK_NOT_NUMBER) {
                decoderError(heading + translate("Please enter a number!"), dialog);
                return false;
            }
            if (check == CONFIG_CHECK_RANGE) {
                const bool hasMin = valueColumn ? p.hasValueMin : p.hasMin;
                const bool hasMax = valueColumn ? p.hasValueMax : p.hasMax;
                decoderError(heading + translate("Number has to be within range") + " " +
                                 decoderLimit(hasMin, valueColumn ? p.valueMin : p.min, false) + " .. " +
                                 decoderLimit(hasMax, valueColumn ? p.valueMax : p.max, true) + "!",
                             dialog);
                return false;
            }
            (valueColumn ? p.valueFloatValue : p.floatValue) = value;
            return true;
        };
        if (element->control) {
            switch (p.type) {
            case CONFIG_TYPE_STRING:
            case CONFIG_TYPE_FILELOAD:
            case CONFIG_TYPE_FILESAVE:
            case CONFIG_TYPE_DIRSELECT: {
                const wxString entry = static_cast<wxTextCtrl *>(element->control)->GetValue();
                const configCheck check = checkTextEntry(p, entry);
                if (check != CONFIG_CHECK_OK) {
                    decoderError(
                        heading + translate(check == CONFIG_CHECK_SHORT ? "Text is too short!" : "Text is too long!"),
                        dialog);
                    return false;
                }
                p.text = entry;
                break;
            }
            case CONFIG_TYPE_FLOAT:
                if (!checkFloat(element->control, false))
                    return false;
                break;
            case CONFIG_TYPE_INTEGER:
                p.intValue = static_cast<wxSpinCtrl *>(element->control)->GetValue();
                break;
            case CONFIG_TYPE_COLOUR: {
                const wxColour colour = element->control->GetBackgroundColour();
                // Packs the colour the way MakeElement unpacks it: red 255, green 128 and blue 0
                // give 255 + 32768 = 33023.
                p.intValue = colour.Red() + 256 * colour.Green() + 65536 * colour.Blue();
                break;
            }
            case CONFIG_TYPE_FONT:
                // The font chooser changes only the button, so its font is taken over here, into
                // the element and, through configFontInto, into the parameter.
                if (!element->font)
                    element->font = new wxFont(element->control->GetFont());
                else
                    *element->font = element->control->GetFont();
                configFontInto(*element->font, &p);
                break;
            case CONFIG_TYPE_OPTION: {
                const int selection = static_cast<wxChoice *>(element->control)->GetSelection();
                // Counts from 1 again, as MakeElement expects it, so that 0 stays free for no
                // selection.
                p.intValue = selection == wxNOT_FOUND ? 0 : selection + 1;
                break;
            }
            default:
                break;
            }
        }
        if (element->valueControl) {
            if (p.valueType == 2 && !checkFloat(element->valueControl, true))
                return false;
            if (p.valueType == 1)
                p.valueIntValue = static_cast<wxSpinCtrl *>(element->valueControl)->GetValue();
        }
    }
    return true;
}

void XMLDecoder::WriteConfig()
{
    // Does nothing, and says nothing, unless the plug-in both offers the function and reports that
    // it takes configuration back.
    if (!lib || !instance || !lib->tova_set_config_data || !(lib->getCapabilities() & IO_CAP_CONFIG_WRITEBACK))
        return;
    // Shared with the helper through the lambda's copy of the pointer, so the pairs stay alive
    // even if this method returns before the helper is done.
    auto pairs = std::make_shared<std::vector<configPair>>();
    for (const auto &element : elements) {
        const configParam &p = element->param;
        bool checked = false;
        // The state is read from the control because Validate does not copy it into the parameter.
        if ((p.type == CONFIG_TYPE_CHECKBOX || p.type == CONFIG_TYPE_ENABLEPANEL) && element->control)
            checked = static_cast<wxCheckBox *>(element->control)->GetValue();
        for (configPair &pair : configPairsOf(p, checked))
            pairs->push_back(std::move(pair));
    }
    // Handed over on a helper, within the bound, from the helper's own copy.
    ExternalIOLib *library = lib;
    // Local copies let the lambda carry the two pointers by value, so the helper does not reach
    // into this object.
    void *device = instance;
    askedInTime(library,
                callDevice(library,
                           [library, device, pairs] {
                               for (const configPair &pair : *pairs)
                                   library->tova_set_config_data(device, pair.key.c_str(), pair.value.c_str());
                           }),
                dialog);
}

void XMLDecoder::OnButton(wxCommandEvent &event)
{
    const int id = event.GetId();
    if (id == wxID_OK) {
        // A refused entry leaves the dialog open and the caller's flag as it was.
        if (!Validate())
            return;
        markProjectChanged(project);
        if (okFlag)
            *okFlag = true;
        // EndModal only asks the modal loop to end; control returns to the caller of ShowModal
        // after this handler. The controls therefore still exist when WriteConfig reads the check
        // boxes. A dialog that is not modal is not closed here.
        if (dialog && dialog->IsModal())
            dialog->EndModal(wxID_OK);
        WriteConfig();
        return;
    }
    // Neither Validate nor WriteConfig runs, so the fields are simply abandoned. Values that an
    // earlier "Read Value" has already sent to the plug-in are not taken back.
    if (id == wxID_CANCEL) {
        if (okFlag)
            *okFlag = false;
        if (dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        return;
    }
    // A chooser or "Read Value" may rebuild nothing, but copy the pointers
    // first all the same: the handlers open modal dialogs.
    std::vector<uiElementDefinition *> chosen, read;
    for (const auto &element : elements) {
        // For colours and fonts the id is that of the button showing the value, for files and
        // directories that of the chooser beside the entry.
        if (element->id == id)
            chosen.push_back(element.get());
        if (element->readButtonId == id)
            read.push_back(element.get());
    }
    for (uiElementDefinition *element : chosen)
        ChooseFor(element);
    for (uiElementDefinition *element : read)
        ReadValue(element);
}

void XMLDecoder::ChooseFor(uiElementDefinition *element)
{
    // A choice goes into the control only. The parameter follows at the next Validate, so Cancel
    // in the dialog also drops what was chosen here.
    configParam &p = element->param;
    switch (p.type) {
    case CONFIG_TYPE_COLOUR: {
        wxButton *button = static_cast<wxButton *>(element->control);
        const wxString title = translate("Choose the background colour");
        if (sharedColours) {
            // This dialog is used again and again, so its colour and title have to be set each
            // time; otherwise it would open with what the previous use left in it.
            sharedColours->GetColourData().SetColour(button->GetBackgroundColour());
            sharedColours->SetTitle(title);
            sharedColours->Centre(wxBOTH);
            if (sharedColours->ShowModal() == wxID_OK)
                button->SetBackgroundColour(sharedColours->GetColourData().GetColour());
        } else {
            wxColourData data;
            data.SetColour(button->GetBackgroundColour());
            wxColourDialog chooser(dialog, &data);
            chooser.SetTitle(title);
            chooser.Centre(wxBOTH);
            if (chooser.ShowModal() == wxID_OK)
                button->SetBackgroundColour(chooser.GetColourData().GetColour());
        }
        break;
    }
    case CONFIG_TYPE_FONT: {
        wxFontData data;
        // Starts from the font the button shows now, so a second visit continues from the first
        // choice.
        data.SetInitialFont(element->control->GetFont());
        {
            wxFontDialog chooser(parentWindow, data);
            if (chooser.ShowModal() == wxID_OK) {
                element->control->SetFont(chooser.GetFontData().GetChosenFont());
                // Drops the remembered size, so that the grid measures the button in its new font
                // when FitDialog asks for the room it needs.
                element->control->InvalidateBestSize();
            }
        }
        // Runs after a cancelled choice too, which brings the dialog back to its fitted size even
        // if the user had resized it.
        FitDialog();
        break;
    }
    case CONFIG_TYPE_DIRSELECT: {
        wxTextCtrl *entry = static_cast<wxTextCtrl *>(element->control);
        wxDirDialog chooser(nullptr, translate("Select directory"), entry->GetValue(),
                            wxDD_DEFAULT_STYLE | wxRESIZE_BORDER);
        chooser.Centre(wxBOTH);
        if (chooser.ShowModal() == wxID_OK)
            entry->SetValue(chooser.GetPath());
        break;
    }
    case CONFIG_TYPE_FILELOAD:
    case CONFIG_TYPE_FILESAVE: {
        // For file parameters the unit serves as the chooser's file filter and is not shown as a
        // unit. The default is written into the element, so it stays for later clicks.
        if (p.unit.empty())
            p.unit = "*.*";
        wxTextCtrl *entry = static_cast<wxTextCtrl *>(element->control);
        const bool load = p.type == CONFIG_TYPE_FILELOAD;
        // Opens with the file name from the entry and offers the entry's folder as the place to
        // start. Loading accepts only an existing file, saving asks before one is overwritten.
        wxFileDialog chooser(
            nullptr, translate(load ? "Load file" : "Save file"),
            projectDocument::dialogFolder({wxPathOnly(entry->GetValue())}), wxFileNameFromPath(entry->GetValue()),
            p.unit, load ? wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_PREVIEW : wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        chooser.Centre(wxBOTH);
        if (chooser.ShowModal() == wxID_OK)
            entry->SetValue(chooser.GetDirectory() + wxFileName::GetPathSeparator() + chooser.GetFilename());
        break;
    }
    default:
        break;
    }
}

void XMLDecoder::ReadValue(uiElementDefinition *element)
{
    // A failed check has said so; the values go out as they stand.
    Validate();
    // Sent before the device is started, so that the plug-in has the present settings when
    // tova_init runs. This happens even if the plug-in has no tova_init and nothing can be read.
    WriteConfig();
    if (!lib || !instance || !lib->tova_init)
        return;
    // The device driver may hold this device open; a second connection
    // from the dialog's instance must not meet it there.
    if (deviceDriver)
        closeDeviceDriver();
    const configParam &p = element->param;
    // The plug-in takes the parameter as a double; types other than integer and float are passed
    // as 0.
    const double parameter = p.type == CONFIG_TYPE_INTEGER ? p.intValue
                             : p.type == CONFIG_TYPE_FLOAT ? p.floatValue
                                                           : 0.0;
    // Started, read and ended on a helper, within the bound: a device that
    // does not answer is told about and the dialog stays usable. A failure
    // is put into words before the session ends: a plug-in may forget its
    // own message when it is ended.
    struct reading {
        // Both codes start as failures, so a call that was never reached does not look like a
        // success.
        int init = IO_ERR_DEVICE;
        int read = IO_ERR_DEVICE;
        double value = 0;
        bool failed = false;
        pluginErrorReport failure;
    };
    // Owned jointly with the helper, which may still be writing into it after this method has
    // given up waiting.
    auto asked = std::make_shared<reading>();
    // The plug-in receives the address of this value, so it is filled beforehand with the number
    // that Validate has just taken from the value column.
    asked->value = p.valueType == 1 ? p.valueIntValue : p.valueType == 2 ? p.valueFloatValue : 0.0;
    ExternalIOLib *library = lib;
    void *device = instance;
    // When the call does not finish in time, the result is left unread, since the helper may still
    // be changing it.
    if (!askedInTime(library,
                     callDevice(library,
                                [library, device, parameter, asked] {
                                    asked->init = library->tova_init(device);
                                    if (asked->init == IO_OK && library->tova_read_pvalue)
                                        asked->read = library->tova_read_pvalue(device, parameter, &asked->value);
                                    // A failed start counts before a failed read. Without
                                    // tova_read_pvalue the read code keeps its preset error, so it
                                    // is looked at only if the function exists.
                                    const int failed = asked->init != IO_OK                                ? asked->init
                                                       : library->tova_read_pvalue && asked->read != IO_OK ? asked->read
                                                                                                           : IO_OK;
                                    if (failed != IO_OK) {
                                        asked->failure = collectPluginErrorToHand(failed, library, device);
                                        asked->failed = true;
                                    }
                                    // The session is ended whether or not the start and the read
                                    // succeeded.
                                    if (library->tova_exit)
                                        library->tova_exit(device);
                                }),
                     dialog))
        return;
    if (asked->failed) {
        showPluginErrorReport(asked->failure, dialog);
        return;
    }
    // Without a read function the device was only started and ended, so the field keeps its
    // number.
    if (!lib->tova_read_pvalue)
        return;
    const double value = asked->value;
    if (p.valueType == 1 && element->valueControl) {
        // The fraction is cut off towards zero: 2.9 becomes 2 and -2.9 becomes -2. The limits are
        // tested before the conversion, because converting a double outside the range of int is
        // undefined; 3000000000 gives 2147483647. Only the field changes; the parameter takes the
        // number at the next Validate.
        const double whole = std::trunc(value);
        static_cast<wxSpinCtrl *>(element->valueControl)
            ->SetValue(whole >= 2147483647.0    ? 2147483647
                       : whole <= -2147483648.0 ? INT32_MIN
                                                : int(whole));
    } else if (p.valueType == 2 && element->valueControl) {
        static_cast<tovaFloatCtrl *>(element->valueControl)->ChangeValue(tovaFloatCtrl::FormatValue(value, 4));
    }
}

wxIMPLEMENT_CLASS(DlgConfigflowExternalIOLib, wxDialog);

wxBEGIN_EVENT_TABLE(DlgConfigflowExternalIOLib,
                    wxDialog) EVT_BUTTON(wxID_ANY, DlgConfigflowExternalIOLib::OnButton) wxEND_EVENT_TABLE()

    DlgConfigflowExternalIOLib::DlgConfigflowExternalIOLib(XMLDecoder *owner, wxWindow *parent, const wxString &title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxRESIZE_BORDER), decoder(owner)
{
    // Cleared before the decoder gets its address, so it reads false until OK is accepted. The
    // decoder keeps that address and writes to it from OnButton, so it must not handle clicks for
    // this dialog once the dialog is gone.
    ok = false;
    decoder->Build(this, &ok);
}

void DlgConfigflowExternalIOLib::OnButton(wxCommandEvent &event)
{
    // The controls are children of this dialog, so their clicks arrive here and not at the
    // decoder, which holds the elements needed to handle them.
    decoder->OnButton(event);
}

#endif // !QV_EDITION_TOOL
