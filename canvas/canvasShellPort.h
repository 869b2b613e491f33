#pragma once

// What the canvas needs of the shell around it: the status bar, the
// toolbar's tools, the menu bar's items, the element tree's selection, the
// parameter notebook and the pen settings dialog. The shell implements it
// (the GUI host services); a canvas without a shell (tests, tools) talks to
// a silent one. The canvas reaches no window of the shell in any other way.

#include <wx/string.h>

class entityBase;
class wxBookCtrlBase;
class wxTreeItemId;
class wxWindow;

// The toolbar's own tools, which the canvas handles.
enum : int {
    ID_TOOL_ZOOM_IN = 1,
    ID_TOOL_ZOOM_OUT = 2,
    ID_TOOL_ZOOM_AREA = 3,
    ID_TOOL_ZOOM_SELECTION = 4,
    ID_TOOL_POINT_DRAG = 5
};

// Menu items whose enabling follows the canvas selection (the main
// window's menu ids).
enum : int {
    ID_MENU_GROUP = 1005,
    ID_MENU_UNGROUP = 1006,
    ID_MENU_MERGE = 1007,
    ID_MENU_DUPLICATE = 1008,
    ID_MENU_SPLIT = 1009,
    ID_MENU_OPTIMISE = 1010,
    ID_MENU_REDUCE = 1015,
    ID_MENU_GROUP_TO_SPLIT = 1018,
    ID_MENU_GROUP_TO_MOVE = 1019,
    ID_MENU_EXPORT_CLI = 1023,  // laser edition
    ID_MENU_EXTRUDE = 1024      // laser edition
};

class canvasShellPort {
public:
    virtual ~canvasShellPort();

    // Status field 1: temporary false makes the text the field's default;
    // temporary true shows it, or the default again when it is empty.
    virtual void setStatusText(const wxString &text, bool temporary);
    // Status field 2: the pointer position.
    virtual void setPositionText(const wxString &text);

    // Toolbar tools by id; tools the toolbar does not have are ignored.
    virtual void enableTool(int id, bool enable);
    virtual void toggleTool(int id, bool on);
    virtual bool toolState(int id);
    // Menu-bar items by id; items the menu does not have are ignored.
    virtual void enableMenuItem(int id, bool enable);

    // Element tree.
    virtual void clearTree();
    virtual void unselectAllInTree();
    virtual void selectTreeItem(const wxTreeItemId &item);
    virtual void unselectTreeItem(const wxTreeItemId &item);
    virtual void updateTreeItem(entityBase *element, bool newIcon);

    // The parameter notebook, its "None" page and the width its pages get;
    // null and 0 while there is none.
    virtual wxBookCtrlBase *parameterNotebook();
    virtual wxWindow *emptyParameterPage();
    virtual int parameterPageWidth();

    // The pen settings dialog: closes it when it is open.
    virtual void closePenSettingsDialog();
    // The pen settings dialog: opens it on the pen at that index, or closes
    // it when it is open (the property panel's "Edit" button).
    virtual void togglePenSettingsDialog(int penIndex);
    // The parent of the canvas's modal boxes (the main window); null when
    // there is none.
    virtual wxWindow *dialogParent();
};

// The shell of a canvas that has none: does nothing, answers "none".
canvasShellPort &silentCanvasShell();
