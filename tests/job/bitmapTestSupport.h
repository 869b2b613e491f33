#pragma once

// A small scanner bitmap for the marking tests, and what the simulated card
// writes into its transcript when it receives the bitmap's image.

#include "model/entityGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/projectData.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// 4 x 2 grey pixels at one pixel per spot of 0.025 mm (40 per mm),
// thresholded (mode 0x12), on the pen, in the group; not yet prepared.
inline entityScannerBitmap *addGreyBitmap(projectData *project, entityGroup *group, penData *pen)
{
    auto *bitmap = new entityScannerBitmap(project, group);
    auto *picture = new wxImage(4, 2);
    const unsigned char grey[8] = {10, 128, 129, 250, 200, 0, 255, 60};
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            picture->GetData()[i * 3 + c] = grey[i];
    bitmap->resolution = 40;
    EXPECT_EQ(bitmap->setImage(picture), RESULT_OK);
    bitmap->bitmapMode = 0x12;
    bitmap->pen = pen;
    group->addChild(bitmap, nullptr, false, false);
    return bitmap;
}

// The card's line for that bitmap's image: its size, bits and checksum over
// the thresholded red bytes, rows from the top.
inline std::string greyBitmapImageLine()
{
    const unsigned char expected[8] = {0, 0, 255, 255, 255, 0, 255, 0};
    uint32_t sum = 0;
    for (unsigned char v : expected)
        sum = sum * 31 + v;
    char text[64];
    std::snprintf(text, sizeof(text), "4x2 bpp=8 sum=%08x", sum);
    return text;
}
