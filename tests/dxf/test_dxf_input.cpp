// The input stream: encodings, line ends, every value type, numbers whatever
// the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "dxf/dxfrModel.h"
#include "dxf/parseDoubleC.h"
#include "dxf_test_util.h"

namespace {

// The explicit length of 22 keeps the closing NUL, which a plain conversion from the literal would
// drop. Positions in the binary tests count from here.
std::string sentinel()
{
    return std::string("AutoCAD Binary DXF\r\n\x1a\0", 22);
}

} // namespace

TEST(DxfInput, OpenFailsOnMissingAndEmptyFiles)
{
    dxfrInput in;
    EXPECT_FALSE(in.open("/nonexistent/file.dxf"));
    std::string path = testing::TempDir() + "empty.dxf";
    // Opening for writing and closing at once leaves a file of zero bytes, which must be refused
    // just like a missing one.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fclose(f);
    EXPECT_FALSE(in.open(path.c_str()));
    EXPECT_FALSE(in.openMemory("", 0));
}

TEST(DxfInput, BinaryProbeRecognisesBothCodeWidths)
{
    // The code width has to be told from the first bytes after the sentinel. 0xE7 0x03 is 999 in
    // little-endian order, a comment; with 1-byte codes the same 999 does not fit and comes after
    // the escape byte 0xFF.
    struct Case {
        const char *name;
        std::string afterSentinel;
        bool wide;
        int code;
        const char *text;
    } cases[] = {
        {"1-byte codes", std::string("\0SECTION\0", 9), false, 0, "SECTION"},
        {"2-byte codes", std::string("\0\0SECTION\0", 10), true, 0, "SECTION"},
        {"2-byte codes starting with a comment", std::string("\xE7\x03hello\0", 8), true, 999, "hello"},
        {"1-byte codes starting with an escaped comment", std::string("\xFF\xE7\x03hello\0", 9), false, 999, "hello"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryInput m(sentinel() + c.afterSentinel);
        ASSERT_TRUE(m.opened());
        EXPECT_TRUE(m.in.isBinary());
        EXPECT_EQ(m.in.wideGroupCodes(), c.wide);
        // Finding the width means looking ahead, yet the position must still stand right behind
        // the sentinel, or the first code would be lost.
        EXPECT_EQ(m.in.position(), 22);
        int32_t code = -1;
        ASSERT_TRUE(m.in.nextGroupCode(code));
        EXPECT_EQ(code, c.code);
        const char *text = m.in.readString();
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        // In a binary file the position counts bytes, and the string's closing NUL is counted as
        // read.
        EXPECT_EQ(m.in.position(), static_cast<int64_t>(22 + c.afterSentinel.size()));
    }
}

TEST(DxfInput, ShortOrDifferentStartIsAscii)
{
    for (std::string text : {std::string("AutoCAD Binary"), std::string("AutoCAD Binary DXF"),
                             std::string("  0\nSECTION\n"), std::string("AutoCAD binary DXF\r\n")}) {
        MemoryInput m(text);
        ASSERT_TRUE(m.opened());
        // The 18 letters and blanks alone are enough to be taken as binary, even without the CR
        // LF, 0x1A and NUL behind them. One letter in the wrong case, or a shorter text, makes the
        // input ASCII.
        EXPECT_EQ(m.in.isBinary(), text == "AutoCAD Binary DXF") << text;
    }
    MemoryInput m("  0\nSECTION\n");
    int32_t code = -1;
    ASSERT_TRUE(m.in.nextGroupCode(code));
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(m.in.readString(), "SECTION");
}

TEST(DxfInput, LineEndsGiveTheSameCodesAndCountOneLineEach)
{
    // The last form, CR CR LF, must count as a single line end. Taken as two, it would put an
    // empty line between a code and its value and shift each pair after it.
    for (std::string eol : {"\n", "\r\n", "\r", "\r\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(eol));
        MemoryInput m(asciiDxf({{0, "SECTION"}, {2, "ENTITIES"}, {10, "1.5"}, {70, "3"}}, eol));
        int32_t code;
        ASSERT_TRUE(m.in.nextGroupCode(code));
        EXPECT_EQ(code, 0);
        EXPECT_STREQ(m.in.readString(), "SECTION");
        // In an ASCII file the position counts lines, so one pair moves it by 2 and the four pairs
        // end at 8 whatever the line end.
        EXPECT_EQ(m.in.position(), 2);
        ASSERT_TRUE(m.in.nextGroupCode(code));
        EXPECT_EQ(code, 2);
        EXPECT_STREQ(m.in.readString(), "ENTITIES");
        ASSERT_TRUE(m.in.nextGroupCode(code));
        double d = 0;
        ASSERT_TRUE(m.in.readDouble(d));
        EXPECT_EQ(d, 1.5);
        ASSERT_TRUE(m.in.nextGroupCode(code));
        int16_t s = 0;
        ASSERT_TRUE(m.in.readInt16(s));
        EXPECT_EQ(s, 3);
        EXPECT_EQ(m.in.position(), 8);
        EXPECT_FALSE(m.in.nextGroupCode(code));
    }
}

TEST(DxfInput, AsciiIntegers)
{
    // A leading zero does not mean octal: "010" is 10 and "08" is valid. The hexadecimal prefix
    // needs a small x, so "0X1A" reads the 0 and ignores the rest, just as "12abc" gives 12. One
    // past INT64_MAX is refused, not clamped, while INT64_MIN still fits.
    struct Case {
        const char *line;
        bool ok;
        int64_t value;
    } cases[] = {
        {" 10 ", true, 10},
        {"010", true, 10},
        {"08", true, 8},
        {"0x1A", true, 26},
        {"0X1A", true, 0},
        {"-42", true, -42},
        {"+7", true, 7},
        {"12abc", true, 12},
        {"", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
        {"abc", false, 0},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"-9223372036854775808", true, INT64_MIN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        MemoryInput m(std::string(c.line) + "\n");
        int64_t v = -1;
        EXPECT_EQ(m.in.readInt64(v), c.ok);
        // The value is compared after a successful read; what a failed read leaves in it is not
        // laid down here.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(DxfInput, AsciiIntegerWidthsAreRangeChecked)
{
    // The flags tell which widths accept the line. 128 is one too many for int8 but fits int16,
    // while -128 still fits int8, because the negative side reaches one further.
    struct Case {
        const char *line;
        bool int8, int16, int32;
    } cases[] = {
        {"127", true, true, true},           {"128", false, true, true},
        {"-128", true, true, true},          {"-129", false, true, true},
        {"32767", false, true, true},        {"32768", false, false, true},
        {"-32768", false, true, true},       {"2147483647", false, false, true},
        {"2147483648", false, false, false}, {"-2147483649", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = std::string(c.line) + "\n";
        int8_t a;
        int16_t b;
        int32_t d;
        // A read uses up its line, so each width gets a stream of its own over the same text.
        MemoryInput m1(text), m2(text), m3(text);
        EXPECT_EQ(m1.in.readInt8(a), c.int8);
        EXPECT_EQ(m2.in.readInt16(b), c.int16);
        EXPECT_EQ(m3.in.readInt32(d), c.int32);
    }
}

// A number read whole but outside its type is told apart from one that
// could not be read whole: after it the next group code stands next.
TEST(DxfInput, NumbersOutsideTheirTypeAreReadWhole)
{
    enum Kind { int8, int16, int32, int64, real };
    // Trailing text does not stop a number from being read whole, so "-40000 and a comment" counts
    // as out of range for int16. "1.5e" breaks off inside its exponent and "nan" is no number to
    // this reader, so both count as not read.
    struct Case {
        const char *line;
        Kind kind;
        bool outOfRange; // else the line is not read whole
    } cases[] = {
        {"128", int8, true},
        {"99999", int16, true},
        {"-40000 and a comment", int16, true},
        {"2147483648", int32, true},
        {"9223372036854775808", int64, true},
        {"-99999999999999999999999", int16, true},
        {"0xFFFFFFFFFFFFFFFFFFFF", int64, true},
        {"1e999", real, true},
        {"-1e400", real, true},
        {"abc", int16, false},
        {"", int16, false},
        {"-", int32, false},
        {"1.5e", real, false},
        {"nan", real, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The pair after the value shows where the stream stands: a reader that consumed the bad
        // line finds code 5 next.
        MemoryInput m(std::string(c.line) + "\n5\nNEXT\n");
        int8_t a;
        int16_t b;
        int32_t d;
        int64_t e;
        double r;
        const bool read = c.kind == int8    ? m.in.readInt8(a)
                          : c.kind == int16 ? m.in.readInt16(b)
                          : c.kind == int32 ? m.in.readInt32(d)
                          : c.kind == int64 ? m.in.readInt64(e)
                                            : m.in.readDouble(r);
        EXPECT_FALSE(read);
        EXPECT_EQ(m.in.valueOutOfRange(), c.outOfRange);
        int32_t code = -1;
        if (c.outOfRange) {
            // One line was consumed. In the other branch the position stays 0, so a caller can
            // skip a value that is out of range and carry on, but not one that was unreadable.
            EXPECT_EQ(m.in.position(), 1);
            ASSERT_TRUE(m.in.nextGroupCode(code));
            EXPECT_EQ(code, 5);
            // Reading the group code succeeded, and that alone clears the note left by the value
            // before it.
            EXPECT_FALSE(m.in.valueOutOfRange());
        } else {
            EXPECT_EQ(m.in.position(), 0);
        }
    }
    // A number too long to read whole is not out of range: its rest stands.
    MemoryInput longNumber(std::string(600, '1') + "\n");
    int16_t v;
    EXPECT_FALSE(longNumber.in.readInt16(v));
    EXPECT_FALSE(longNumber.in.valueOutOfRange());
    // A read that succeeds clears the note.
    MemoryInput twice("99999\n12\n");
    EXPECT_FALSE(twice.in.readInt16(v));
    EXPECT_TRUE(twice.in.valueOutOfRange());
    EXPECT_TRUE(twice.in.readInt16(v));
    EXPECT_EQ(v, 12);
    EXPECT_FALSE(twice.in.valueOutOfRange());
}

TEST(DxfInput, AsciiReals)
{
    // A comma ends the number, so "1,5" is 1. An exponent without digits refuses the whole value
    // instead of giving 1.5. Overflow and underflow differ: 1e999 is refused, while 1e-999 is
    // accepted as 0.
    struct Case {
        const char *line;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},  {"  -.5", true, -0.5},  {"5.", true, 5.0},         {".5", true, 0.5},
        {"1,5", true, 1.0},  {"+2e3", true, 2000.0}, {"2.5E-1", true, 0.25},    {"1.5e", false, 0},
        {".", false, 0},     {"-", false, 0},        {"inf", false, 0},         {"nan", false, 0},
        {"1e999", false, 0}, {"1e-999", true, 0.0},  {"7 trailing", true, 7.0}, {"", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        MemoryInput m(std::string(c.line) + "\n");
        double v = -1;
        EXPECT_EQ(m.in.readDouble(v), c.ok);
        if (c.ok) {
            // Exact comparison is right here, since each expected value, such as 0.25 or 2000, has
            // an exact binary form.
            EXPECT_EQ(v, c.value);
        }
    }
    // More than 511 characters in one number is refused.
    MemoryInput longNumber(std::string(600, '1') + "\n");
    double v;
    EXPECT_FALSE(longNumber.in.readDouble(v));
}

TEST(DxfInput, NumbersIgnoreTheLocale)
{
    // Any installed locale with a decimal comma will do; without one the
    // conversion must still be right in the C locale.
    CommaLocale locale;
    // Kept as a copy for the check at the end of the test, which compares it with the locale then
    // in force.
    std::string during = locale.name();
    EXPECT_EQ(parseDoubleC("2.5"), 2.5);
    EXPECT_EQ(parseDoubleC("  -1.25e2xyz"), -125.0);
    // This function has no way to report failure: text without a number gives 0 and 1e999 gives
    // HUGE_VAL, where readDouble refuses both.
    EXPECT_EQ(parseDoubleC("abc"), 0.0);
    EXPECT_EQ(parseDoubleC("+3"), 3.0);
    // What atof reads in the C locale beyond plain decimals.
    EXPECT_EQ(parseDoubleC("0x1A"), 26.0);
    EXPECT_EQ(parseDoubleC("1e-310"), 1e-310); // subnormal, not 0
    EXPECT_EQ(parseDoubleC("1e999"), HUGE_VAL);
    MemoryInput m("2.5\n");
    double v = 0;
    ASSERT_TRUE(m.in.readDouble(v));
    EXPECT_EQ(v, 2.5);
    // With a null second argument setlocale just asks for the current name and changes nothing.
    EXPECT_EQ(during, std::setlocale(LC_NUMERIC, nullptr)); // never switched
}

TEST(DxfInput, StringsKeepOrDropLeadingBlanksAndAreCut)
{
    MemoryInput m("   text  \n   kept\n");
    // Only leading blanks are dropped; the two behind the word stay.
    EXPECT_STREQ(m.in.readString(), "text  ");
    EXPECT_STREQ(m.in.readStringKeepBlanks(), "   kept");
    // At the end of the data the two reads differ: readString returns a null pointer, the
    // blank-keeping read an empty string. A caller of the second cannot tell the end from an empty
    // line by its result.
    EXPECT_EQ(m.in.readString(), nullptr);
    EXPECT_STREQ(m.in.readStringKeepBlanks(), "");

    std::string longLine(6000, 'x');
    MemoryInput l(longLine + "\nnext\n");
    const char *s = l.in.readString();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::strlen(s), dxfrInput::lineLimit);
    // The part of the line beyond the limit is thrown away. If it were left standing, this read
    // would return more of the x characters.
    EXPECT_STREQ(l.in.readString(), "next");
}

TEST(DxfInput, AsciiStringAtTheEndOfTheFile)
{
    // Blanks alone before the end hold no value: readString has none, the
    // blank-keeping read has the blanks.
    MemoryInput blanks("x\n  \t");
    ASSERT_STREQ(blanks.in.readString(), "x");
    EXPECT_EQ(blanks.in.readString(), nullptr);
    // A second stream over the same bytes, so that the failed readString above has no influence on
    // what this read finds.
    MemoryInput kept("x\n  \t");
    ASSERT_STREQ(kept.in.readString(), "x");
    EXPECT_STREQ(kept.in.readStringKeepBlanks(), "  \t");
    EXPECT_STREQ(kept.in.readStringKeepBlanks(), "");
}

TEST(DxfInput, AsciiCommentsAreSkippedBinaryCommentsReturned)
{
    MemoryInput a("999\nfirst\n999\nsecond\n  0\nEOF\n");
    int32_t code = -1;
    // One call passes over both comment pairs, codes and texts alike, and stops at the first code
    // that is not 999.
    ASSERT_TRUE(a.in.nextGroupCode(code));
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(a.in.readString(), "EOF");

    MemoryInput b(binaryDxf({{999, "note"}, {0, "EOF"}}, true));
    ASSERT_TRUE(b.in.nextGroupCode(code));
    // In a binary file the caller gets the comment as an ordinary pair and has to read its text
    // before asking for the next code.
    EXPECT_EQ(code, 999);
    EXPECT_STREQ(b.in.readString(), "note");
}

TEST(DxfInput, PushedBackCodeComesFirst)
{
    MemoryInput m("  8\nLAYER\n");
    // Neither pushed code occurs in the text, so the results show the order: the single pushed
    // code comes first, then the stream goes on at its own code 8, untouched by the push.
    m.in.pushBackGroupCode(3);
    m.in.pushBackGroupCode(0); // the second push replaces the first
    int32_t code = -1;
    ASSERT_TRUE(m.in.nextGroupCode(code));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(m.in.nextGroupCode(code));
    EXPECT_EQ(code, 8);
}

TEST(DxfInput, BinaryValuesOfEveryType)
{
    // One pair of each width, little-endian in the file; 255 escapes to a
    // signed 16-bit code in both widths.
    DxfPairs pairs{{1, "text with\nnewline"},
                   {40, "-2.75"},
                   {62, "-300"},
                   {90, "123456789"},
                   {160, "-5000000000"},
                   {290, "1"},
                   {280, "-5"},
                   {310, "DEADBEEF00"},
                   {1004, "0102"},
                   {1010, "3.5"},
                   {1071, "-7"},
                   {255, "escaped"},
                   {-3, "negative"},
                   {300, "after"}};
    // With 1-byte codes the byte 255 is the escape mark, so code 255 itself has to be escaped, and
    // so does -3, which no unsigned byte can hold.
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "2-byte codes" : "1-byte codes");
        MemoryInput m(binaryDxf(pairs, wide));
        ASSERT_TRUE(m.in.isBinary());
        for (const auto &p : pairs) {
            SCOPED_TRACE(p.code);
            int32_t code = -1;
            ASSERT_TRUE(m.in.nextGroupCode(code));
            ASSERT_EQ(code, p.code);
            dxfrValue v;
            // The code decides which type is read and how many bytes are taken. A wrong width for
            // one pair would displace the codes of the pairs after it, which the code check would
            // catch. Binary chunks come back as hexadecimal text, so the zero byte at the end of
            // DEADBEEF00 is kept.
            ASSERT_TRUE(dxfrValueRecord::readValue(m.in, code, v));
            if (v.isText())
                EXPECT_EQ(std::string(v.text), p.value);
            else if (v.isReal())
                EXPECT_EQ(v.real, std::strtod(p.value.c_str(), nullptr));
            else
                EXPECT_EQ(v.integer, std::strtoll(p.value.c_str(), nullptr, 10));
        }
        int32_t code;
        // Nothing may be left over: the widths of the values add up to exactly the bytes written.
        EXPECT_FALSE(m.in.nextGroupCode(code));
    }
}

TEST(DxfInput, BinaryNonFiniteRealsAreRefused)
{
    // 0x28 is 40, the code of a real. The low bytes of an infinity are zero, so in little-endian
    // order the start reads 0x28 0x00 and gives code 40 with either code width.
    std::string bytes = sentinel() + std::string("\x28", 1);
    double inf = HUGE_VAL;
    bytes.append(reinterpret_cast<const char *>(&inf), 8);
    MemoryInput m(bytes);
    int32_t code;
    ASSERT_TRUE(m.in.nextGroupCode(code));
    EXPECT_EQ(code, 40);
    double v;
    EXPECT_FALSE(m.in.readDouble(v));

    // With 2-byte codes: its eight bytes are read whole and the next code
    // follows them. A double cut short is not read whole.
    std::string wide = sentinel() + std::string("\x28\0", 2);
    wide.append(reinterpret_cast<const char *>(&inf), 8);
    wide += std::string("\x05\0", 2);
    MemoryInput whole(wide);
    ASSERT_TRUE(whole.in.nextGroupCode(code));
    ASSERT_TRUE(whole.in.wideGroupCodes());
    EXPECT_FALSE(whole.in.readDouble(v));
    // An infinity counts as out of range, like an ASCII number that overflows, and the code 5
    // behind it can still be read.
    EXPECT_TRUE(whole.in.valueOutOfRange());
    ASSERT_TRUE(whole.in.nextGroupCode(code));
    EXPECT_EQ(code, 5);
    // Two of the eight bytes are there. The value is incomplete, so it must not be reported as out
    // of range.
    MemoryInput cut(sentinel() + std::string("\x28\0\0\0", 4));
    ASSERT_TRUE(cut.in.nextGroupCode(code));
    EXPECT_FALSE(cut.in.readDouble(v));
    EXPECT_FALSE(cut.in.valueOutOfRange());
}

TEST(DxfInput, HandlesAreNotedOnlyAfterGroupCode5)
{
    dxfrModel model;
    MemoryInput m(asciiDxf({{5, "1F"}, {5, "A0"}, {330, "FFFF"}, {5, "2"}}));
    // The model has to be attached before the reading starts, since handles are noted while the
    // strings go by.
    m.in.setModel(&model);
    int32_t code;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m.in.nextGroupCode(code));
        ASSERT_NE(m.in.readString(), nullptr);
    }
    // The largest handle counts, not the last: the later 2 does not lower 0xA0. The FFFF under
    // code 330 would win if handles were taken from other codes.
    EXPECT_EQ(model.largestHandle(), 0xA0u);

    // Read as "%x" reads: blanks, a sign and a 0x prefix are allowed, the
    // digits end at the first other character.
    struct Case {
        const char *text;
        uint64_t largest;
    } cases[] = {
        {" B0", 0xB0}, {"+C0", 0xC0}, {"0xD0", 0xD0}, {"E0zz", 0xE0}, {"-F0", 0}, {"zz", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        // A new model for each case, because the largest handle is kept and would hide a smaller
        // one after it. 0 means that nothing was noted, as for "-F0" and "zz".
        dxfrModel fresh;
        fresh.noteHandle(c.text);
        EXPECT_EQ(fresh.largestHandle(), c.largest) << c.text;
    }
}

TEST(DxfInput, ProgressIsReportedAndCanStop)
{
    DxfPairs body;
    for (int i = 0; i < 3000; ++i)
        body.push_back({0, "POINT"});
    std::string text = asciiDxf(body);
    struct Calls {
        int n = 0;
        float last = 0;
        bool stopAfterFirst = false;
    };
    // The fraction must rise strictly from one call to the next, and the first must already be
    // above 0. Returning false asks the reader to stop.
    auto cb = [](float fraction, void *data) {
        auto *c = static_cast<Calls *>(data);
        EXPECT_GT(fraction, c->last);
        EXPECT_LE(fraction, 1.0f);
        c->last = fraction;
        ++c->n;
        return !c->stopAfterFirst;
    };
    for (bool stop : {false, true}) {
        MemoryInput m(text);
        Calls calls;
        calls.stopAfterFirst = stop;
        m.in.setProgressCallback(cb, &calls);
        int32_t code;
        int codes = 0;
        // A stop shows up as a failed read, so this loop ends in the same way as at the end of the
        // data; the number of codes tells the two apart.
        while (m.in.nextGroupCode(code) && m.in.readString())
            ++codes;
        if (stop) {
            // After the callback has asked to stop, it must not be called a second time.
            EXPECT_EQ(calls.n, 1);
            EXPECT_LT(codes, 3000);
        } else {
            EXPECT_GT(calls.n, 5);
            EXPECT_EQ(codes, 3000);
        }
    }
}

TEST(DxfInput, FileReadsAcrossBufferRefills)
{
    // CR LF pairs and numbers split over the 64 KB buffer boundary.
    DxfPairs pairs;
    for (int i = 0; i < 20000; ++i)
        pairs.push_back({10, std::to_string(i) + ".25"});
    std::string path = testing::TempDir() + "refill.dxf";
    for (std::string eol : {"\r\n", "\r", "\n"}) {
        std::string text = asciiDxf(pairs, eol);
        // More than two buffers of data, so that at least two refills happen while reading. The
        // different line ends also move the places where the boundary cuts a pair.
        ASSERT_GT(text.size(), 2 * dxfrInput::bufferSize);
        // Binary mode writes the line ends as they are; text mode would change them on Windows and
        // also spoil the size check.
        std::FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        dxfrInput in;
        ASSERT_TRUE(in.open(path.c_str()));
        EXPECT_EQ(in.fileSize(), static_cast<int64_t>(text.size()));
        for (int i = 0; i < 20000; ++i) {
            int32_t code = -1;
            double v = -1;
            ASSERT_TRUE(in.nextGroupCode(code)) << i;
            ASSERT_EQ(code, 10);
            ASSERT_TRUE(in.readDouble(v));
            // A quarter is exact in binary, so a single digit lost or doubled at a refill shows as
            // a difference.
            ASSERT_EQ(v, i + 0.25);
        }
        // 20,000 pairs of two lines each: a CR LF split by a refill and counted twice would push
        // this above 40,000.
        EXPECT_EQ(in.position(), 40000);
        EXPECT_DOUBLE_EQ(in.progressFraction(), 1.0);
    }
}
