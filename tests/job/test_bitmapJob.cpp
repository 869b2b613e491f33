// A scanner bitmap marked through the simulated card: its parameter block
// and its prepared image, one byte per pixel.

#include "bitmapTestSupport.h"
#include "jobTestSupport.h"

#include "model/entityScannerBitmap.h"
#include "output/scannerBitmapOutput.h"

#include <wx/image.h>

TEST_F(jobTest, aScannerBitmapIsMarkedFromItsPreparedImage)
{
    ASSERT_TRUE(openDevices());
    installScannerBitmapOutput();
    entityScannerBitmap *bitmap = addGreyBitmap(&project, root, penA);
    vado_matrix_translate(bitmap->matrix, 1, 2, 0);
    ASSERT_EQ(bitmap->updateGeometry(true), RESULT_OK);
    ASSERT_TRUE(bitmap->displayImage);
    ASSERT_EQ(bitmap->displayImage->GetWidth(), 4);

    clearTranscript(card);
    EXPECT_EQ(runJob(), RESULT_OK);
    EXPECT_EQ(cardBlocks(), (std::vector<std::string>{"move s0 pen50000", "bitmap 1000,2000", "image 4x2", "exec"}));
    EXPECT_EQ(linesWith(card, "pitch=250,250 mode=0x12").size(), 1u);
    EXPECT_EQ(linesWith(card, greyBitmapImageLine()).size(), 1u) << greyBitmapImageLine();

    // Without a prepared image the job fails instead of leaving it out.
    delete bitmap->displayImage;
    bitmap->displayImage = nullptr;
    EXPECT_EQ(runJob(), RESULT_INVALID_DATA);
    setScannerBitmapReader(nullptr);
    hostQueue.serve();
}
