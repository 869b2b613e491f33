/*
 * Gives every call a canvas makes on its shell a body that does nothing, with the queries
 * answering false, 0 or null. silentCanvasShell hands out one shared instance by reference, so a
 * canvas without a shell can make the same calls, provided it copes with a null notebook, page or
 * dialog parent.
 */
#include "canvas/canvasShellPort.h"

canvasShellPort::~canvasShellPort() = default;

void canvasShellPort::setStatusText(const wxString &, bool) {}
void canvasShellPort::setPositionText(const wxString &) {}
void canvasShellPort::enableTool(int, bool) {}
void canvasShellPort::toggleTool(int, bool) {}
bool canvasShellPort::toolState(int) { return false; }
void canvasShellPort::enableMenuItem(int, bool) {}
void canvasShellPort::clearTree() {}
void canvasShellPort::unselectAllInTree() {}
void canvasShellPort::selectTreeItem(const wxTreeItemId &) {}
void canvasShellPort::unselectTreeItem(const wxTreeItemId &) {}
void canvasShellPort::updateTreeItem(entityBase *, bool) {}
wxBookCtrlBase *canvasShellPort::parameterNotebook() { return nullptr; }
wxWindow *canvasShellPort::emptyParameterPage() { return nullptr; }
int canvasShellPort::parameterPageWidth() { return 0; }
void canvasShellPort::closePenSettingsDialog() {}
void canvasShellPort::togglePenSettingsDialog(int) {}
wxWindow *canvasShellPort::dialogParent() { return nullptr; }

canvasShellPort &silentCanvasShell()
{
    // Stateless: one instance serves every canvas without a shell.
    static canvasShellPort silent;
    return silent;
}
