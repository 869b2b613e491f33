#pragma once

// The ids of the shell's tools and menu items that the canvas drives. The
// canvas reaches the shell's windows (status bar, toolbar, menu bar,
// element tree, parameter notebook, pen settings dialog) only through the
// host it is given (model/hostServices.h); a canvas without one talks to a
// silent host.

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
    ID_MENU_EXPORT_CLI = 1023, // laser edition
    ID_MENU_EXTRUDE = 1024 // laser edition
};
