#include "exchange/importUi.h"

#include "exchange/importSVG.h"

#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>

importUi::~importUi() = default;

void importUi::askHPGLImport(hpglImportSettings &) {}
void importUi::askCSVImport(csvImportSettings &, bool) {}
void importUi::askDXFImport(dxfImportSettings &) {}
void importUi::askSVGImport(svgImportSettings &) {}

void importUi::showErrorText(const wxString &message)
{
    std::fprintf(stderr, "%s\n", message.utf8_string().c_str());
}

void importUi::clearCanvasSelection() {}
void importUi::clearTreeSelection() {}
void importUi::pensRemoved(int) {}
wxBitmap *importUi::importedTreeIcon() { return nullptr; }

bool importUi::loadRasterImage(const wxString &path, wxImage &image)
{
    wxLogNull quiet;
    // Asking the handlers first reads a few header bytes only, so that text
    // files are not loaded twice.
    if (!wxImage::CanRead(path))
        return false;
    return image.LoadFile(path, wxBITMAP_TYPE_ANY) && image.IsOk();
}
