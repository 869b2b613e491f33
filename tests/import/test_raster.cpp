// The raster filters on pixel data, the header checks of the loader, and
// the raster import end to end on small generated images.

#include "importTestSupport.h"

#include "exchange/importDriver.h"
#include "exchange/importImage.h"
#include "exchange/rasterImageLoader.h"
#include "model/entityImage.h"
#include "model/entityScannerBitmap.h"
#include "model/rasterFilters.h"
#include "model/resultCodes.h"

#include <wx/image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// One channel value through the adjustment with the given settings.
int adjusted(int v, int brightness, int contrast, int gamma)
{
    unsigned char px[3] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v), static_cast<unsigned char>(v)};
    adjustImageColours(px, px, 1, 1, brightness, contrast, gamma, 0, 0, 0);
    return px[1];
}

wxImage uniform(int width, int height, unsigned char value)
{
    wxImage image(width, height, false);
    std::memset(image.GetData(), value, static_cast<size_t>(width) * height * 3);
    return image;
}

} // namespace

// ---- colour adjustment ----------------------------------------------------------------------

TEST(rasterAdjust, NeutralSettingsKeepEveryValueButWhite)
{
    std::vector<unsigned char> px(256 * 3), out(256 * 3);
    for (int v = 0; v < 256; ++v)
        px[v * 3] = px[v * 3 + 1] = px[v * 3 + 2] = static_cast<unsigned char>(v);
    adjustImageColours(out.data(), px.data(), 256, 1, 0, 0, 0, 0, 0, 0);
    for (int v = 0; v < 255; ++v)
        ASSERT_EQ(out[v * 3], v) << v;
    // White is the one value that changes, 255 to 254, which is why the loop above stops at 254.
    // An import with neutral settings therefore hands on near white, not white.
    EXPECT_EQ(out[255 * 3], 254);
    EXPECT_EQ(out[255 * 3 + 2], 254);
}

TEST(rasterAdjust, SettingsTable)
{
    struct row {
        int brightness, contrast, gamma, in, out;
    };
    // Contrast -100 flattens the inputs to 127, with or without gamma. Contrast 100 spreads the
    // values until 64 reaches 0 and 191 reaches 255. Brightness is added and the sum held within 0
    // to 255: 200 + 50 = 250, 150 - 100 = 50, while 255 goes to 254 + 50 and stops at 255. Gamma
    // 100 darkens the middle, 128 to 8; gamma -100 lifts it, 128 to 222, and raises even 0 to 84.
    const row rows[] = {
        {0, -100, 0, 0, 127},   {0, -100, 0, 255, 127}, {0, -100, 100, 30, 127}, {0, -100, -100, 200, 127},
        {0, 100, 0, 64, 0},     {0, 100, 0, 128, 131},  {0, 100, 0, 191, 255},   {50, 0, 0, 0, 50},
        {50, 0, 0, 200, 250},   {50, 0, 0, 255, 255},   {-100, 0, 0, 100, 0},    {-100, 0, 0, 0, 0},
        {-100, 0, 0, 150, 50},  {0, 0, 100, 128, 8},    {0, 0, 100, 192, 62},    {0, 0, -100, 0, 84},
        {0, 0, -100, 128, 222},
    };
    for (const row &r : rows)
        EXPECT_EQ(adjusted(r.in, r.brightness, r.contrast, r.gamma), r.out)
            << "b" << r.brightness << " c" << r.contrast << " g" << r.gamma << " v" << r.in;
}

TEST(rasterAdjust, AChannelCorrectionMovesOnlyItsChannel)
{
    unsigned char px[3] = {100, 100, 100};
    // A correction of 100 is added to the middle channel alone, 100 + 100 = 200; its neighbours
    // keep their value because brightness, contrast and gamma are 0.
    adjustImageColours(px, px, 1, 1, 0, 0, 0, 0, 100, 0);
    EXPECT_EQ(px[0], 100);
    EXPECT_EQ(px[1], 200);
    EXPECT_EQ(px[2], 100);
    // Zero height writes nothing.
    unsigned char untouched[3] = {1, 2, 3};
    adjustImageColours(untouched, px, 1, 0, 50, 0, 0, 0, 0, 0);
    EXPECT_EQ(untouched[0], 1);
}

// ---- palette and quantiser ------------------------------------------------------------------

TEST(rasterQuantise, NearestPaletteColourTakesTheFirstOfEqualEntries)
{
    rasterPalette palette;
    palette.count = 2;
    const uint8_t grey[3] = {50, 50, 50};
    EXPECT_EQ(nearestPaletteColour(grey, palette), 0); // two equal (black) entries
    palette.entries[1][0] = palette.entries[1][1] = palette.entries[1][2] = 255;
    EXPECT_EQ(nearestPaletteColour(grey, palette), 0);
    const uint8_t light[3] = {128, 128, 128};
    // 128 is 127 away from white and 128 from black, so the second entry wins by one step per
    // channel.
    EXPECT_EQ(nearestPaletteColour(light, palette), 1);
    palette.count = 0;
    EXPECT_EQ(nearestPaletteColour(light, palette), 0);
}

TEST(rasterQuantise, GoldenPixelsOfASmallImage)
{
    // Follow the red channel of the first row: 40 becomes black and passes 40 * 7 / 16 = 17 to the
    // right, so 100 turns into 117. That is black too and passes 51, so 160 turns into 211, which
    // becomes white with an error of -44 and passes -20: 220 ends as 200. The row below gets 3, 5
    // and 1 sixteenths; its first pixel is 200 + 12 + 21 = 233.
    const unsigned char pixels[] = {40,  40, 40, 100, 100, 100, 160, 160, 160, 220, 220, 220,
                                    200, 30, 90, 128, 128, 128, 127, 127, 127, 10,  250, 10,
                                    60,  60, 60, 130, 20,  240, 90,  90,  90,  255, 0,   128};
    wxImage image(4, 3, false);
    std::memcpy(image.GetData(), pixels, sizeof(pixels));
    std::unique_ptr<wxImage> result(quantiseImage(&image));
    ASSERT_TRUE(result);
    // One number per pixel is enough: a coloured pixel turns black or white as a whole, while its
    // error is carried for each channel on its own.
    const int expected[3][4] = {{0, 0, 255, 255}, {255, 0, 255, 0}, {0, 255, 0, 255}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(result->GetData()[(y * 4 + x) * 3 + c], expected[y][x]) << x << "," << y;
    // The source holds the diffused values now.
    const unsigned char diffused[] = {40,  40, 40,  117, 117, 117, 211, 211, 211, 200, 200, 200,
                                      233, 63, 123, 147, 73,  99,  173, 140, 152, 0,   178, 0,
                                      80,  13, 36,  192, 13,  250, 45,  0,   60,  255, 55,  147};
    // The diffused values are held within a byte: red of the last pixel in the second row would be
    // 10 - 3 - 18 - 36 = -47 and is stored as 0.
    EXPECT_EQ(std::memcmp(image.GetData(), diffused, sizeof(diffused)), 0);
}

TEST(rasterQuantise, EdgeCases)
{
    struct row {
        const char *what;
        int width, height, value;
        int firstPixel; // -1: not checked
    };
    // 127 and 128 lie either side of the threshold: 127 is nearer to 0, 128 nearer to 255. Only
    // the first pixel is compared, since it is the one that no earlier error has reached.
    const row rows[] = {
        {"grey 128 starts white", 8, 8, 128, 255},
        {"grey 127 starts black", 8, 8, 127, 0},
        {"1x1 dark", 1, 1, 100, 0},
        {"1x1 light", 1, 1, 200, 255},
    };
    for (const row &r : rows) {
        wxImage image = uniform(r.width, r.height, static_cast<unsigned char>(r.value));
        std::unique_ptr<wxImage> result(quantiseImage(&image));
        ASSERT_TRUE(result) << r.what;
        EXPECT_EQ(result->GetData()[0], r.firstPixel) << r.what;
        if (r.width == 1 && r.height == 1)
            EXPECT_EQ(image.GetData()[0], r.value) << r.what; // no neighbour took an error
        else
            EXPECT_NE(std::memcmp(image.GetData(), uniform(r.width, r.height, r.value).GetData(),
                                  static_cast<size_t>(r.width) * r.height * 3),
                      0)
                << r.what;
    }
}

TEST(rasterQuantise, AColumnPassesItsErrorDownwardOnly)
{
    // With a width of 1 the shares to the right and to both lower corners fall outside the picture
    // and are dropped, so only the 5/16 straight below arrives.
    wxImage image = uniform(1, 4, 100);
    std::unique_ptr<wxImage> result(quantiseImage(&image));
    ASSERT_TRUE(result);
    // 100 -> black, +5*100/16 = 31 below: 131 -> white, error -124 -> -39 ...
    const unsigned char *d = image.GetData();
    EXPECT_EQ(d[3], 131);
    // The shift rounds towards minus infinity: -620 / 16 is -38.75 and gives -39, so the third
    // pixel is 61. A plain division would stop at -38 and miss by one.
    EXPECT_EQ(d[6], 100 + ((-124 * 5) >> 4));
    EXPECT_EQ(result->GetData()[0], 0);
    EXPECT_EQ(result->GetData()[3], 255);
}

TEST(rasterQuantise, NearWhiteDriftsIntoAScatterOfBlack)
{
    wxImage white = uniform(64, 64, 255);
    std::unique_ptr<wxImage> allWhite(quantiseImage(&white));
    ASSERT_TRUE(allWhite);
    int black = 0;
    for (int i = 0; i < 64 * 64; ++i)
        black += allWhite->GetData()[i * 3] == 0;
    EXPECT_EQ(black, 0);

    // What neutral settings make of white: the negative shares round down,
    // the error drifts, and a few black pixels appear.
    wxImage nearWhite = uniform(64, 64, 254);
    // An error of -1 passes on -1 in each of its four shares, since -7, -3, -5 and -1 shifted by 4
    // all round down to -1. The sum can grow from pixel to pixel until one falls below the
    // threshold.
    std::unique_ptr<wxImage> scatter(quantiseImage(&nearWhite));
    ASSERT_TRUE(scatter);
    black = 0;
    for (int i = 0; i < 64 * 64; ++i)
        black += scatter->GetData()[i * 3] == 0;
    EXPECT_GT(black, 0);
    // 4096 / 20 is 204 in whole numbers, so fewer than 204 pixels may be black, about one in
    // twenty.
    EXPECT_LT(black, 64 * 64 / 20);
}

// The import's dither and the scanner bitmap quantise their own picture
// over itself: the same black and white as a separate result, on pictures
// of one pixel, one row, one column and shades that carry errors far.
TEST(rasterQuantise, InPlaceGivesTheSeparateResultsPixels)
{
    struct picture {
        const char *what;
        int width, height;
    };
    const picture pictures[] = {{"one pixel", 1, 1}, {"a row", 37, 1}, {"a column", 1, 29}, {"shades", 53, 41}};
    for (const picture &c : pictures) {
        wxImage image(c.width, c.height, false);
        unsigned char *p = image.GetData();
        for (int i = 0; i < c.width * c.height * 3; ++i)
            p[i] = static_cast<unsigned char>((i * 37 + (i / 3) * 11) % 256);
        // wxImage shares its pixels on plain assignment, so Copy is needed: both functions write
        // into the image they are given, and each must start from the same untouched pixels.
        wxImage separate = image.Copy(), inPlace = image.Copy();
        std::unique_ptr<wxImage> result(quantiseImage(&separate));
        ASSERT_TRUE(result) << c.what;
        ASSERT_TRUE(quantiseImageInPlace(&inPlace)) << c.what;
        EXPECT_EQ(std::memcmp(inPlace.GetData(), result->GetData(), size_t(c.width) * size_t(c.height) * 3), 0)
            << c.what;
    }
    wxImage invalid;
    EXPECT_FALSE(quantiseImageInPlace(&invalid));
    EXPECT_FALSE(quantiseImageInPlace(nullptr));
}

TEST(rasterFilters, InvertTwiceIsTheIdentityAndGreyUsesTheWeights)
{
    wxImage image(3, 2, false);
    for (int i = 0; i < 18; ++i)
        image.GetData()[i] = static_cast<unsigned char>(i * 14);
    wxImage copy = image.Copy();
    invertImage(&image);
    EXPECT_EQ(image.GetData()[1], 255 - 14);
    invertImage(&image);
    EXPECT_EQ(std::memcmp(image.GetData(), copy.GetData(), 18), 0);

    unsigned char px[3] = {255, 0, 0};
    // The true makes the image work directly on px without taking ownership, so the result can be
    // read from the array.
    wxImage one(1, 1, px, true);
    convertToGrey(&one);
    EXPECT_EQ(px[0], 76); // 0.299 x 255 = 76.2
    EXPECT_EQ(px[2], 76);
}

// ---- the loader -----------------------------------------------------------------------------

class rasterLoaderTest : public importTest {
protected:
    void SetUp() override
    {
        importTest::SetUp();
        // Handlers are registered for the whole process while SetUp runs before each test, so the
        // presence of the PNG handler stands for the full set.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
    }
    std::string pngBytes(int width, int height)
    {
        // The bytes come from a real encoder by way of a file, so tests can cut or patch a
        // well-formed picture. A second call overwrites the same file.
        wxImage image = uniform(width, height, 90);
        const std::string path = folder + "/source.png";
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
        return readFileText(path);
    }
    std::string jpegBytes(int width, int height)
    {
        wxImage image = uniform(width, height, 90);
        const std::string path = folder + "/source.jpg";
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_JPEG));
        return readFileText(path);
    }
    // Keeps two outcomes apart: a null pointer is a test failure whatever the content, while an
    // object without a picture is the normal way to report unreadable bytes and gives false.
    bool loads(const std::string &name, const std::string &bytes)
    {
        const std::string path = writeFile(name, bytes);
        std::unique_ptr<wxImage> image(loadRasterImage(wxString::FromUTF8(path)));
        EXPECT_TRUE(image) << name;
        return image && image->IsOk();
    }
};

TEST_F(rasterLoaderTest, ATextFileGivesAnObjectWithoutImage)
{
    const std::string path = writeFile("notes.png", "just some text\n");
    std::unique_ptr<wxImage> image(loadRasterImage(wxString::FromUTF8(path)));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->IsOk());
    EXPECT_TRUE(loads("ok.png", pngBytes(5, 3)));
    EXPECT_TRUE(loads("ok.jpg", jpegBytes(5, 3)));
}

TEST_F(rasterLoaderTest, HeadersGiveTheSizeBeforeDecoding)
{
    uint64_t w = 0, h = 0;
    // Each call may overwrite the captured w and h, so a size has to be checked before the next
    // header is read.
    auto header = [&](const std::string &bytes) {
        rasterByteSource s;
        s.data = reinterpret_cast<const unsigned char *>(bytes.data());
        s.length = bytes.size();
        s.fileSize = bytes.size();
        return readRasterHeader(s, &w, &h);
    };
    EXPECT_EQ(header(pngBytes(7, 3)), RASTER_HEADER_SIZE);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(header(jpegBytes(9, 4)), RASTER_HEADER_SIZE);
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(header("P6\n# comment\n12 34\n255\n"), RASTER_HEADER_SIZE);
    EXPECT_EQ(w, 12u);
    EXPECT_EQ(h, 34u);
    EXPECT_EQ(header("plain text"), RASTER_HEADER_UNKNOWN);
    // 20 bytes reach to the end of the PNG width field and stop before the height, so the format
    // is recognised but has no full size. This must give BROKEN, not UNKNOWN.
    EXPECT_EQ(header(pngBytes(7, 3).substr(0, 20)), RASTER_HEADER_BROKEN);
    EXPECT_EQ(header(jpegBytes(9, 4).substr(0, 30)), RASTER_HEADER_BROKEN);
}

TEST_F(rasterLoaderTest, HostileImagesFailCleanly)
{
    const std::string png = pngBytes(6, 6);
    const std::string jpeg = jpegBytes(6, 6);
    // PNG stores its numbers with the highest byte first, so the four bytes are put together by
    // hand instead of copied from memory.
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The IHDR chunk's size fields sit at 16 and 20.
    std::string huge = png;
    huge.replace(16, 8, be32(100000) + be32(100000));
    std::string empty = png;
    empty.replace(16, 8, be32(0) + be32(6));
    // A JPEG frame (SOF0) declaring 65000 x 65000.
    std::string bigJpeg = jpeg;
    // The frame marker is followed by two bytes of length and one of precision, so the height
    // starts 5 bytes after the start of the marker and the width 7. 0xFDE8 is 65000.
    const size_t sof = bigJpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    bigJpeg[sof + 5] = char(0xFD);
    bigJpeg[sof + 6] = char(0xE8);
    bigJpeg[sof + 7] = char(0xFD);
    bigJpeg[sof + 8] = char(0xE8);
    // A BMP file header of 14 bytes, then an info header of 40 (0x28) with width and height in
    // little-endian order: 0x000F4240 is 1000000 each. The lengths passed to std::string keep the
    // zero bytes, at which a plain literal would end.
    std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4) + std::string("\x40\x42\x0F\0", 4) +
                      std::string("\x40\x42\x0F\0", 4) + std::string(40, '\0');
    std::string gif = std::string("GIF89a") + "\x10\0\x10\0" + std::string(3, '\0') + "\x2C" + std::string(4, '\0') +
                      "\xFF\xFF\xFF\xFF" + std::string(1, '\0') + "\x02\x00\x3B";
    const struct {
        const char *name;
        std::string bytes;
    } hostile[] = {
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"header-only.png", png.substr(0, 12)},
        {"truncated.jpg", jpeg.substr(0, 40)},
        {"huge.png", huge},
        {"zero.png", empty},
        {"huge.jpg", bigJpeg},
        {"huge.bmp", bmp},
        {"huge.gif", gif},
        {"huge.ppm", "P6 100000 100000 255\n"},
        {"empty.png", ""},
    };
    for (const auto &file : hostile)
        EXPECT_FALSE(loads(file.name, file.bytes)) << file.name;
    // A JPEG cut in its image data decodes what it has or fails; either way
    // the loader returns.
    loads("cut-data.jpg", jpeg.substr(0, jpeg.size() - 20));
}

// ---- the pipeline ---------------------------------------------------------------------------

namespace {

// Confirms the settings it is given and records the progress.
class rasterUi : public recordingImportUi {
public:
    rasterImportSettings settings;
    bool cancel = false;
    // Updates are stored with their value, a start with its negated maximum, so the two can be
    // told apart in one list.
    std::vector<std::pair<int, std::string>> progress;
    bool progressOpen = false;

    // Takes the place of the dialog. The import reads what was confirmed from imageSettings(), so
    // the test's settings are copied there before true is returned; on cancel they stay as they
    // were.
    bool askImageImport(projectData *, const wxImage &) override
    {
        calls.push_back("askImage");
        if (cancel)
            return false;
        imageSettings() = settings;
        return true;
    }
    void progressStart(const wxString &, const wxString &message, int maximum) override
    {
        progressOpen = true;
        progress.emplace_back(-maximum, message.utf8_string());
    }
    void progressUpdate(int value, const wxString &message) override
    {
        progress.emplace_back(value, message.utf8_string());
    }
    void progressEnd() override { progressOpen = false; }
};

} // namespace

class rasterImportTest : public rasterLoaderTest {
protected:
    rasterUi rui;

    void TearDown() override { rasterLoaderTest::TearDown(); }
    std::string savePng(const wxImage &image, const std::string &name = "picture.png")
    {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
        return path;
    }
    int importPath(const std::string &path)
    {
        // The display name is fixed as picture.png whatever the path; tests compare it with the
        // name of the made element, while a failure message can carry the path.
        return importFileWith("picture.png", wxString::FromUTF8(path), &project, rui);
    }
    // Gives null unless the root holds exactly one child, so ASSERT_TRUE on the result also checks
    // the count.
    entityBase *only() { return root()->getChildCount() == 1 ? root()->getChild(true) : nullptr; }
    entityGroup *root() { return project.rootGroup; }
};

TEST_F(rasterImportTest, CancelMakesNothingAndShowsNoProgress)
{
    rui.cancel = true;
    EXPECT_EQ(importPath(savePng(uniform(10, 10, 0))), RESULT_CANCELLED);
    EXPECT_EQ(root()->getChildCount(), 0);
    EXPECT_TRUE(rui.progress.empty());
    EXPECT_TRUE(hostCalls.errors.empty());
}

TEST_F(rasterImportTest, DitherTurnsBlackPixelsIntoDotsOnThePitch)
{
    project.pens[0]->spotSize = 1250; // 0.125 mm
    rui.settings.flags = IMAGE_MODE_DITHER;
    // The size decides the grid, not the 30 x 20 source pixels: 10.1 / 0.125 = 80.8 gives 80
    // columns and 5.05 / 0.125 = 40.4 gives 40 rows, as part dots are dropped.
    rui.settings.width = 10.1;
    rui.settings.height = 5.05;
    rui.settings.penIndex = 0;
    ASSERT_EQ(importPath(savePng(uniform(30, 20, 0))), RESULT_OK);
    entityBase *dots = only();
    ASSERT_TRUE(dots);
    // 80 x 40 pixels, all black: one dot each.
    ASSERT_EQ(dots->pointCount, 80u * 40u);
    EXPECT_EQ(dots->pen, project.pens[0]);
    // Points run row by row from the top, around the origin. Columns count from -40 to 39, so x
    // goes from -5 to 4.875; rows count from 20 down to -19, so y goes from 2.5 to -2.375.
    const std::vector<pointRecord> p = pointsOf(dots);
    EXPECT_NEAR(p.front().x, -40 * 0.125, 1e-9);
    EXPECT_NEAR(p.front().y, (40 - 20) * 0.125, 1e-9);
    EXPECT_NEAR(p[79].x, 39 * 0.125, 1e-9);
    EXPECT_NEAR(p.back().y, (1 - 20) * 0.125, 1e-9);
    EXPECT_FALSE(rui.progressOpen);
    EXPECT_EQ(rui.progress.back(), (std::pair<int, std::string>{4, "Done!"}));
}

TEST_F(rasterImportTest, DitherGridTable)
{
    struct row {
        int32_t spot;
        double overlap, width, height;
        bool ok;
        int columns, rows;
    };
    // An overlap of 10 shrinks the pitch by that percentage, 0.125 to 0.1125, so 10.1 mm takes 89
    // columns and 5.05 mm 44 rows; an overlap of 100 leaves no pitch at all. A width of 0.1 is
    // less than one dot, and the last row would ask for 10000000 columns and as many rows.
    const row rows[] = {
        {1250, 0, 10.1, 5.05, true, 80, 40}, {1250, 10, 10.1, 5.05, true, 89, 44}, {0, 0, 10, 10, false, 0, 0},
        {-5, 0, 10, 10, false, 0, 0},        {1250, 100, 10, 10, false, 0, 0},     {1250, 0, 0.1, 10, false, 0, 0},
        {1250, 0, 10, 0, false, 0, 0},       {1, 0, 1000, 1000, false, 0, 0},
    };
    for (const row &r : rows) {
        double pitch = 0;
        int columns = 0, height = 0;
        const char *reason = nullptr;
        EXPECT_EQ(ditherGrid(r.spot, r.overlap, r.width, r.height, &pitch, &columns, &height, &reason), r.ok)
            << r.spot << " " << r.width;
        if (r.ok) {
            EXPECT_EQ(columns, r.columns);
            EXPECT_EQ(height, r.rows);
        } else {
            EXPECT_TRUE(reason);
        }
    }
}

// The user is told why the dots cannot be made, in one box, and not that
// memory ran out.
TEST_F(rasterImportTest, DitherRefusalsSayWhyAndLeaveTheProjectAlone)
{
    struct refusal {
        int32_t spot;
        double width, height;
        const char *message;
    };
    const refusal cases[] = {
        {0, 10, 10, "The pen's spot size gives no dot pitch, the image cannot be dithered!"},
        {1000, 0.05, 10, "The resulting size is smaller than one dot, the image cannot be dithered!"},
        {1, 1000, 1000, "The resulting size needs too many dots, the image cannot be dithered!"}, // 10^10 dots
    };
    rui.settings.flags = IMAGE_MODE_DITHER;
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.message);
        // The recorders outlive each case; without clearing, the comparison with exactly one
        // message would fail from the second case on.
        rui.messages.clear();
        hostCalls.clearErrors();
        project.pens[0]->spotSize = c.spot;
        rui.settings.width = c.width;
        rui.settings.height = c.height;
        EXPECT_EQ(importPath(savePng(uniform(4, 4, 0))), RESULT_INVALID_DATA);
        EXPECT_EQ(rui.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(hostCalls.errors.empty());
        EXPECT_EQ(root()->getChildCount(), 0);
        // The project starts with two pens, so a refused import must leave no pen behind.
        EXPECT_EQ(project.pens.size(), 2u);
        EXPECT_FALSE(rui.progressOpen);
    }
}

// A plain white picture traced is all ground: its edge, on a white pen.
TEST_F(rasterImportTest, AWhitePictureVectorisedIsItsEdgeOnAWhitePen)
{
    rui.settings.flags = IMAGE_MODE_VECTORISE;
    rui.settings.colourCount = 1;
    ASSERT_EQ(importPath(savePng(uniform(40, 30, 255))), RESULT_OK);
    EXPECT_TRUE(rui.messages.empty());
    EXPECT_TRUE(hostCalls.errors.empty());
    ASSERT_EQ(project.pens.size(), 3u);
    EXPECT_EQ(project.pens[2]->onColour, penColour(254, 254, 254)); // white after the neutral adjustment
    const std::vector<entityBase *> leaves = leavesOf(root());
    ASSERT_EQ(leaves.size(), 1u);
    entityBase *edge = leaves[0];
    EXPECT_EQ(edge->pen, project.pens[2]);
    const std::vector<pointRecord> p = pointsOf(edge);
    ASSERT_GE(p.size(), 4u);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const pointRecord &q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
        // Only the last point may carry the jump, so the edge is one unbroken contour. The address
        // comparison works because q refers to the element in p.
        EXPECT_EQ(q.jump, &q == &p.back());
    }
    EXPECT_NEAR(x0, 0, 0.1);
    // 40 x 30 pixels come out as 4 x 3 mm, 0.1 mm to the pixel, so the tolerance is one pixel.
    EXPECT_NEAR(x1, 4, 0.1);
    EXPECT_NEAR(y0, 0, 0.1);
    EXPECT_NEAR(y1, 3, 0.1);
}

// A picture larger than a project keeps is refused at the import with the
// reason, in both image modes, so nothing is saved that would not open
// again. The pixels are never touched on the way.
TEST_F(rasterImportTest, PicturesLargerThanAProjectKeepsAreRefused)
{
    project.pens[0]->spotSize = 500;
    for (uint32_t mode : {IMAGE_MODE_SCANNER_BITMAP, IMAGE_MODE_LIGHT_TABLE}) {
        SCOPED_TRACE(mode);
        rui.messages.clear();
        rasterImportSettings settings;
        settings.flags = mode;
        // Dividing by 8 and adding 1 gives a width whose product with the height of 8 lies just
        // over the limit, by at most 8 pixels. The false skips filling the memory.
        wxImage huge(static_cast<int>(entityImage::MAX_PICTURE_PIXELS / 8 + 1), 8, false);
        ASSERT_TRUE(huge.IsOk());
        importList made;
        ASSERT_TRUE(createEntityForPen(made, -1, &project));
        entityBase *delivered = nullptr;
        EXPECT_EQ(convertImage(&project, &huge, made, &delivered, "huge.png", settings, rui), RESULT_INVALID_DATA);
        EXPECT_EQ(delivered, nullptr);
        EXPECT_EQ(rui.messages, std::vector<std::string>{"The image has too many pixels to be kept in a project!"});
        // Nothing was delivered to the project, so the list still belongs to the test and must be
        // freed here.
        destroyImportList(made);
    }
    EXPECT_FALSE(rui.progressOpen);
}

TEST_F(rasterImportTest, WhiteWithBrightnessGivesNoDots)
{
    project.pens[0]->spotSize = 1000;
    rui.settings.flags = IMAGE_MODE_DITHER;
    // White alone would reach the dither as 254 and could scatter a few dots; with brightness 100
    // the sum stops at 255 and leaves no error to spread.
    rui.settings.brightness = 100;
    rui.settings.width = 2;
    rui.settings.height = 2;
    // Nothing to mark: the import brought nothing in, and says so.
    const std::string path = savePng(uniform(8, 8, 255));
    EXPECT_EQ(importPath(path), RESULT_UNKNOWN_FORMAT);
    EXPECT_EQ(rui.messages,
              std::vector<std::string>{path + ":\nFile holds nothing that can be imported, loading failed!"});
    EXPECT_EQ(root()->getChildCount(), 0);
    EXPECT_EQ(project.pens.size(), 2u);
}

TEST_F(rasterImportTest, ScannerBitmapTakesTheDefaultPensSpot)
{
    project.pens[0]->spotSize = 500; // 0.05 mm
    rui.settings.flags = IMAGE_MODE_SCANNER_BITMAP;
    wxImage colour(1000, 500, false);
    for (int i = 0; i < 1000 * 500; ++i) {
        colour.GetData()[i * 3] = 255;
        colour.GetData()[i * 3 + 1] = 0;
        colour.GetData()[i * 3 + 2] = 0;
    }
    ASSERT_EQ(importPath(savePng(colour)), RESULT_OK);
    entityBase *element = only();
    ASSERT_TRUE(element);
    ASSERT_EQ(element->type, ENTITY_TYPE_SCANNER_BITMAP);
    auto *bitmap = static_cast<entityScannerBitmap *>(element);
    // One pixel takes one spot: 1000 * 0.05 mm = 50 mm wide and 500 * 0.05 mm = 25 mm high. y
    // grows upwards, so the top is the larger value.
    EXPECT_NEAR(bitmap->bottomRight.x - bitmap->topLeft.x, 50.0, 1e-6);
    EXPECT_NEAR(bitmap->topLeft.y - bitmap->bottomRight.y, 25.0, 1e-6);
    EXPECT_EQ(bitmap->name, "picture.png");
    ASSERT_TRUE(bitmap->descriptor);
    EXPECT_EQ(*bitmap->descriptor->name, "Scanner Bitmap");
    // Always grey: red becomes 0.299 x 255.
    EXPECT_EQ(bitmap->sourceImage->GetData()[0], 76);
    EXPECT_EQ(bitmap->sourceImage->GetData()[1], 76);
    ASSERT_TRUE(bitmap->displayImage);
    EXPECT_EQ(bitmap->displayImage->GetWidth(), 1000);
    EXPECT_EQ(bitmap->displayImage->GetHeight(), 500);
    // The list's first element gave way.
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
}

TEST_F(rasterImportTest, LightTableKeepsColoursAtItsResolution)
{
    rui.settings.flags = IMAGE_MODE_LIGHT_TABLE;
    rui.settings.resolutionDpi = 100;
    wxImage colour(1000, 500, false);
    std::memset(colour.GetData(), 0, 1000 * 500 * 3);
    colour.GetData()[0] = 200;
    ASSERT_EQ(importPath(savePng(colour)), RESULT_OK);
    entityBase *element = only();
    ASSERT_TRUE(element);
    ASSERT_EQ(element->type, ENTITY_TYPE_IMAGE);
    // 1000 pixels at 100 per inch are 10 inches, 254 mm; 500 are 127 mm.
    EXPECT_NEAR(element->bottomRight.x - element->topLeft.x, 254.0, 1e-6);
    EXPECT_NEAR(element->topLeft.y - element->bottomRight.y, 127.0, 1e-6);
    auto *image = static_cast<entityImage *>(element);
    EXPECT_EQ(image->sourceImage->GetData()[0], 200);
    // Turned to grey, the pixel would hold about 60 in each channel; 200 beside 0 shows that the
    // colour is kept.
    EXPECT_EQ(image->sourceImage->GetData()[1], 0);
    EXPECT_EQ(*image->descriptor->name, "picture.png");
}

// A resolution outside the dialog's range is taken at its nearest end.
TEST_F(rasterImportTest, LightTableResolutionStaysWithinItsRange)
{
    // 100 pixels span 100 * 25.4 / dpi mm, hence 2540 / dpi: at 254 dpi that is 10 mm. The first
    // and last rows lie outside the range and expect the width of the nearest limit.
    const struct {
        int32_t dpi;
        double width; // mm of 100 pixels
    } cases[] = {
        {-5, 2540.0 / IMAGE_DPI_MIN},
        {IMAGE_DPI_MIN, 2540.0 / IMAGE_DPI_MIN},
        {254, 10.0},
        {IMAGE_DPI_MAX, 2540.0 / IMAGE_DPI_MAX},
        {IMAGE_DPI_MAX + 1, 2540.0 / IMAGE_DPI_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dpi);
        // Clears the picture of the previous case, since only() needs a single child.
        project.rootGroup->removeAll(true);
        rui.settings.flags = IMAGE_MODE_LIGHT_TABLE;
        rui.settings.resolutionDpi = c.dpi;
        ASSERT_EQ(importPath(savePng(uniform(100, 10, 0))), RESULT_OK);
        entityBase *element = only();
        ASSERT_TRUE(element);
        EXPECT_NEAR(element->bottomRight.x - element->topLeft.x, c.width, 1e-4); // stored in 0.1 um
    }
}

TEST_F(rasterImportTest, InversionComesBeforeTheAdjustment)
{
    // 0 inverted is 255, then brightness -100 makes 154 (255 -> 254 - 100).
    rui.settings.flags = IMAGE_MODE_LIGHT_TABLE | IMAGE_FLAG_INVERT;
    rui.settings.brightness = -100;
    ASSERT_EQ(importPath(savePng(uniform(4, 4, 0))), RESULT_OK);
    auto *image = static_cast<entityImage *>(only());
    ASSERT_TRUE(image);
    // The other order would give 255: 0 - 100 stops at 0 and is then inverted.
    EXPECT_EQ(image->sourceImage->GetData()[0], 154);
}
