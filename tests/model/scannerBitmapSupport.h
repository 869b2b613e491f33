#pragma once

// Scanner bitmaps built straight from a picture, for the model and job
// tests.

#include "model/entityGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstring>

#if !QV_EDITION_TOOL
// A scanner bitmap of w x h pixels in one grey, 10 pixels per mm, greyscale,
// on the project's first pen, its top-left corner at (x, y) mm; not yet
// added to its parent, its geometry not yet computed.
inline entityScannerBitmap *makeGreyBitmap(projectData &project, entityGroup *parent, int w, int h, unsigned char grey,
                                           double x, double y)
{
    auto *bitmap = new entityScannerBitmap(&project, parent);
    auto *picture = new wxImage(w, h);
    std::memset(picture->GetData(), grey, static_cast<size_t>(w) * h * 3);
    bitmap->resolution = 10;
    EXPECT_EQ(bitmap->setImage(picture), RESULT_OK);
    bitmap->bitmapMode = 0x23;
    bitmap->pen = project.pens[0];
    vado_matrix_translate(bitmap->matrix, x, y, 0);
    return bitmap;
}
#endif
