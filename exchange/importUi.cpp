/*
 * Answers every question of an import without a display: dialogs confirm the settings they
 * receive, icons are null and progress calls do nothing. What does act here is the failure flag,
 * which links a reader's error message to the driver's later question about it, and the raster
 * load, which is handed on to loadRasterImageInto.
 */
#include "exchange/importUi.h"

#include "exchange/importImage.h"
#include "exchange/importSVG.h"
#include "exchange/rasterImageLoader.h"

#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>

// The header declares ownRasterSettings before rasterSettings, so the object exists when its
// address is taken; swapping the two members would break this.
importUi::importUi()
    : ownRasterSettings(std::make_unique<rasterImportSettings>()), rasterSettings(ownRasterSettings.get())
{}

importUi::importUi(rasterImportSettings &imageSettings) : rasterSettings(&imageSettings) {}

importUi::~importUi() = default;

void importUi::askHPGLImport(hpglImportSettings &) {}
void importUi::askCSVImport(csvImportSettings &, bool) {}
void importUi::askDXFImport(dxfImportSettings &) {}
void importUi::askSVGImport(svgImportSettings &) {}
void importUi::askSliceableImport(sliceableImportSettings &settings, bool threeD)
{
    // Without 3D output the dialog starts on (and keeps) the flat mode.
    if (!threeD)
        settings.real3D = false;
}

void importUi::showErrorText(const wxString &message)
{
    std::fprintf(stderr, "%s\n", message.utf8_string().c_str());
}

void importUi::reportFailure(const wxString &message)
{
    // The flag is set before the virtual call, so an override of showErrorText still leaves the
    // failure recorded.
    failureReported = true;
    showErrorText(message);
}

bool importUi::takeReportedFailure()
{
    // Reading clears the flag: two failures before one call give a single true, then false.
    const bool reported = failureReported;
    failureReported = false;
    return reported;
}

void importUi::clearCanvasSelection() {}
void importUi::clearTreeSelection() {}
void importUi::pensRemoved(int) {}
wxBitmap *importUi::importedTreeIcon()
{
    return nullptr;
}
wxBitmap *importUi::hatchTreeIcon()
{
    return nullptr;
}

bool importUi::loadRasterImage(const wxString &path, wxImage &image)
{
    return loadRasterImageInto(path, image);
}

bool importUi::askImageImport(projectData *, const wxImage &)
{
    return true;
}
void importUi::progressStart(const wxString &, const wxString &, int) {}
void importUi::progressUpdate(int, const wxString &) {}
void importUi::progressEnd() {}
