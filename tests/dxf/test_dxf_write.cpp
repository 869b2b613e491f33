// The write side: value texts, read -> write -> read round trips of every
// fixture in ASCII and binary, progress and its stop, and write failures
// (a full device, a file-size limit) reported, never taken for success.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "dxf/dxfrBlock.h"
#include "dxf/dxfrBlocksSection.h"
#include "dxf/dxfrEntitiesSection.h"
#include "dxf/dxfrInsert.h"
#include "dxf/dxfrOutput.h"
#include "dxf/dxfrPolyline.h"
#include "dxf/dxfrSection.h"
#include "dxf/parseDoubleC.h"
#include "dxf_test_util.h"

namespace {

// Writes through an output into memory; the text and whether every write
// and the close succeeded.
struct Written {
    std::string text;
    // Stays false when the memory stream cannot be opened, so a setup failure also reads as a
    // failed write.
    bool ok = false;
};

// Takes any callable that gets a dxfrOutput & and answers bool, so the tests can write a whole
// model, one entity or one record, or set up progress first, and compare the bytes produced.
template <class Writer> Written writeToMemory(Writer writer)
{
    Written w;
    char *data = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&data, &size);
    if (!f)
        return w;
    {
        // The inner scope ends the output's life before the stream under it is closed. The stream
        // was attached, not opened by the output, so closing it is left to this function.
        dxfrOutput out;
        // When attach fails the writer is not run at all.
        bool wrote = out.attach(f) && writer(out);
        // close() stands on the left of && so that it runs even after a failed write. Buffered
        // text may fail as late as here, which is why its answer counts too.
        w.ok = out.close() && wrote;
    }
    // open_memstream brings data and size up to date at a flush or close, so the stream must be
    // closed before either is read.
    std::fclose(f);
    w.text.assign(data, size);
    // The buffer of open_memstream belongs to the caller and outlives the stream; it is freed once
    // the text has been copied.
    std::free(data);
    return w;
}

// Gives the text of the complete drawing, down to its "0 EOF" pair.
Written writeModel(const dxfrModel &model)
{
    return writeToMemory([&](dxfrOutput &out) { return model.write(out); });
}

// The formatter answers the length it wrote, and the string is built from that length, not from a
// terminating zero. A length of 0 gives the empty text expected for NaN and the infinities.
std::string formatReal(double v)
{
    char buf[dxfrOutput::numberTextSize];
    return std::string(buf, dxfrOutput::formatReal(v, buf));
}

// Counts line ends. A pair takes two lines, the group code and the value, so the tests compare
// this with twice the pair count.
size_t lineCount(const std::string &text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

// A temporary folder, removed with what it holds.
struct TempDir {
    // Empty when the folder could not be made; files() then finds nothing and the destructor
    // removes nothing.
    std::string path;
    TempDir()
    {
        // mkdtemp replaces the X's in place, so the template must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/dxfwrite-XXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~TempDir()
    {
        // rmdir takes only an empty folder, so the files go first. unlink does not remove folders:
        // a test that makes a subfolder would leave the whole tree behind.
        for (const auto &f : files())
            unlink((path + "/" + f).c_str());
        rmdir(path.c_str());
    }
    // Bare names without the folder, in whatever order readdir gives them; sort before comparing
    // with a list. Hidden files count too, so a temporary file left behind would show up.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(path.c_str())) {
            // strcmp answers 0 for equal texts, so a name is kept when it differs from both "."
            // and "..".
            while (dirent *e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

// Returns void because ASSERT_TRUE needs that. A failure leaves this helper but not the calling
// test. An existing file is replaced.
void writeText(const std::string &path, const std::string &text)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// n LINEs on two layers: a drawing of a known number of pairs.
std::string manyLines(int n)
{
    // Each LINE has 8 pairs, so n lines give 8 * n pairs plus those of the section and the file's
    // end: 300 lines make 2400. Start x differs from line to line (0.25, 1.25, ...), and the
    // layers alternate, B for even i and A for odd.
    DxfPairs body;
    for (int i = 0; i < n; ++i) {
        DxfPairs line{{0, "LINE"},
                      {8, i % 2 ? "A" : "B"},
                      {10, std::to_string(i) + ".25"},
                      {20, "1.5"},
                      {30, "0.0"},
                      {11, "2.0"},
                      {21, "3.0"},
                      {31, "0.0"}};
        body.insert(body.end(), line.begin(), line.end());
    }
    return asciiDxf(entitiesSection(body));
}

// Every value each entity answers by group code (its fields as well as its
// kept records), children included: what describeModel does not show.
void describeValues(std::string &out, const dxfrEntity &e)
{
    // One line per entity: its name, then " code=value" for every hit in code and index order. Two
    // models can be compared as plain strings, and a difference shows which code changed.
    out += e.dxfName();
    out += ":";
    for (int32_t code = 0; code <= 1071; ++code) {
        dxfrValue v;
        // A code may occur several times, as 10 does for the vertices of an LWPOLYLINE, so the
        // index runs until findValue says there are no more. The bound of 10000 keeps the loop
        // finite if an entity never says so.
        for (int index = 0; index < 10000 && e.findValue(code, v, index); ++index) {
            char buf[64];
            if (v.isText())
                out += " " + std::to_string(code) + "=" + (v.text ? v.text : "(null)");
            else if (v.isReal()) {
                // "%a" prints the exact bits in hexadecimal, so a change in the last place shows
                // up, which "%g" with its six digits would hide.
                std::snprintf(buf, sizeof buf, " %d=%a", code, v.real);
                out += buf;
            } else
                out += " " + std::to_string(code) + "=" + std::to_string(v.integer);
        }
    }
    out += "\n";
    auto children = [&](const std::vector<dxfrPtr<dxfrEntity>> &list) {
        for (const auto &c : list)
            describeValues(out, *c);
    };
    // The casts rely on kind() naming the concrete class. An INSERT gives its own attributes, not
    // the entities of the block it refers to; those are described once, with the block.
    if (e.kind() == dxfrKindBlock) {
        children(static_cast<const dxfrBlock &>(e).entities());
    } else if (e.kind() == dxfrKindInsert) {
        children(static_cast<const dxfrInsert &>(e).attributes());
    } else if (e.kind() == dxfrKindPolyline) {
        const auto &p = static_cast<const dxfrPolyline &>(e);
        // Vertices, control points and faces are kept in three lists. Going through them one after
        // the other also catches a vertex that changes from one list to another on the way.
        for (auto *list : {&p.vertices(), &p.controlPoints(), &p.faces()})
            for (const auto &v : *list)
                describeValues(out, *v);
    }
}

// Blocks first, then the entities. Either section may be absent, and a model with neither gives an
// empty text.
std::string describeValues(const dxfrModel &model)
{
    std::string out;
    if (auto *blocks = model.blocksSection())
        for (const auto &b : blocks->blocks())
            describeValues(out, *b);
    if (auto *entities = model.entitiesSection())
        for (const auto &e : entities->entities())
            describeValues(out, *e);
    return out;
}

} // namespace

TEST(DxfWriteFormat, RealTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers below a million keep one decimal; beyond that the shorter of the plain and the
    // exponent form wins. 1e6 becomes "1e+06" (5 characters against 7 for "1000000"), while
    // 1234567 stays plain because "1.234567e+06" is longer.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {5.0, "5.0"},
        {-42.0, "-42.0"},
        {999999.0, "999999.0"}, // the largest whole number in the one-decimal form
        {1e6, "1e+06"}, // from here on the shortest form
        {1234567.0, "1234567"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {1234.5678, "1234.5678"}, // "%g" would give 1234.57, 0.0022 mm off
        {104857.6125, "104857.6125"}, // "%g" would give 104858, 0.39 mm off
        {1e-7, "1e-07"},
        {-3.141592653589793, "-3.141592653589793"},
        {nan, ""},
        {inf, ""}, // the reader takes no infinity either
        {-inf, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatReal(c.value), c.text) << c.value;

    char buf[dxfrOutput::numberTextSize];
    EXPECT_EQ(std::string(buf, dxfrOutput::formatFloat(0.1f, buf)), "0.1");
    EXPECT_EQ(std::string(buf, dxfrOutput::formatFloat(3.0f, buf)), "3.0");
}

TEST(DxfWriteFormat, RealsReadBackExactly)
{
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(20240531);
    std::uniform_real_distribution<double> coordinate(-2e5, 2e5);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        values.push_back(coordinate(random));
        // Any finite double, from subnormals to the largest.
        uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Random bits with all exponent bits set are an infinity or a NaN. Those have no text and
        // would fail the check below, so they are left out.
        if (std::isfinite(d))
            values.push_back(d);
    }
    values.push_back(std::numeric_limits<double>::denorm_min());
    values.push_back(std::numeric_limits<double>::max());
    values.push_back(-std::numeric_limits<double>::min());
    for (double v : values) {
        std::string text = formatReal(v);
        ASSERT_FALSE(text.empty());
        double back = parseDoubleC(text.c_str());
        // Compares bits, not values: -0.0 == 0.0 is true, so a lost minus sign would pass an
        // ordinary comparison.
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

TEST(DxfWriteFormat, IntegersAndGroupCodes)
{
    char buf[dxfrOutput::numberTextSize];
    // The width is a minimum, filled with blanks on the left: 7 in width 6 gets five blanks. A
    // longer number is never cut, so -5000000000 keeps its 11 characters in width 6. Values are
    // written with width 6 and group codes with width 3.
    const struct {
        int64_t value;
        int width;
        const char *text;
    } cases[] = {{7, 6, "     7"}, {-32768, 6, "-32768"}, {1234567, 6, "1234567"},
                 {0, 3, "  0"},    {1071, 3, "1071"},     {-5000000000LL, 6, "-5000000000"},
                 {-1, 3, " -1"}};
    for (const auto &c : cases)
        EXPECT_EQ(std::string(buf, dxfrOutput::formatInteger(c.value, c.width, buf)), c.text);
}

TEST(DxfWriteFormat, EntityText)
{
    // The input differs from the expected text on purpose: the bare 330 comes back inside an
    // ACAD_REACTORS group, colour 256 (BYLAYER) is not written, the 999 comment is dropped, "-2"
    // becomes "-2.0", and the application name stays last.
    Parsed p(asciiDxf(entitiesSection({{0, "LINE"},
                                       {5, "2A"},
                                       {330, "1F"},
                                       {100, "AcDbEntity"},
                                       {8, "CUT"},
                                       {62, "256"},
                                       {100, "AcDbLine"},
                                       {10, "1000.125"},
                                       {20, "-2"},
                                       {30, "0"},
                                       {11, "1234567.891"},
                                       {21, "0.1"},
                                       {31, "0"},
                                       {999, "comment"},
                                       {1001, "APP"}})));
    ASSERT_TRUE(p.ok);
    Written w = writeToMemory([&](dxfrOutput &out) { return p.first()->write(out); });
    ASSERT_TRUE(w.ok);
    // The subclass markers together, ahead of 67, 8, 6 and 62.
    EXPECT_EQ(w.text, "  0\nLINE\n  5\n2A\n102\n{ACAD_REACTORS\n330\n1F\n102\n}\n100\nAcDbEntity\n"
                      "100\nAcDbLine\n  8\nCUT\n 10\n1000.125\n 20\n-2.0\n 30\n0.0\n"
                      " 11\n1234567.891\n 21\n0.1\n 31\n0.0\n1001\nAPP\n");
}

TEST(DxfWriteFormat, PrintWritesNothing)
{
    for (const char *fixture : {"drawing.dxf", "blocks.dxf", "polylines.dxf"}) {
        Parsed p(readFile(fixturePath(fixture)));
        ASSERT_TRUE(p.ok) << fixture;
        const std::vector<dxfrEntity *> top = p.entities();
        // Block definitions are not among the top-level entities, so they are added from the
        // blocks section to have their print() checked as well.
        std::vector<const dxfrEntity *> entities(top.begin(), top.end());
        if (auto *blocks = p.model.blocksSection())
            for (const auto &b : blocks->blocks())
                entities.push_back(b.get());
        ASSERT_FALSE(entities.empty());
        for (const dxfrEntity *e : entities) {
            char *data = nullptr;
            size_t size = 0;
            std::FILE *f = open_memstream(&data, &size);
            ASSERT_TRUE(f);
            e->print(f);
            // size is reliable only after the close, so the check has to follow it.
            std::fclose(f);
            EXPECT_EQ(size, 0u) << fixture << " " << e->dxfName();
            std::free(data);
        }
    }
}

// Where the shared codes and an LWPOLYLINE's constant width go, whatever
// the order of the file; the text reads back to the same colour, width and
// points.
TEST(DxfWriteFormat, ColourGroupsAndConstantWidthPlaces)
{
    // The expected text puts handles back into their named groups even where the input gives them
    // bare, reactors ahead of the dictionary in both orders.
    const std::string reactors = "102\n{ACAD_REACTORS\n330\n1F\n102\n}\n";
    const std::string dictionary = "102\n{ACAD_XDICTIONARY\n360\nA1\n102\n}\n";
    // An entity on the default layer writes its name "0".
    const std::string point = "  0\nPOINT\n";
    const std::string layer0 = "  8\n0\n";
    // The inputs give only x; the missing y and z are written as 0.0.
    const std::string at1 = " 10\n1.0\n 20\n0.0\n 30\n0.0\n";
    // The flags (70) are written although no case gives them, and the count comes right after the
    // layer, both padded to six characters.
    const std::string lw = "  0\nLWPOLYLINE\n  8\n0\n 90\n     2\n 70\n     0\n";
    const std::string vertices = " 10\n0.0\n 20\n0.0\n 10\n1.0\n 20\n1.0\n";
    // Once one vertex has widths, every vertex is written with its pair: the second one has none
    // in the input and gets 0.0 and 0.0.
    const std::string wideVertices = " 10\n0.0\n 20\n0.0\n 40\n0.1\n 41\n0.2\n 10\n1.0\n 20\n1.0\n"
                                     " 40\n0.0\n 41\n0.0\n";
    const struct {
        const char *what;
        DxfPairs pairs;
        std::string text;
    } cases[] = {
        {"BYLAYER given", {{0, "POINT"}, {62, "256"}, {10, "1"}}, point + layer0 + at1},
        {"no colour", {{0, "POINT"}, {10, "1"}}, point + layer0 + at1},
        {"colour 1", {{0, "POINT"}, {62, "1"}, {10, "1"}}, point + layer0 + " 62\n     1\n" + at1},
        {"BYBLOCK", {{0, "POINT"}, {62, "0"}, {10, "1"}}, point + layer0 + " 62\n     0\n" + at1},
        {"reactors first",
         {{0, "POINT"}, {102, "{ACAD_REACTORS"}, {330, "1F"}, {102, "}"}, {360, "A1"}, {10, "1"}},
         point + reactors + dictionary + layer0 + at1},
        {"dictionary first",
         {{0, "POINT"}, {102, "{ACAD_XDICTIONARY"}, {360, "A1"}, {102, "}"}, {330, "1F"}, {10, "1"}},
         point + reactors + dictionary + layer0 + at1},
        {"constant width before the vertices",
         {{0, "LWPOLYLINE"}, {90, "2"}, {43, "0.5"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}},
         lw + " 43\n0.5\n" + vertices},
        {"constant width after vertices without widths",
         {{0, "LWPOLYLINE"}, {90, "2"}, {43, "0.5"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {43, "0.25"}},
         lw + " 43\n0.25\n" + vertices},
        {"constant width set back to 0 after the vertices",
         {{0, "LWPOLYLINE"}, {90, "2"}, {43, "0.5"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {43, "0"}},
         lw + vertices},
        // Ahead of the vertices it would make the reader drop their widths.
        {"constant width after vertices with widths",
         {{0, "LWPOLYLINE"},
          {90, "2"},
          {10, "0"},
          {20, "0"},
          {40, "0.1"},
          {41, "0.2"},
          {10, "1"},
          {20, "1"},
          {43, "0.5"}},
         lw + wideVertices + " 43\n0.5\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p(asciiDxf(entitiesSection(c.pairs)));
        ASSERT_TRUE(p.ok);
        Written w = writeToMemory([&](dxfrOutput &out) { return p.first()->write(out); });
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.text, c.text);

        // The entity's text is no drawing by itself. It is split into pairs again and wrapped in
        // an ENTITIES section so that the reader takes it.
        Parsed back(asciiDxf(entitiesSection(pairsOfAscii(w.text))));
        ASSERT_TRUE(back.ok) << w.text;
        const dxfrEntity &a = *p.first();
        const dxfrEntity &b = *back.first();
        EXPECT_EQ(a.colour(), b.colour());
        // Constant width, the two handle codes and the vertex widths, at the first two indexes
        // each. Values are checked from the first reading towards the second: whatever the
        // original answers, the copy must answer too.
        for (int32_t code : {43, 330, 360, 40, 41}) {
            dxfrValue va, vb;
            for (int i = 0; i < 2; ++i)
                if (a.findValue(code, va, i)) {
                    ASSERT_TRUE(b.findValue(code, vb, i)) << code;
                    if (va.isText())
                        EXPECT_STREQ(va.text, vb.text);
                    else
                        EXPECT_EQ(va.asDouble(), vb.asDouble()) << code;
                }
        }
        // The tessellated points show the geometry as a user of the entity gets it, which would
        // change if a constant width were read back in the wrong place.
        Tess ta = tessellate(a), tb = tessellate(b);
        ASSERT_EQ(ta.v.size(), tb.v.size());
        for (size_t i = 0; i < ta.v.size(); ++i)
            EXPECT_EQ(ta.v[i], tb.v[i]);
    }
}

TEST(DxfWriteFormat, NumbersIgnoreTheLocale)
{
    // Any installed locale with a decimal comma will do; without one the
    // text must still be right in the C locale.
    Written w;
    {
        // The locale object lives just for this block, while w is declared outside it, so the text
        // is produced under the comma locale and checked after that object is gone. A locale-bound
        // printf would write "1234,5678" here.
        CommaLocale locale;
        std::string during = locale.name();
        Parsed p(asciiDxf(entitiesSection({{0, "CIRCLE"}, {10, "2.5"}, {20, "3"}, {30, "0"}, {40, "1234.5678"}})));
        ASSERT_TRUE(p.ok);
        w = writeModel(p.model);
        // Reading and writing must not call setlocale, not even for a moment: it acts on the whole
        // process and would disturb other threads.
        EXPECT_EQ(during, locale.name()); // never switched
    }
    ASSERT_TRUE(w.ok);
    EXPECT_NE(w.text.find(" 10\n2.5\n 20\n3.0\n"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find(" 40\n1234.5678\n"), std::string::npos) << w.text;
}

// A model's description without the value types of its records (a binary
// file types some codes otherwise than an ASCII file) and without its
// layer list.
std::string comparable(const dxfrModel &model)
{
    // Cuts the type number out of each record, so "[290:4=1" becomes "[290=1". Codes may be
    // negative.
    const std::string text = std::regex_replace(describeModel(model), std::regex("\\[(-?[0-9]+):[0-9]+="), "[$1=");
    // Layer lines are dropped because the second reading may have a layer "0" more than the first;
    // expectSameLayers compares the layers instead.
    return std::regex_replace(text, std::regex("LAYER [^\n]*\n"), "");
}

// The layers read back: those of the first reading, in the same order, each
// with its colour, and a layer "0" beside them when entities of the default
// layer wrote its name.
void expectSameLayers(const dxfrModel &first, const dxfrModel &second)
{
    // Name and colour are joined into one text per layer and the lists compared in order. If the
    // first reading has "CUT 1" and the second "0 7" and "CUT 1", the "0" is skipped and both
    // lists are "CUT 1". If the first has a "0" too, the second must have it with the same colour.
    std::vector<std::string> a, b;
    for (const auto &layer : first.layers())
        a.push_back(std::string(layer->name) + " " + std::to_string(layer->colour));
    for (const auto &layer : second.layers())
        if (std::strcmp(layer->name, "0") != 0 ||
            std::find(a.begin(), a.end(), "0 " + std::to_string(layer->colour)) != a.end())
            b.push_back(std::string(layer->name) + " " + std::to_string(layer->colour));
    EXPECT_EQ(a, b);
}

// read -> write -> read keeps the model: every section, entity, child, kept
// record (its value, as text where the encodings type it apart), layer, the
// largest handle and every tessellated point; and the second write gives the
// same text as the first.
void expectRoundTrip(const std::string &bytes, bool usePool)
{
    // usePool is handed to every reading in here, so all models of one round trip are made the
    // same way. The ASSERTs leave this helper only; a calling loop goes on with its next case.
    Parsed first(bytes, usePool);
    ASSERT_TRUE(first.ok);
    Written w1 = writeModel(first.model);
    ASSERT_TRUE(w1.ok);
    // pairCount() must foretell exactly what write() puts out, because the progress ratio is
    // computed from it.
    EXPECT_EQ(first.model.pairCount() * 2, static_cast<int64_t>(lineCount(w1.text)));
    Parsed second(w1.text, usePool);
    ASSERT_TRUE(second.ok) << w1.text;
    EXPECT_EQ(comparable(first.model), comparable(second.model));
    expectSameLayers(first.model, second.model);
    // What was written is always ASCII, so this holds for ASCII input only. From binary input a
    // code may come back with another value type, and describeValues prints text, reals and
    // integers differently.
    if (first.input.in.isBinary() == second.input.in.isBinary()) {
        EXPECT_EQ(describeValues(first.model), describeValues(second.model));
    }
    // The exploded walk, with the transformation of every visit.
    auto a = walk(first.model, true, true, true);
    // The walk visits entities inside inserted blocks, so it catches a changed insert position,
    // scale or rotation that a look at the single entities could miss.
    auto b = walk(second.model, true, true, true);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_STREQ(a[i].entity->dxfName(), b[i].entity->dxfName());
        // All 16 matrix entries must be equal without a tolerance. That can be asked because every
        // real reads back to the same bits.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(a[i].m.m[k], b[i].m.m[k]);
    }
    // Writing what was read back shows that the writer's reordering settles after one pass.
    Written w2 = writeModel(second.model);
    ASSERT_TRUE(w2.ok);
    if (!first.input.in.isBinary()) {
        EXPECT_EQ(w1.text, w2.text);
        return;
    }
    // Values that a binary file types as numbers and an ASCII file as text
    // (290 as a flag, ...) are written as numbers the first time, as the
    // text read back the second: from there on the text is a fixed point.
    Parsed third(w2.text, usePool);
    ASSERT_TRUE(third.ok) << w2.text;
    Written w3 = writeModel(third.model);
    ASSERT_TRUE(w3.ok);
    EXPECT_EQ(w2.text, w3.text);
}

// Parameters: fixture name, encoding (0 ASCII, 1 binary with 1-byte codes, 2 binary with 2-byte
// codes), and whether the reading uses a pool.
class DxfRoundTrip : public testing::TestWithParam<std::tuple<const char *, int, bool>> {};

TEST_P(DxfRoundTrip, Fixture)
{
    auto [name, encoding, usePool] = GetParam();
    std::string ascii = readFile(fixturePath(name));
    // An empty text here means the fixture was not read; without this check the failure would look
    // like a parser error.
    ASSERT_FALSE(ascii.empty());
    // Binary input is made from the ASCII fixture, so all encodings hold the same drawing and no
    // binary fixtures have to be kept.
    std::string bytes = encoding == 0 ? ascii : binaryDxf(pairsOfAscii(ascii), encoding == 2);
    expectRoundTrip(bytes, usePool);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DxfRoundTrip,
                         testing::Combine(testing::Values("drawing.dxf", "blocks.dxf", "polylines.dxf"),
                                          testing::Values(0, 1, 2), // ASCII, binary 1- and 2-byte codes
                                          testing::Bool()));

TEST(DxfRoundTripCases, EveryKindAndItsEdges)
{
    // Besides ordinary entities the cases hold values at the limits: the largest double, the
    // smallest subnormal, 1e-400 which is too small for a double, counts (90) that disagree with
    // the vertices given, empty text, and leading blanks that must survive. A case may hold
    // several entities; a 0 code starts the next.
    const struct {
        const char *what;
        DxfPairs pairs;
    } cases[] = {
        {"coordinates that six digits would move",
         {{0, "LINE"},
          {8, "L"},
          {10, "1234.5678"},
          {20, "-104857.6125"},
          {30, "1e-9"},
          {11, "0.30000000000000004"},
          {21, "123456789.123"},
          {31, "-0.0"},
          {0, "LINE"},
          {10, "1.7976931348623157e308"},
          {20, "-4.9406564584124654e-324"},
          {30, "1e-400"}}},
        {"shared codes: no layer, layer 0, BYBLOCK colour, paper space, linetype, reactors, dictionary",
         {{0, "POINT"},
          {10, "1"},
          {20, "2"},
          {30, "3"},
          {0, "POINT"},
          {8, "0"},
          {62, "0"},
          {67, "1"},
          {6, "DASHED"},
          {10, "1"},
          {0, "CIRCLE"},
          {5, "FF"},
          {102, "{ACAD_REACTORS"},
          {330, "1F"},
          {102, "}"},
          {102, "{ACAD_XDICTIONARY"},
          {360, "A1"},
          {102, "}"},
          {100, "AcDbEntity"},
          {8, "C"},
          {62, "3"},
          {100, "AcDbCircle"},
          {39, "2.5"},
          {10, "1"},
          {40, "2"},
          {210, "0"},
          {220, "0"},
          {230, "-1"}}},
        {"arc and ellipse",
         {{0, "ARC"},
          {100, "AcDbCircle"},
          {10, "1"},
          {40, "3"},
          {100, "AcDbArc"},
          {50, "350"},
          {51, "10.5"},
          {0, "ARC"},
          {10, "0"},
          {40, "1"},
          {0, "ELLIPSE"},
          {10, "1"},
          {20, "2"},
          {11, "4"},
          {21, "0.5"},
          {40, "0.25"},
          {41, "0.1"},
          {42, "3"}}},
        {"text: leading blanks, width factor, alignment, justification",
         {{0, "TEXT"},
          {8, "T"},
          {10, "1"},
          {20, "2"},
          {30, "5"},
          {40, "2"},
          {1, "  two blanks"},
          {50, "30"},
          {41, "0.5"},
          {72, "1"},
          {11, "3"},
          {21, "2"},
          {100, "AcDbText"},
          {73, "2"},
          {0, "TEXT"},
          {1, ""},
          {40, "1"}}},
        {"lwpolylines: widths, bulges, constant width before and after, short vertex lists",
         {{0, "LWPOLYLINE"}, {90, "3"}, {70, "1"},   {38, "2.5"}, {10, "0"},         {20, "0"}, {40, "0.1"},
          {41, "0.2"},       {42, "1"}, {10, "4"},   {20, "0"},   {10, "4"},         {20, "3"}, {42, "-0.5"},
          {0, "LWPOLYLINE"}, {90, "2"}, {43, "0.5"}, {10, "0"},   {20, "0"},         {10, "1"}, {20, "1"},
          {0, "LWPOLYLINE"}, {90, "2"}, {10, "0"},   {20, "0"},   {10, "1"},         {20, "1"}, {43, "0.5"},
          {0, "LWPOLYLINE"}, {90, "2"}, {43, "0.5"}, {10, "0"},   {20, "0"},         {43, "2"}, {0, "LWPOLYLINE"},
          {90, "5"},         {10, "7"}, {10, "8"},   {20, "9"},   {0, "LWPOLYLINE"}, {10, "1"}, {20, "2"},
          {90, "0"}}},
        {"spline with knots, weights, control and fit points",
         {{0, "SPLINE"}, {100, "AcDbSpline"}, {70, "12"},  {71, "2"}, {72, "6"}, {73, "3"}, {74, "2"},
          {42, "1e-10"}, {40, "0"},           {40, "0"},   {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"},
          {10, "0"},     {20, "0"},           {30, "0"},   {41, "1"}, {10, "1"}, {20, "2"}, {30, "0"},
          {41, "0.5"},   {10, "3"},           {20, "0.1"}, {30, "0"}, {41, "1"}, {11, "0"}, {21, "0"},
          {31, "0"},     {11, "3"},           {21, "0.1"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "0"}}},
        {"polylines: 3D with bulges, polyface mesh, spline frame, no vertices",
         {{0, "POLYLINE"}, {8, "P"},        {66, "1"},     {10, "0"},       {20, "0"},     {30, "0"},     {70, "1"},
          {0, "VERTEX"},   {8, "P"},        {10, "0"},     {20, "0"},       {42, "0.5"},   {0, "VERTEX"}, {8, "Q"},
          {10, "2"},       {20, "0"},       {40, "0.1"},   {0, "VERTEX"},   {8, "P"},      {10, "2"},     {20, "2"},
          {70, "16"},      {0, "SEQEND"},   {8, "P"},      {0, "POLYLINE"}, {66, "1"},     {70, "64"},    {71, "3"},
          {72, "1"},       {0, "VERTEX"},   {10, "0"},     {20, "0"},       {30, "1"},     {70, "192"},   {0, "VERTEX"},
          {10, "1"},       {20, "0"},       {30, "1"},     {70, "192"},     {0, "VERTEX"}, {10, "1"},     {20, "1"},
          {30, "1"},       {70, "192"},     {0, "VERTEX"}, {70, "128"},     {71, "1"},     {72, "-2"},    {73, "3"},
          {0, "SEQEND"},   {0, "POLYLINE"}, {10, "5"},     {20, "5"},       {70, "16"},    {71, "2"},     {72, "2"},
          {73, "3"},       {74, "3"},       {75, "6"},     {0, "VERTEX"},   {10, "1"},     {0, "SEQEND"}}},
        {"raw entities keep pairs of every value type",
         {{0, "MTEXT"},
          {8, "T"},
          {1, "  two\\Plines"},
          {160, "-5000000000"},
          {420, "16711680"},
          {290, "1"},
          {280, "-3"},
          {1071, "70000"},
          {1010, "0.125"},
          {1070, "-7"},
          {310, "0A1B"},
          {1000, "  text with blanks"},
          {3, "more"},
          {10, "1e300"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs twice, as ASCII without the pool and as binary with 1-byte codes with it,
        // which covers both readers and both ways of allocation in two runs.
        expectRoundTrip(asciiDxf(entitiesSection(c.pairs)), false);
        expectRoundTrip(binaryDxf(entitiesSection(c.pairs), false), true);
    }
}

TEST(DxfRoundTripCases, BlocksInsertsAndRawSections)
{
    // OUTER contains an INSERT of INNER, so the walk has to combine transformations over two
    // levels. The INSERT of OUTER is an array of 2 columns and 3 rows, another has its extrusion
    // along -z and an attribute, and MISSING names a block that does not exist and must still be
    // kept. HEADER, TABLES and OBJECTS must come through beside them.
    DxfPairs pairs{
        {0, "SECTION"}, {2, "HEADER"},     {9, "$HANDSEED"}, {5, "2FF"},      {9, "$EXTMIN"}, {10, "1.5"},
        {0, "ENDSEC"},  {0, "SECTION"},    {2, "TABLES"},    {0, "TABLE"},    {2, "LAYER"},   {70, "1"},
        {0, "LAYER"},   {2, "CUT"},        {62, "1"},        {290, "1"},      {370, "-3"},    {0, "ENDTAB"},
        {0, "ENDSEC"},  {0, "SECTION"},    {2, "BLOCKS"},    {0, "BLOCK"},    {8, "0"},       {2, "INNER"},
        {70, "0"},      {10, "1"},         {20, "1"},        {30, "0"},       {0, "LINE"},    {8, "B"},
        {10, "1"},      {20, "1"},         {11, "2"},        {21, "1"},       {0, "ENDBLK"},  {8, "0"},
        {0, "BLOCK"},   {2, "OUTER"},      {10, "0"},        {20, "0"},       {30, "0"},      {3, "OUTER"},
        {0, "INSERT"},  {2, "INNER"},      {10, "5"},        {41, "2"},       {42, "2"},      {50, "90"},
        {0, "ENDBLK"},  {0, "ENDSEC"},     {0, "SECTION"},   {2, "ENTITIES"}, {0, "INSERT"},  {8, "PARTS"},
        {2, "OUTER"},   {10, "100"},       {20, "50"},       {70, "2"},       {71, "3"},      {44, "10"},
        {45, "20"},     {0, "INSERT"},     {66, "1"},        {2, "INNER"},    {50, "45"},     {43, "0.5"},
        {210, "0"},     {220, "0"},        {230, "-1"},      {0, "ATTRIB"},   {8, "PARTS"},   {10, "0"},
        {40, "1"},      {1, "M6"},         {2, "TAG"},       {0, "SEQEND"},   {8, "PARTS"},   {0, "INSERT"},
        {2, "MISSING"}, {10, "7"},         {0, "ENDSEC"},    {0, "SECTION"},  {2, "OBJECTS"}, {0, "DICTIONARY"},
        {5, "C"},       {3, "ACAD_GROUP"}, {350, "D"},       {0, "ENDSEC"},   {0, "EOF"}};
    expectRoundTrip(asciiDxf(pairs), false);
    // This drawing takes the 2-byte group codes; the cases by kind above use the 1-byte form.
    expectRoundTrip(binaryDxf(pairs, true), true);
    // No sections at all.
    expectRoundTrip(asciiDxf({{0, "EOF"}}), false);
}

TEST(DxfRoundTripCases, BinaryCommentsAreWrittenAsComments)
{
    std::string bytes = binaryDxf(
        {{999, "made by a test"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {10, "1"}, {0, "ENDSEC"}, {0, "EOF"}},
        false);
    Parsed p(bytes);
    ASSERT_TRUE(p.ok);
    // The comment stands before the first section, so it belongs to the model and not to an
    // entity.
    ASSERT_EQ(p.model.comments().size(), 1u);
    Written w = writeModel(p.model);
    ASSERT_TRUE(w.ok);
    // rfind with position 0 looks at the start only, so this asks that the text begins with the
    // comment, ahead of the first section.
    EXPECT_EQ(w.text.rfind("999\nmade by a test\n  0\nSECTION\n", 0), 0u) << w.text;
}

TEST(DxfWriteFailure, TextsThatWouldBreakTheLinesAndNonFiniteReals)
{
    dxfrValue text;
    text.type = dxfrTypeString;
    // Written as it is, this value would add a pair "0 EOF" of its own, and a reader would end the
    // drawing there.
    text.text = "ABC\n  0\nEOF";
    auto record = dxfrValueRecord::createRecordWithValue(1, text, nullptr);
    ASSERT_TRUE(record);
    Written w = writeToMemory([&](dxfrOutput &out) { return record->write(out); });
    EXPECT_FALSE(w.ok);
    // Failing is not enough: no part of the value after its line end may have reached the output.
    EXPECT_EQ(w.text.find("EOF"), std::string::npos);

    // A binary file's strings may hold line ends; such a drawing cannot be
    // written as ASCII, and the write says so.
    Parsed binary(binaryDxf(entitiesSection({{0, "TEXT"}, {1, "first\nsecond"}, {40, "1"}}), false));
    ASSERT_TRUE(binary.ok);
    EXPECT_FALSE(writeModel(binary.model).ok);
    TempDir dir;
    EXPECT_FALSE(binary.model.writeFile((dir.path + "/text.dxf").c_str()));
    // Neither the target nor a temporary file may remain after a failed writeFile.
    EXPECT_TRUE(dir.files().empty());

    dxfrValue real;
    real.type = dxfrTypeDouble;
    real.real = std::numeric_limits<double>::quiet_NaN();
    auto number = dxfrValueRecord::createRecordWithValue(10, real, nullptr);
    ASSERT_TRUE(number);
    // Set up by hand and not through writeToMemory, because the error number and the behaviour
    // after the failure have to be looked at on the output itself.
    dxfrOutput out;
    char *data = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&data, &size);
    ASSERT_TRUE(out.attach(f));
    EXPECT_FALSE(number->write(out));
    // A NaN has no text the reader would take, so the write reports a domain error instead of
    // leaving an empty value.
    EXPECT_EQ(out.errorNumber(), EDOM);
    // The failure sticks.
    EXPECT_FALSE(out.writeText(0, "EOF"));
    // close() repeats the earlier failure, so a caller that checks nothing but close() still
    // learns of it.
    EXPECT_FALSE(out.close());
    std::fclose(f);
    std::free(data);
}

TEST(DxfWriteFailure, NothingToWriteTo)
{
    // An output that was neither opened nor attached answers false to writes and to close(), so
    // forgetting to open it cannot pass for success.
    dxfrOutput out;
    EXPECT_FALSE(out.writeText(0, "EOF"));
    EXPECT_FALSE(out.close());
    dxfrOutput missing;
    EXPECT_FALSE(missing.open("/nonexistent-folder/out.dxf"));
    EXPECT_FALSE(missing.close());
    Parsed p(asciiDxf({{0, "EOF"}}));
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.model.writeFile("/nonexistent-folder/out.dxf"));
}

TEST(DxfWriteFailure, FullDevice)
{
    // Linux's /dev/full accepts an open and fails each write with ENOSPC. Where it is absent the
    // test fails instead of being skipped, so the check cannot drop out unnoticed.
    if (access("/dev/full", W_OK) != 0)
        FAIL() << "/dev/full is needed";
    Parsed small(readFile(fixturePath("blocks.dxf")));
    Parsed large(manyLines(20000)); // several buffers' worth
    ASSERT_TRUE(small.ok);
    ASSERT_TRUE(large.ok);
    // The small drawing may fit into the output's buffer, so that its failure shows only at
    // close(). The large one has to empty the buffer while writing. Hence wrote is checked for the
    // large one alone.
    for (const dxfrModel *model : {&small.model, &large.model}) {
        dxfrOutput out;
        ASSERT_TRUE(out.open("/dev/full"));
        bool wrote = model->write(out);
        EXPECT_FALSE(out.close());
        EXPECT_EQ(out.errorNumber(), ENOSPC);
        if (model == &large.model) {
            EXPECT_FALSE(wrote); // the first full buffer already fails
        }
        EXPECT_FALSE(out.writeText(0, "EOF"));
    }
}

TEST(DxfWriteFailure, FileSizeLimit)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string target = dir.path + "/out.dxf";
    const std::string direct = dir.path + "/direct.dxf";
    writeText(target, "earlier drawing\n");
    Parsed p(manyLines(5000));
    ASSERT_TRUE(p.ok);
    // Makes sure the text is well past the limit of 20000 bytes set below; a shorter one would fit
    // and the test would prove nothing.
    ASSERT_GT(writeModel(p.model).text.size(), 100000u);

    // The limit holds for a whole process, and an ordinary user cannot raise the hard limit again,
    // so it is set in a child and the test process stays unlimited.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit makes writes past it fail with EFBIG instead of ending
        // the process.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{20000, 20000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(10);
        // Findings are collected as bits 1, 2 and 4, so the exit status can show several at once,
        // up to 7. The setup failures 10 and 11 lie above that range.
        int code = 0;
        if (p.model.writeFile(target.c_str()))
            code |= 1; // success reported for a file that cannot be written
        dxfrOutput out;
        // This output writes straight to its file, whereas writeFile must leave the old target
        // alone; both ways have to report the limit.
        if (!out.open(direct.c_str()))
            _exit(11);
        bool wrote = p.model.write(out);
        // close() is called first so that it runs whatever wrote is; either one claiming success
        // is a fault.
        if (out.close() || wrote)
            code |= 2;
        if (out.errorNumber() != EFBIG)
            code |= 4;
        // _exit skips destructors and exit handlers: the child must not remove the folder that the
        // parent still checks, nor flush the parent's copied stdio buffers a second time.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The earlier file is untouched and no temporary file is left.
    EXPECT_EQ(readFile(target), "earlier drawing\n");
    auto files = dir.files();
    std::sort(files.begin(), files.end());
    // direct.dxf remains, cut short, because it was opened directly. A third name would be a
    // temporary file left by writeFile.
    EXPECT_EQ(files, (std::vector<std::string>{"direct.dxf", "out.dxf"}));

    // Without the limit the same model replaces the file.
    ASSERT_TRUE(p.model.writeFile(target.c_str()));
    Parsed back(readFile(target));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(describeModel(back.model), describeModel(p.model));
}

namespace {
struct ProgressLog {
    // One entry per call, in order, so the size is also the number of calls so far.
    std::vector<float> ratios;
    size_t stopAt = 0; // answer false on this call (1-based); 0 never
};
bool logProgress(float ratio, void *data)
{
    auto *log = static_cast<ProgressLog *>(data);
    log->ratios.push_back(ratio);
    // The ratio is added before the comparison, so the first call sees size 1. The size is
    // therefore never 0 here, and stopAt = 0 lets the write run to its end.
    return log->ratios.size() != log->stopAt;
}
} // namespace

TEST(DxfWriteProgress, RatioEvery256GroupCodes)
{
    Parsed p(manyLines(300));
    ASSERT_TRUE(p.ok);
    const int64_t total = p.model.pairCount();
    // The LINEs alone give 300 * 8 = 2400 pairs, enough for several progress calls.
    ASSERT_GT(total, 2000);
    ProgressLog log;
    Written w = writeToMemory([&](dxfrOutput &out) {
        out.setProgressCallback(logProgress, &log);
        out.setTotal(total);
        return p.model.write(out);
    });
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(static_cast<int64_t>(lineCount(w.text)), 2 * total);
    // The division rounds down: 2400 pairs would give 9 calls, at 256 to 2304. The rest after the
    // last full 256 is not reported, so a ratio of exactly 1 cannot be counted on at the end.
    ASSERT_EQ(static_cast<int64_t>(log.ratios.size()), total / 256);
    for (size_t i = 0; i < log.ratios.size(); ++i)
        EXPECT_FLOAT_EQ(log.ratios[i], static_cast<float>(256.0 * (i + 1) / total));

    // A total that is too small never makes the ratio pass 1.
    ProgressLog capped;
    writeToMemory([&](dxfrOutput &out) {
        out.setProgressCallback(logProgress, &capped);
        // With a total of 300 the first call gives 256 / 300 = 0.853; the second would give 512 /
        // 300 = 1.71 and is held at 1.
        out.setTotal(300);
        return p.model.write(out);
    });
    ASSERT_GE(capped.ratios.size(), 2u);
    EXPECT_FLOAT_EQ(capped.ratios[0], 256.0f / 300.0f);
    for (size_t i = 1; i < capped.ratios.size(); ++i)
        EXPECT_EQ(capped.ratios[i], 1.0f);

    // Each section counts the pairs it writes.
    int64_t sum = 1; // "0 EOF"
    for (const auto &s : p.model.sections())
        sum += 1 + s->recordCount(); // "0 SECTION"
    EXPECT_EQ(sum, total);
}

TEST(DxfWriteProgress, StopFailsThisAndEveryLaterWrite)
{
    Parsed p(manyLines(300));
    ASSERT_TRUE(p.ok);
    ProgressLog log;
    // The second call comes after 2 * 256 = 512 group codes, the count checked below.
    log.stopAt = 2;
    dxfrOutput out;
    char *data = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&data, &size);
    ASSERT_TRUE(out.attach(f));
    out.setProgressCallback(logProgress, &log);
    out.setTotal(p.model.pairCount());
    EXPECT_FALSE(p.model.write(out));
    EXPECT_EQ(log.ratios.size(), 2u); // not asked again after the stop
    // Tells a stop asked for by the callback from an error of the device.
    EXPECT_TRUE(out.stopped());
    EXPECT_EQ(out.groupCodesWritten(), 512);
    EXPECT_FALSE(out.writeText(0, "EOF"));
    EXPECT_FALSE(out.writeRealValue(1.0));
    EXPECT_FALSE(out.flush());
    // close() fails too, so text cut off by a stop cannot be taken for a finished drawing.
    EXPECT_FALSE(out.close());
    std::fclose(f);
    std::free(data);

    // writeFile: the stop is a failure and the target stays as it was.
    TempDir dir;
    const std::string target = dir.path + "/out.dxf";
    writeText(target, "earlier drawing\n");
    ProgressLog again;
    again.stopAt = 1;
    // writeFile sets up its own output, so the callback and its data are passed in. The stop on
    // the first call comes when part of the text has already been produced.
    EXPECT_FALSE(p.model.writeFile(target.c_str(), logProgress, &again));
    EXPECT_EQ(readFile(target), "earlier drawing\n");
    // The one file is the target, so the unfinished temporary file was removed.
    EXPECT_EQ(dir.files().size(), 1u);
}

TEST(DxfRoundTripCases, SectionCutShortIsClosed)
{
    // A parse that failed inside TABLES keeps the section without its
    // ENDSEC; the text written still closes it and reads back.
    Parsed cut(asciiDxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}}));
    // The reading must report the failure and still leave the model usable up to that point.
    ASSERT_FALSE(cut.ok);
    ASSERT_EQ(cut.model.sections().size(), 1u);
    Written w = writeModel(cut.model);
    ASSERT_TRUE(w.ok);
    // Only the section and the file are closed. The open TABLE gets no ENDTAB, since the section's
    // records are written as they were kept, and the reader accepts that.
    EXPECT_EQ(w.text, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n     1\n  0\nENDSEC\n  0\nEOF\n");
    Parsed back(w.text);
    EXPECT_TRUE(back.ok);
}
