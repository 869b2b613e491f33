#pragma once

// The configuration dialog of an IO plug-in (laser edition), built from the
// description the plug-in supplies (output/configDescription). XMLDecoder is
// a hidden dialog window that holds the description, the parameters and all
// logic; DlgConfigflowExternalIOLib is the dialog the user sees, whose pages
// the decoder builds and whose button clicks it handles.

#if !QV_EDITION_TOOL

#include "output/configDescription.h"

#include <wx/dialog.h>
#include <wx/font.h>

#include <functional>
#include <memory>
#include <vector>

class ExternalIOLib;
class projectData;
class wxBoxSizer;
class wxFlexGridSizer;
class wxColourDialog;
class wxNotebook;
class wxPanel;
class wxSizer;

// One parameter of the dialog: its description and values (`param`) and
// the windows made for it.
class uiElementDefinition : public wxObject {
public:
    ~uiElementDefinition() override;

    int id = -1; // the control's id, or its "..." chooser's
    int valueId = -1; // the value column's control
    int readButtonId = -1; // "Read Value" on a parameter page
    configParam param;
    wxWindow *control = nullptr; // owned by the page
    wxWindow *valueControl = nullptr; // owned by the page
    wxFont *font = nullptr; // owned: the font of a font button
};

class DlgConfigflowBase : public wxDialog {
public:
    DlgConfigflowBase(wxWindow *parent, const wxString &title);
    bool ok = false;
};

class XMLDecoder : public DlgConfigflowBase {
public:
    // A hidden child of parent; library and instance may be null (nothing
    // is then written or read). OK marks the project (may be null) changed.
    // Colour fields choose with sharedColours (null: a dialog of their own).
    XMLDecoder(wxWindow *parent, ExternalIOLib *library, void *instance, projectData *project,
               wxColourDialog *sharedColours);
    ~XMLDecoder() override;

    // Keeps the description of the text (may be null); a text that cannot
    // be read keeps what was kept before. Nothing is reported.
    void Parse(const char *utf8);
    // Builds the pages into the dialog; OK and Cancel are reported through
    // okFlag. May be called again: the earlier build goes first.
    void Build(wxDialog *target, bool *okFlag);
    // Reads the controls into the parameters; false after the first failed
    // check, whose message has been shown.
    bool Validate() override;
    // Hands every parameter to the plug-in instance (capability 0x100 and
    // tova_set_config_data needed).
    void WriteConfig();
    void OnButton(wxCommandEvent &event);
    // Sizes the dialog to its largest page (within the screen, where a
    // page too large scrolls) and centres it over its parent.
    void FitDialog();
    // Whether the dialog, once shown, has been measured against a page it
    // shows (and grown where the page lacked room).
    bool FittedToPages() const { return fittedToPages; }

    // Builders, public for the window tests. A parameter for which memory
    // runs out is reported and leaves nothing behind (null, as after an
    // error in its description).
    uiElementDefinition *CreateElement(const configParam &param, wxWindow *page, wxFlexGridSizer *grid, int columnMode);
    wxWindow *CreatePage(bool *exists, wxString *title, wxNotebook *book, size_t index);
    wxPanel *CreateGeneralPage(const configPage &page, wxString *title, wxNotebook *book);
    wxPanel *CreateStdPanel(const configPage &page, wxString *title, wxNotebook *book);
    wxPanel *CreateDualPanel(const configPage &page, wxString *title, wxNotebook *book);
    wxPanel *CreateParamPanel(const configPage &page, wxNotebook *book);
    wxPanel *CreateHelpPanel(const configPage &page, wxNotebook *book);

    wxWindow *parentWindow;
    ExternalIOLib *lib;
    void *instance;
    projectData *project;
    wxColourDialog *sharedColours;
    configDescription dialogue;
    wxDialog *dialog = nullptr;
    std::vector<std::unique_ptr<uiElementDefinition>> elements;
    bool *okFlag = nullptr;
    wxNotebook *notebook = nullptr;
    wxBoxSizer *mainSizer = nullptr;

    // Called while a parameter is made, once its label and control stand
    // (empty: nothing); the window tests make an allocation fail here.
    static inline std::function<void(const configParam &)> parameterMade;

private:
    // How far a page and the lists had come before a parameter was begun.
    struct parameterMark {
        size_t cells, children, elements, clamped;
    };
    parameterMark MarkParameter(wxWindow *page, wxSizer *grid) const;
    // Takes back what was made since the mark and reports that memory ran
    // out.
    void DropParameter(const parameterMark &mark, wxWindow *page, wxSizer *grid);
    uiElementDefinition *MakeElement(const configParam &param, wxWindow *page, wxFlexGridSizer *grid, int columnMode);
    void ReadValue(uiElementDefinition *element);
    void ChooseFor(uiElementDefinition *element);
    void ReportPageError(const configPage &page);
    void OnPageSize(wxSizeEvent &event);
    // The dialog was measured against a page it shows.
    bool fittedToPages = false;
    // Parameters whose default was clamped while building, reported once.
    wxArrayString clamped;

    wxDECLARE_EVENT_TABLE();
};

class DlgConfigflowExternalIOLib : public wxDialog {
public:
    DlgConfigflowExternalIOLib(XMLDecoder *decoder, wxWindow *parent, const wxString &title);

    bool ok = false;
    XMLDecoder *decoder;

private:
    void OnButton(wxCommandEvent &event);
    wxDECLARE_CLASS(DlgConfigflowExternalIOLib);
    wxDECLARE_EVENT_TABLE();
};

// The font a description gives (style 90/93/94, weight 90/91/92 codes) and
// back.
wxFont configFontOf(const configParam &param);
void configFontInto(const wxFont &font, configParam *param);

#endif // !QV_EDITION_TOOL
