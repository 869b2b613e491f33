// A scanner bitmap marked through the simulated card: its parameter block
// and its prepared image, one byte per pixel.

#include "jobTestSupport.h"

#include "model/entityScannerBitmap.h"
#include "output/scannerBitmapOutput.h"

#include <wx/image.h>

#include <cstdio>

TEST_F(jobTest, aScannerBitmapIsMarkedFromItsPreparedImage)
{
    ASSERT_TRUE(openDevices());
    installScannerBitmapOutput();
    // 4 x 2 pixels at one pixel per spot (0.025 mm), thresholded.
    auto *bitmap = new entityScannerBitmap(&project, root);
    auto *picture = new wxImage(4, 2);
    const unsigned char grey[8] = {10, 128, 129, 250, 200, 0, 255, 60};
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            picture->GetData()[i * 3 + c] = grey[i];
    bitmap->resolution = 40;
    ASSERT_EQ(bitmap->setImage(picture), RESULT_OK);
    bitmap->bitmapMode = 0x12;
    bitmap->pen = penA;
    vado_matrix_translate(bitmap->matrix, 1, 2, 0);
    root->addChild(bitmap, nullptr, false, false);
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    ASSERT_TRUE(bitmap->displayImage);
    ASSERT_EQ(bitmap->displayImage->GetWidth(), 4);

    clearTranscript(card);
    EXPECT_EQ(runJob(), RESULT_OK);
    EXPECT_EQ(cardBlocks(), (std::vector<std::string>{"move s0 pen50000", "bitmap 1000,2000", "image 4x2", "exec"}));
    EXPECT_EQ(linesWith(card, "pitch=250,250 mode=0x12").size(), 1u);
    // The card's checksum over the red bytes, rows from the top.
    const unsigned char expected[8] = {0, 0, 255, 255, 255, 0, 255, 0};
    uint32_t sum = 0;
    for (unsigned char v : expected)
        sum = sum * 31 + v;
    char text[64];
    std::snprintf(text, sizeof(text), "4x2 bpp=8 sum=%08x", sum);
    EXPECT_EQ(linesWith(card, text).size(), 1u) << text;

    // Without a prepared image the job fails instead of leaving it out.
    delete bitmap->displayImage;
    bitmap->displayImage = nullptr;
    EXPECT_EQ(runJob(), RESULT_INVALID_DATA);
    setScannerBitmapReader(nullptr);
    hostQueue.serve();
}
