#pragma once

// The program's one top-level window: title and icon, a three-field status
// bar, the menu bar, the toolbar with one tool per element plug-in, and two
// nested splitters holding the parameter notebook, the canvas and the
// element tree. Start-up creates it once; the window owns its widgets and
// gives itself to the program's host, through which the libraries reach it.

#include "app/oemTexts.h"
#include "canvas/canvasShellPort.h"
#include "model/hostServices.h"
#include "widgets/statusTextField.h"

#include <wx/frame.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DrawCanvas;
class DrawCanvasSwitcher;
class projectDocument;
class EntityPanel;
class guiHostServices;
class penBoxGroup;
class wxColourDialog;
class wxDialog;
class wxMenuBar;
class wxNotebook;
class wxSplitterEvent;
class wxSplitterWindow;
class wxStatusBar;
class wxToolBar;
class wxToolBarToolBase;

// Menu and tool ids of the main window. The stock ids (wxID_NEW 5002,
// wxID_OPEN 5000, wxID_SAVE 5003, wxID_SAVEAS 5004, wxID_EXIT 5006,
// wxID_PREFERENCES 5022, wxID_ABOUT 5014) serve New, Open, Save, Save As,
// Exit, Project settings and About. The zoom and point-drag tools and the
// Edit menu's element commands are the canvas's (canvas/canvasShellPort.h).
enum : int {
    ID_MENU_CREDITS = 1000,
    ID_MENU_PEN_SETTINGS = 1001,
    ID_MENU_IMPORT = 1002,
    ID_MENU_EXPORT_CSV = 1003,
    ID_MENU_EXPORT_HPGL = 1004,
    ID_MENU_SIMULATE = 1011,
    ID_MENU_INCREMENT = 1012,
    ID_MENU_DECREMENT = 1013,
    ID_MENU_RESET = 1014,
    ID_MENU_MARK = 1020, // laser edition
    ID_MENU_SAVE_DEFAULTS = 1021, // laser edition
    ID_MENU_LOAD_DEFAULTS = 1022 // laser edition
};

// The canvas command for an element command of the Edit menu (Group 1002,
// UnGroup 1003, Merge 1004, Split 1005, Optimise 1006, Reduce 1007,
// Duplicate 1008, to Active Split 1014, to Active Move 1015, Extrude 1016);
// 0 for any other id.
int canvasCommandForMenu(int menuId);

class MainWin : public wxFrame {
public:
    // The window of the run's document, which start-up creates and hands
    // over; it lives as long as the window. The window serves as the host's
    // main window while it lives; it shows the OEM texts given.
    MainWin(std::unique_ptr<projectDocument> document, guiHostServices &host, const oemTexts &branding = oemTexts());
    // Closes the devices and ends the process with exit code 0 (through the
    // host, which tests replace).
    ~MainWin() override;
    // Asks whether to save unsaved changes, then destroys the window. When
    // the answer is Yes and the project is not saved after all (Save As
    // cancelled, the save failed), or the question was dismissed (Escape,
    // the box closed) rather than answered No, the window stays open and
    // the result is false.
    bool Destroy() override;
    // A modal dialog disables the window while it runs and enables it again
    // at its end. GTK keeps a widget that was made, or put into or taken
    // out of the parameter notebook, while the window was disabled
    // insensitive after the window is enabled again; every parameter page
    // (the pages the elements share, the element plug-ins' panels) is
    // therefore made sensitive again here, by whatever road it came.
    bool Enable(bool enable = true) override;

    // Enables or disables the menu-bar item with that id; ids the menu does
    // not have (another edition's items) are ignored.
    void EnableMenuItem(int id, bool enable);

    // The page of the parameter notebook that all elements of the kind
    // share, made on first demand.
    wxWindow *SharedPage(sharedPageKind kind);

    void OnMenu(wxCommandEvent &event);
    void OnToolbar(wxCommandEvent &event);
    void OnSplitterSashPosChanged(wxSplitterEvent &event);
    // Lays every parameter page out in the room a notebook of that size has
    // for it; the pages that do not scroll are given that size first.
    void FitParameterPages(const wxSize &notebookSize);
    void OnPaint(wxPaintEvent &event);
    // The notebook and the element tree keep the widths they want (their
    // start widths, or the ones the user dragged them to) whenever the
    // frame is wide enough to hold them beside the canvas's share; in a
    // narrower frame they give way (FitPaneWidths), and they come back when
    // it grows. A window manager may map the frame small first and enlarge
    // it afterwards, and it delivers the sizes in between late: a splitter
    // clamps its sash into each size it is told, so widths set once would
    // be left a strip of a few pixels by a small size told afterwards.
    void ApplyStartWidths();
    // The widths of the notebook and the tree in splitters of that total
    // client width (with sashes of that width between the panes), when
    // they want those widths: as wanted while the canvas keeps at least a
    // third of the total; else the tree gives way first (down to
    // treeGivesWayTo), then both in proportion, the notebook down to
    // leastPaneWidth and the tree down to leastTree.
    struct paneWidths {
        int notebook;
        int tree;
    };
    static paneWidths FitPaneWidths(int total, int notebook, int tree, int sashes, int leastTree = leastPaneWidth);
    // The frame's least size, which its window manager keeps to.
    static constexpr int leastFrameWidth = 480;
    static constexpr int leastFrameHeight = 360;
    // The narrowest the notebook, the canvas and the tree are made in a
    // narrow frame; the tree no narrower than its scroll bars need either
    // (LeastTreeWidth).
    static constexpr int leastPaneWidth = 40;
    int LeastTreeWidth() const;
    // The splitters keep each pane to its least width whatever sash they
    // had: a splitter told a smaller size keeps its sash (the notebook's)
    // or moves it by the change (the tree's), and gives the last pane what
    // is left, before the widths are fitted to the new size.
    void KeepPanesToLeastWidths();
    // The tree gives way alone down to this width.
    static constexpr int treeGivesWayTo = 140;
    // The width the parameter notebook's tabs need with the widest title an
    // element's page can have.
    int ParameterTabsWidth() const;
    // The width the notebook needs to show its pages' controls whole.
    int ParameterPagesWidth() const;

    // Window geometry and the project record: Save stores the position and
    // outer size; opening a project applies them, kept on the display.
    void StoreWindowGeometry();
    void ApplyWindowGeometry();
    // The rectangle ApplyWindowGeometry uses for a stored one: at least
    // the window's least size, no larger than the display's client area, and moved
    // inside it (the display under the stored rectangle's centre, else the
    // first).
    static wxRect ClampToDisplay(const wxRect &stored);
    // Whether the window manager has told the frame's extents (always true
    // off GTK): it has decorated the window. Without a window manager they
    // never come.
    bool FrameExtentsKnown() const;

    // The canvas seam: what the main window asks of the main canvas and the
    // canvas switcher. Until the canvas exists the area is a plain window
    // and these do what can be done without it.
    wxWindow *CreateCanvasSwitcher(wxWindow *parent);
    void FillCanvasCoordinateGrid(bool force);
    void RefreshCanvas();
    // What follows the project settings dialog, whatever its answer: the
    // top view alone (laser edition), the selected element's plug-in told
    // the capabilities, the views redrawn.
    void AfterProjectSettings();
    void LayoutCanvasCoordinateGrid();
    // DrawCanvas::OnMenuCommand of the main canvas with a canvas command.
    void ForwardElementCommand(int canvasCommand);
    // DrawCanvas::AddElement: whether the tool stays selected.
    bool HandToolToCanvas(wxCommandEvent &event);
    // The project document: reset, and load a file (the project named on
    // the command line) through the main canvas. A loaded file is a project
    // without a file name: the title, the window's place and size stay, and
    // the first Save asks for a name. A failure is reported by the canvas
    // and leaves the project as it was. True when it was loaded.
    void ResetProjectOnCanvas();
    bool LoadProjectOnCanvas(const wxString &path);
    // The main canvas of the switcher; null before it exists.
    DrawCanvas *MainCanvas() const;
    // The canvas switcher, the parameter notebook and its "None" page;
    // null before they exist and once the window goes.
    DrawCanvasSwitcher *CanvasSwitcher() const { return canvasSwitcher; }
    wxNotebook *ParameterNotebook() const { return parameterNotebook; }
    wxWindow *EmptyParameterPage() const { return emptyParameterPage; }
    projectDocument &Document() const { return *document; }
    // The live pen boxes of the window (the property panel's, the slice
    // page's and those of the dialogs it opens): the canvas switcher's,
    // null before it exists.
    const std::shared_ptr<penBoxGroup> &PenBoxes() const { return penBoxes; }

    // Project commands. Each returns whether it did its work.
    // New: asks before discarding unsaved work, then starts over.
    bool NewProject();
    // Open: the canvas asks and loads; the window takes the file name, the
    // title and the stored window geometry.
    bool OpenProject();
    // Save: to the project file, or through Save As without one. True when
    // the project is saved.
    bool SaveProjectFile();
    // Save As: asks for the name (appending the edition's extension) and
    // whether to replace an existing file of that name. True when saved.
    bool SaveProjectAs();
    // Project > Import and the CSV and HPGL exports.
    void ImportFile();
    void ExportFile(int id);
#if !QV_EDITION_TOOL
    // "Export as" > "CLI": the first selected slice group of the main
    // canvas as a CLI file.
    void ExportCLI();
#endif
#if !QV_EDITION_TOOL
    // The two default-configuration commands. The tool edition has no user
    // default-configuration file.
    bool SaveDefaultConfiguration();
    bool LoadDefaultConfiguration();
#endif
    // The modeless pen settings dialog while it is open; null otherwise.
    wxDialog *PenSettingsDialog() const
    {
        return penSettingsDialog;
    }
    // The dialog becomes the open pen settings dialog.
    void AdoptPenSettingsDialog(wxDialog *dialog)
    {
        penSettingsDialog = dialog;
    }
    // A pen settings dialog that finishes lets go of itself: when it is the
    // open one, none is open any more.
    void ForgetPenSettingsDialog(const wxDialog *dialog);
    // Destroys the modeless pen settings dialog when it is open.
    void ClosePenSettingsDialog();
    // The "Pen settings" item and the property panel's pen "Edit" button:
    // closes the open pen settings dialog, else opens the edition's on the
    // pen at that index (makePenSettingsDialog) over the parent (null: this
    // window; the "Edit" button's dialog stands over the canvas).
    void TogglePenSettingsDialog(int pen, wxWindow *parent = nullptr);

    // The colour dialog the settings dialogs share, so that the custom
    // colours last the run; null when there is none (a window made without
    // start-up): they use one of their own then. The window owns it.
    wxColourDialog *ColourDialog() const
    {
        return colourDialog;
    }
    void AdoptColourDialog(wxColourDialog *dialog);

    // Status field 1: temporary false makes the text the field's default;
    // temporary true shows the text, or the default again when the text is
    // empty. Field 2 shows the pointer position.
    statusTextField &StatusField()
    {
        return statusField;
    }
    void ShowStatusText(const wxString &text, bool temporary)
    {
        statusField.show(text, temporary);
    }

    // The widgets of the window, null before they are made.
    wxStatusBar *StatusBar() const
    {
        return mainStatusBar;
    }
    wxToolBar *ToolBar() const
    {
        return mainToolBar;
    }
    wxSplitterWindow *MainSplitter() const
    {
        return mainSplitter;
    }
    wxSplitterWindow *CanvasSplitter() const
    {
        return canvasSplitter;
    }
    EntityPanel *ElementTree() const
    {
        return elementTree;
    }
    // The OEM texts the window shows.
    const oemTexts &Branding() const
    {
        return branding;
    }

    // The title with a project file name: the OEM product name, a blank
    // and the name, or "Quorvex " ("Vardelo ") and the name without an OEM
    // name.
    wxString ProjectTitle(const wxString &fileName) const;
    // The project file extension.
    static const char *ProjectExtension();
    // The Import dialog's wildcard: the edition's readable formats (the
    // tool edition reads no CLI, RWX or STL files).
    static const char *ImportWildcard();

    std::vector<wxToolBarToolBase *> pluginTools;
    wxString importFileName;
    wxString importDir;
    wxString exportFileName;
    wxString exportDir;
    wxMenuBar *menuBar;
    wxWindow *canvasArea;

private:
    void Build();
    void CreateMenus();
    // The title, the window geometry, the layer choice and the zoom after
    // a project file was opened.
    void ShowLoadedProject();

    std::unique_ptr<projectDocument> document;
    guiHostServices &shellHost;
    const oemTexts branding;
    wxStatusBar *mainStatusBar = nullptr;
    statusTextField statusField;
    wxToolBar *mainToolBar = nullptr;
    wxSplitterWindow *mainSplitter = nullptr;
    wxSplitterWindow *canvasSplitter = nullptr;
    EntityPanel *elementTree = nullptr;
    wxDialog *penSettingsDialog = nullptr;
    wxColourDialog *colourDialog = nullptr;
    DrawCanvasSwitcher *canvasSwitcher = nullptr;
    std::shared_ptr<penBoxGroup> penBoxes;
    wxNotebook *parameterNotebook = nullptr;
    wxWindow *emptyParameterPage = nullptr;
    wxWindow *sharedPages[4] = {};
    // The window's first paint lays out the parameter pages once.
    bool pagesLaidOut = false;
    // Whether the widths held are still the start widths: until the user
    // drags a sash.
    bool startWidthsHeld = true;
    // The widths the notebook and the tree want: the start widths (fixed
    // when first applied; 0 before), then the ones the user drags to.
    int heldNotebookWidth = 0;
    int heldTreeWidth = 0;
    // A drag of the splitter's sash to that position.
    void TakeDraggedWidth(wxSplitterWindow *splitter, int sashPosition);
    // The size of each splitter's last size event: a splitter moves its
    // sash by the change since then when the next one arrives.
    wxSize mainSplitterSized, canvasSplitterSized;
    void CreateTools();
    // One tool per element plug-in library of the four lists, each list
    // after a separator.
    void AddPluginTools(wxToolBar *toolbar);
    void CreateSplitters();

    wxDECLARE_EVENT_TABLE();
};
