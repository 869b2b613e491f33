#include "output/scannerBitmapOutput.h"

#include "model/entityScannerBitmap.h"

#include <wx/image.h>

bool readScannerBitmapImage(entityBase *element, scannerBitmapImage *image)
{
    if (!element || !image || element->type != ENTITY_TYPE_SCANNER_BITMAP)
        return false;
    auto *bitmap = static_cast<entityScannerBitmap *>(element);
    // The walk runs while the modal mark dialog keeps the user from
    // editing, so the prepared image stays as it is during the pass; the
    // mark session made those left for later before its threads started.
    const wxImage *prepared = bitmap->displayImage;
    if (!prepared || !prepared->IsOk() || prepared->GetWidth() <= 0 || prepared->GetHeight() <= 0)
        return false;
    image->rgb = prepared->GetData();
    image->width = static_cast<uint32_t>(prepared->GetWidth());
    image->height = static_cast<uint32_t>(prepared->GetHeight());
    image->modeFlags = bitmap->bitmapMode;
    return true;
}

void installScannerBitmapOutput()
{
    setScannerBitmapReader(&readScannerBitmapImage);
}
