/*
 * Checks the conversions between wxString and fixed-size byte fields in three encodings,
 * big-endian UTF-16, UTF-8 and the character set of the current locale, plus the in-place squeeze
 * of UTF-16BE to single bytes and the making of file names. The table-driven write tests fill the
 * field with a marker byte first, so a changed byte behind the terminator shows up. Read tests
 * feed damaged input and expect U+FFFD in place of what cannot be decoded. Round-trip and random
 * tests then chain reader and writer. A few results depend on the process-wide LC_CTYPE, which
 * CtypeLocale swaps for the length of one test.
 */
#include "model/textFields.h"

#include <gtest/gtest.h>

#include <wx/strconv.h>

#include <clocale>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Must not be 0, or an untouched byte could not be told from a zeroed one.
constexpr uint8_t kStale = 0xAB; // what a field holds before a write

// Splits each unit high byte first, so 0x20AC becomes 0x20, 0xAC whatever the byte order of the
// host.
Bytes be(std::initializer_list<uint16_t> units)
{
    Bytes out;
    for (uint16_t u : units) {
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u & 0xFF));
    }
    return out;
}

// The result has two bytes per unit: beRepeat('a', 63) is 126 bytes long, which leaves room for
// one terminator in a 128-byte field.
Bytes beRepeat(uint16_t unit, size_t count)
{
    Bytes out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<uint8_t>(unit >> 8));
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
    }
    return out;
}

// The first argument is taken by value, so the caller's vector stays as it was while the copy
// grows.
Bytes concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The length is passed separately because the test data holds zero bytes, where strlen would stop.
// A negative char wraps to its byte value, so "\xC3" arrives as 0xC3 even where char is signed.
Bytes raw(const char *s, size_t n)
{
    return Bytes(s, s + n);
}

// A wxString that holds exactly these wchar_t values (lone surrogates too).
wxString wide(std::initializer_list<wchar_t> chars)
{
    // The length comes from the list and not from a search for a terminator, so {L'a', 0, L'b'}
    // gives a text of three characters with the zero inside.
    return wxString(std::wstring(chars));
}

// Sets LC_CTYPE for one test and puts the previous one back.
class CtypeLocale {
public:
    explicit CtypeLocale(const char *name)
    {
        // A null name only queries. The returned string may be overwritten by the next setlocale
        // call, so it has to be copied before the change below.
        const char *old = std::setlocale(LC_CTYPE, nullptr);
        previous_ = old ? old : "C";
        // An unknown name returns null and leaves the locale as it was. Tests must look at ok()
        // before they rely on the new character set.
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    // Runs on an early return from GTEST_SKIP or a failed ASSERT too, so a later test does not
    // inherit the changed locale.
    ~CtypeLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

// ---------------------------------------------------------------- UTF-16BE writing

struct Utf16WriteCase {
    // Becomes the test's name suffix through the lambda at the end of the suite, so it must be
    // unique in its table and hold only letters, digits and underscores.
    const char *name;
    wxString text;
    // Counted in bytes, not in code units: 128 means 63 units of text and the terminator.
    size_t size;
    Bytes written; // the bytes the write must leave at the start of the field
    // The return value to expect. It is false as soon as something is lost or altered: a cut text,
    // a replaced surrogate, or characters behind an embedded zero.
    bool whole;
};

class Utf16Write : public ::testing::TestWithParam<Utf16WriteCase> {};

// Each case checks the return value, the leading bytes and the untouched rest. For an empty text
// the expected bytes cover the whole field, so the last loop has nothing left to look at.
TEST_P(Utf16Write, WritesPrefixAndLeavesTheRest)
{
    const Utf16WriteCase &c = GetParam();
    Bytes field(c.size, kStale);
    EXPECT_EQ(stringToUtf16be(c.text, field.data(), field.size()), c.whole);
    // Has to stop the test, because the next comparison would otherwise run its iterator past the
    // end of the field.
    ASSERT_LE(c.written.size(), field.size());
    EXPECT_EQ(Bytes(field.begin(), field.begin() + c.written.size()), c.written);
    for (size_t i = c.written.size(); i < field.size(); ++i)
        ASSERT_EQ(field[i], kStale) << "byte " << i << " after the terminator changed";
}

// The sizes sit on the boundaries. 150 bytes are 75 units, so 74 characters fit and the 75th is
// cut. Seven bytes are three whole units, which hold 'a', 'b' and the terminator, and the seventh
// byte keeps its marker. With two bytes only the terminator is written; with one byte nothing is,
// since half a terminator would be no use to a reader.
INSTANTIATE_TEST_SUITE_P(
    TextFields, Utf16Write,
    ::testing::Values(
        Utf16WriteCase{
            "PenName", "Pen 1", 128, {0x00, 0x50, 0x00, 0x65, 0x00, 0x6E, 0x00, 0x20, 0x00, 0x31, 0x00, 0x00}, true},
        Utf16WriteCase{"EmptyZeroesWholeField", "", 150, Bytes(150, 0), true},
        Utf16WriteCase{"SixtyThreeFillToLastByte", wxString('a', 63), 128, concat(beRepeat('a', 63), be({0})), true},
        // Too long: cut rather than left unchanged, so a name never saves empty.
        Utf16WriteCase{"SixtyFourCutToSixtyThree", wxString('a', 64), 128, concat(beRepeat('a', 63), be({0})), false},
        Utf16WriteCase{"DevicePathFits", wxString('p', 74), 150, concat(beRepeat('p', 74), be({0})), true},
        Utf16WriteCase{"DevicePathCut", wxString('p', 75), 150, concat(beRepeat('p', 74), be({0})), false},
        Utf16WriteCase{"Umlauts", wxString::FromUTF8("Grüße"), 16, be({'G', 'r', 0xFC, 0xDF, 'e', 0}), true},
        Utf16WriteCase{"CjkCut", wxString::FromUTF8("日本語"), 6, be({0x65E5, 0x672C, 0}), false},
        Utf16WriteCase{"EmojiPairFits", wxString::FromUTF8("ab😀"), 10, be({'a', 'b', 0xD83D, 0xDE00, 0}), true},
        // One unit of room left for a two-unit character: the pair is left out whole.
        Utf16WriteCase{"EmojiPairNotSplit", wxString::FromUTF8("ab😀c"), 8, be({'a', 'b', 0}), false},
        Utf16WriteCase{"OddSizeLastByteUntouched", "abc", 7, be({'a', 'b', 0}), false},
        Utf16WriteCase{"LoneSurrogateReplaced", wide({0xD800, L'x'}), 16, be({0xFFFD, 'x', 0}), false},
        Utf16WriteCase{"EmbeddedZeroEndsText", wide({L'a', 0, L'b'}), 16, be({'a', 0}), false},
        Utf16WriteCase{"TooSmallForTerminator", "a", 1, Bytes{}, false},
        Utf16WriteCase{"NoRoomButTerminator", "a", 2, be({0}), false}),
    [](const ::testing::TestParamInfo<Utf16WriteCase> &info) { return std::string(info.param.name); });

// With size 0 the null pointer must not be followed. An empty text still counts as whole because
// nothing of it is lost, while "a" does not.
TEST(TextFields, Utf16WriteOfEmptyIntoNothingIsHarmless)
{
    EXPECT_TRUE(stringToUtf16be("", nullptr, 0));
    EXPECT_FALSE(stringToUtf16be("a", nullptr, 0));
}

// ---------------------------------------------------------------- UTF-16BE reading

struct Utf16ReadCase {
    const char *name;
    // The complete stored field, including whatever lies behind the terminator.
    Bytes field;
    wxString text;
};

class Utf16Read : public ::testing::TestWithParam<Utf16ReadCase> {};

TEST_P(Utf16Read, DecodesUpToTerminator)
{
    const Utf16ReadCase &c = GetParam();
    EXPECT_EQ(utf16beToString(c.field.data(), c.field.size()), c.text);
}

// Each surrogate without its partner costs exactly one U+FFFD, and the unit that broke the pair is
// still decoded: 0xD83D, 'a' gives U+FFFD and then 'a'. A reversed pair therefore gives two. An
// odd byte count makes the reader return an empty text, even though the five bytes of OddSize
// begin with the whole units 'a' and 'b'.
INSTANTIATE_TEST_SUITE_P(
    TextFields, Utf16Read,
    ::testing::Values(Utf16ReadCase{"AllZero", Bytes(150, 0), ""},
                      // Stale text after a leading terminator must stay hidden.
                      Utf16ReadCase{"FirstUnitZero", concat(be({0}), beRepeat('x', 74)), ""},
                      Utf16ReadCase{"NoTerminatorGivesAll", beRepeat('x', 75), wxString('x', 75)},
                      Utf16ReadCase{"StaleBytesAfterTerminator",
                                    concat(be({'P', 'e', 'n', ' ', '1', 0}), beRepeat('Z', 58)), "Pen 1"},
                      // Garbage after the terminator that is not valid UTF-16 cannot empty the name.
                      Utf16ReadCase{"MalformedAfterTerminator",
                                    concat(be({'N', 'a', 'm', 'e', 0}), be({0xDC00, 0xD800, 0xDFFF})), "Name"},
                      Utf16ReadCase{"OddSize", raw("\0a\0b\0", 5), ""}, Utf16ReadCase{"Empty", Bytes{}, ""},
                      Utf16ReadCase{"Umlauts", be({'G', 'r', 0xFC, 0xDF, 'e', 0}), wxString::FromUTF8("Grüße")},
                      Utf16ReadCase{"Cjk", be({0x65E5, 0x672C, 0x8A9E, 0}), wxString::FromUTF8("日本語")},
                      Utf16ReadCase{"SurrogatePair", be({0xD83D, 0xDE00, 'x', 0}), wxString::FromUTF8("😀x")},
                      Utf16ReadCase{"LoneHighBeforeTerminator", be({'a', 0xD83D, 0, 'b'}),
                                    wxString::FromUTF8("a\uFFFD")},
                      Utf16ReadCase{"LoneHighBeforeLetter", be({0xD83D, 'a', 0}), wxString::FromUTF8("\uFFFDa")},
                      Utf16ReadCase{"LoneLow", be({0xDE00, 'a', 0}), wxString::FromUTF8("\uFFFDa")},
                      Utf16ReadCase{"ReversedPair", be({0xDE00, 0xD83D, 0}), wxString::FromUTF8("\uFFFD\uFFFD")},
                      // The low half would lie past the field: never read beyond it.
                      Utf16ReadCase{"HighAtFieldEnd", be({'a', 0xD83D}), wxString::FromUTF8("a\uFFFD")}),
    [](const ::testing::TestParamInfo<Utf16ReadCase> &info) { return std::string(info.param.name); });

TEST(TextFields, Utf16RoundTripsOfTextsThatFit)
{
    const wxString texts[] = {"Pen 1", wxString::FromUTF8("Grüße aus Köln"), wxString::FromUTF8("日本語のペン"),
                              wxString::FromUTF8("😀 a 𝄞 b"), wxString('z', 127)};
    for (const wxString &text : texts) {
        // 256 bytes are 128 units, so the 127 letters 'z' and the terminator fill the field
        // exactly. The shorter texts leave marker bytes behind, which must not show up when read
        // back.
        Bytes field(256, kStale);
        EXPECT_TRUE(stringToUtf16be(text, field.data(), field.size()));
        EXPECT_EQ(utf16beToString(field.data(), field.size()), text);
    }
}

TEST(TextFields, Utf16CutTextReadsBackAsPrefix)
{
    // 127 units of room: the emoji that would straddle the end is left out.
    const wxString text = wxString('a', 126) + wxString::FromUTF8("😀tail");
    Bytes field(256, 0);
    EXPECT_FALSE(stringToUtf16be(text, field.data(), field.size()));
    // The letters take units 0 to 125, which leaves one unit for text and one for the terminator.
    // The writer has to stop at the emoji; going on with the 't' of "tail" would fit but would no
    // longer be a prefix.
    EXPECT_EQ(utf16beToString(field.data(), field.size()), wxString('a', 126));
}

// Hostile fields: whatever the bytes, the reader stays inside the field and
// gives a text that survives a write and a read unchanged.
TEST(TextFields, Utf16ReadOfRandomFieldsIsStable)
{
    // The fixed seed makes a failing round come up again on the next run with the same standard
    // library.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 7);
    for (int round = 0; round < 2000; ++round) {
        // Sizes run from 2 to 80 bytes and stay even, because an odd size would only yield an
        // empty text.
        Bytes field(2 * (1 + round % 40));
        for (size_t i = 0; i < field.size(); i += 2) {
            // Mostly surrogates and zeros, the interesting units.
            const int kind = pick(rng);
            // Kinds 0 to 2 give a high byte from 0xD8 to 0xDF, which covers high and low
            // surrogates alike. Kind 3 gives a zero high byte, so the unit ends the text only if
            // its random low byte is zero as well.
            field[i] = kind < 3    ? static_cast<uint8_t>(0xD8 + pick(rng))
                       : kind == 3 ? 0
                                   : static_cast<uint8_t>(byte(rng));
            field[i + 1] = static_cast<uint8_t>(byte(rng));
        }
        const wxString text = utf16beToString(field.data(), field.size());
        // One unit yields at most one character, and a replaced surrogate also counts as one.
        ASSERT_LE(text.length(), field.size() / 2);
        // The extra two bytes hold the terminator when the random field had none and all its units
        // became text. The write must then report true, since the reader has already replaced the
        // lone surrogates.
        Bytes copy(field.size() + 2, kStale);
        ASSERT_TRUE(stringToUtf16be(text, copy.data(), copy.size()));
        ASSERT_EQ(utf16beToString(copy.data(), copy.size()), text);
    }
}

// ---------------------------------------------------------------- UTF-8

struct Utf8WriteCase {
    const char *name;
    wxString text;
    // The size handed to the writer. The real buffer is four bytes longer.
    size_t size;
    Bytes written;
    bool whole;
};

class Utf8Write : public ::testing::TestWithParam<Utf8WriteCase> {};

// Behind the one terminating zero everything keeps its marker, even for an empty text. This
// differs from stringToUtf16be, which clears the whole field in that case. With size 0 the extra
// four bytes keep the pointer valid, and not one of them may change.
TEST_P(Utf8Write, WholeCharactersAndZero)
{
    const Utf8WriteCase &c = GetParam();
    Bytes buffer(c.size + 4, kStale); // the tail beyond `size` shows overruns
    EXPECT_EQ(stringToUtf8(c.text, buffer.data(), c.size), c.whole);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.written.size()), c.written);
    for (size_t i = c.written.size(); i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kStale) << "byte " << i;
}

// Each multi-byte character appears with a size one byte too small and with one that just fits.
// "x😀" needs 1 + 4 bytes and the zero, so 6 is enough, while 5 leaves only 'x' and the zero. The
// bytes EF BF BD are U+FFFD in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    TextFields, Utf8Write,
    ::testing::Values(
        Utf8WriteCase{"Empty", "", 4, {0}, true}, Utf8WriteCase{"FitsExactly", "abc", 4, {'a', 'b', 'c', 0}, true},
        Utf8WriteCase{"Cut", "abcd", 4, {'a', 'b', 'c', 0}, false},
        Utf8WriteCase{"TwoByteNotSplit", wxString::FromUTF8("aä"), 3, {'a', 0}, false},
        Utf8WriteCase{"TwoByteFits", wxString::FromUTF8("aä"), 4, {'a', 0xC3, 0xA4, 0}, true},
        Utf8WriteCase{"ThreeByteNotSplit", wxString::FromUTF8("€"), 3, {0}, false},
        Utf8WriteCase{"ThreeByteFits", wxString::FromUTF8("€"), 4, {0xE2, 0x82, 0xAC, 0}, true},
        Utf8WriteCase{"FourByteNotSplit", wxString::FromUTF8("x😀"), 5, {'x', 0}, false},
        Utf8WriteCase{"FourByteFits", wxString::FromUTF8("x😀"), 6, {'x', 0xF0, 0x9F, 0x98, 0x80, 0}, true},
        Utf8WriteCase{"LoneSurrogateReplaced", wide({L'a', 0xDC00}), 8, {'a', 0xEF, 0xBF, 0xBD, 0}, false},
        Utf8WriteCase{"EmbeddedZeroEndsText", wide({L'a', 0, L'b'}), 8, {'a', 0}, false},
        Utf8WriteCase{"OnlyRoomForZero", "a", 1, {0}, false}, Utf8WriteCase{"NoRoomAtAll", "a", 0, {}, false}),
    [](const ::testing::TestParamInfo<Utf8WriteCase> &info) { return std::string(info.param.name); });

struct Utf8ReadCase {
    const char *name;
    Bytes buffer;
    wxString text;
};

class Utf8Read : public ::testing::TestWithParam<Utf8ReadCase> {};

TEST_P(Utf8Read, DecodesUpToZero)
{
    const Utf8ReadCase &c = GetParam();
    EXPECT_EQ(utf8ToString(c.buffer.data(), c.buffer.size()), c.text);
}

// sizeof counts zeros inside the literal and the closing one, which is subtracted. It works for
// string literals only; a pointer would give the pointer's size.
#define RAW(s) raw(s, sizeof(s) - 1)

// Some literals are split because a hex escape swallows every hex digit that follows, so "\x9Fe"
// would be one escape. A sequence that starts well but ends early costs one U+FFFD, as with E2 82
// before the zero. Where the second byte is already not allowed after its lead, each byte counts
// alone: ED A0 80 gives three and F4 90 80 80 gives four.
INSTANTIATE_TEST_SUITE_P(
    TextFields, Utf8Read,
    ::testing::Values(
        Utf8ReadCase{"StopsAtZero", RAW("abc\0stale"), "abc"}, Utf8ReadCase{"NoZeroGivesAll", RAW("abcd"), "abcd"},
        Utf8ReadCase{"Empty", Bytes{}, ""},
        Utf8ReadCase{"Umlauts",
                     RAW("Gr\xC3\xBC\xC3\x9F"
                         "e"),
                     wxString::FromUTF8("Grüße")},
        Utf8ReadCase{"Cjk", RAW("\xE6\x97\xA5\xE6\x9C\xAC"), wxString::FromUTF8("日本")},
        Utf8ReadCase{"Emoji", RAW("\xF0\x9F\x98\x80!"), wxString::FromUTF8("😀!")},
        Utf8ReadCase{"CutAtBufferEnd", RAW("a\xC3"), wxString::FromUTF8("a\uFFFD")},
        Utf8ReadCase{"CutBeforeZero", RAW("a\xE2\x82\0\xAC"), wxString::FromUTF8("a\uFFFD")},
        Utf8ReadCase{"StrayContinuation", RAW("\x80x"), wxString::FromUTF8("\uFFFDx")},
        Utf8ReadCase{"OverlongTwoByte", RAW("\xC0\xAF"), wxString::FromUTF8("\uFFFD\uFFFD")},
        Utf8ReadCase{"OverlongThreeByte", RAW("\xE0\x80\xAF"), wxString::FromUTF8("\uFFFD\uFFFD\uFFFD")},
        Utf8ReadCase{"EncodedSurrogate", RAW("\xED\xA0\x80"), wxString::FromUTF8("\uFFFD\uFFFD\uFFFD")},
        Utf8ReadCase{"BeyondUnicode", RAW("\xF4\x90\x80\x80"), wxString::FromUTF8("\uFFFD\uFFFD\uFFFD\uFFFD")},
        Utf8ReadCase{"InvalidLeads",
                     RAW("\xF5\xFF"
                         "a"),
                     wxString::FromUTF8("\uFFFD\uFFFDa")},
        // A broken sequence costs one U+FFFD; the byte that broke it is read again.
        Utf8ReadCase{"ResumeAfterBreak", RAW("\xE2\x28\xA1"), wxString::FromUTF8("\uFFFD(\uFFFD")},
        Utf8ReadCase{"LargestCodePoint", RAW("\xF4\x8F\xBF\xBF"), wxString(std::wstring(1, wchar_t(0x10FFFF)))}),
    [](const ::testing::TestParamInfo<Utf8ReadCase> &info) { return std::string(info.param.name); });

TEST(TextFields, Utf8ReadStaysInsideSize)
{
    // No zero lies within the first three bytes, so only the size can end the text there.
    const char buffer[] = "abcdef";
    EXPECT_EQ(utf8ToString(buffer, 3), "abc");
    // A null pointer gives an empty text even with a size other than 0.
    EXPECT_EQ(utf8ToString(nullptr, 10), "");
}

TEST(TextFields, Utf8ReadOfRandomBuffersIsStable)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        Bytes buffer(1 + round % 50);
        // The multiplication binds before the |, so odd rounds set the top bit of each byte and
        // contain no ASCII and no terminator. Even rounds can also hit a zero, which ends the text
        // early.
        for (uint8_t &b : buffer)
            b = static_cast<uint8_t>(byte(rng) | 0x80 * (round % 2)); // half of them all high bytes
        const wxString text = utf8ToString(buffer.data(), buffer.size());
        ASSERT_LE(text.length(), buffer.size());
        // Text can grow on the way back, as one bad byte turns into the three bytes of U+FFFD. 50
        // stray bytes need 150 and the zero; the copy has 201.
        Bytes copy(4 * buffer.size() + 1);
        ASSERT_TRUE(stringToUtf8(text, copy.data(), copy.size()));
        ASSERT_EQ(utf8ToString(copy.data(), copy.size()), text);
    }
}

// ---------------------------------------------------------------- local character set

TEST(TextFields, LocalTenCharactersIntoFifty)
{
    // Only index 10 receives a zero. Indices 11 to 49 keep the marker, so a write does not clear
    // what an older, longer text left there.
    Bytes buffer(50, kStale);
    EXPECT_TRUE(stringToLocal("0123456789", buffer.data(), buffer.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), "0123456789");
    EXPECT_EQ(buffer[10], 0);
    for (size_t i = 11; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kStale) << "byte " << i;
}

// An empty text clears all 50 bytes and not just the first, as the UTF-16 writer does.
TEST(TextFields, LocalEmptyZeroesBuffer)
{
    Bytes buffer(50, kStale);
    EXPECT_TRUE(stringToLocal("", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, Bytes(50, 0));
}

// One byte is kept for the zero, so 49 of the 60 characters arrive. In a one-byte buffer the zero
// is all there is room for.
TEST(TextFields, LocalTooLongIsCut)
{
    Bytes buffer(50, kStale);
    EXPECT_FALSE(stringToLocal(wxString('v', 60), buffer.data(), buffer.size()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 49), std::string(49, 'v'));
    EXPECT_EQ(buffer[49], 0);
    Bytes one(1, kStale);
    EXPECT_FALSE(stringToLocal("a", one.data(), one.size()));
    EXPECT_EQ(one[0], 0);
}

TEST(TextFields, LocalUtf8LocaleCutsAtCharacterBoundary)
{
    CtypeLocale locale("C.UTF-8");
    if (!locale.ok())
        GTEST_SKIP() << "no C.UTF-8 locale";
    Bytes buffer(8, kStale);
    // "aä€" takes 1 + 2 + 3 bytes and the zero, seven in all. With size 5 one byte is free after
    // 'ä', too little for the euro sign, so the zero lands at index 3 and index 4 stays untouched.
    EXPECT_FALSE(stringToLocal(wxString::FromUTF8("aä€"), buffer.data(), 5));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{'a', 0xC3, 0xA4, 0}));
    EXPECT_EQ(buffer[4], kStale);
    EXPECT_TRUE(stringToLocal(wxString::FromUTF8("aä€"), buffer.data(), 7));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 7), (Bytes{'a', 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0}));
}

TEST(TextFields, LocalUnrepresentableBecomesQuestionMark)
{
    CtypeLocale locale("C");
    // Standard C guarantees the "C" locale, so its absence is a failure here and not a reason to
    // skip.
    ASSERT_TRUE(locale.ok());
    Bytes buffer(8, kStale);
    // The C locale holds ASCII only; the rest of the text still arrives.
    EXPECT_FALSE(stringToLocal(wxString::FromUTF8("a€b"), buffer.data(), buffer.size()));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{'a', '?', 'b', 0}));
}

// ---------------------------------------------------------------- compaction and file names

TEST(TextFields, AsciiCompactionOfLibraryPath)
{
    // The prefix has 11 characters, the padding brings it to 96 and ".so" to 99. With the
    // terminator that makes 100 units, just filling the 200-byte field.
    std::string path = "priplugins/";
    while (path.size() < 96)
        path += 'x';
    path += ".so";
    ASSERT_EQ(path.size(), 99u);

    Bytes field(200, 0);
    ASSERT_TRUE(stringToUtf16be(path, field.data(), field.size()));
    // The compaction works in place, so the old bytes must be copied first to compare the second
    // half.
    const Bytes before = field;
    utf16beToAscii(field.data(), field.size());
    EXPECT_EQ(std::string(field.begin(), field.begin() + 99), path);
    EXPECT_EQ(field[99], 0);
    EXPECT_EQ(Bytes(field.begin() + 100, field.end()), Bytes(before.begin() + 100, before.end()));
}

// The input is 01 00 20 AC 00 61 77. The low byte of unit i moves to byte i and the high byte is
// dropped without a replacement sign. The low byte 0x00 of the first unit does not end the run, so
// this conversion covers every whole unit and not just the text before a terminator.
TEST(TextFields, AsciiCompactionKeepsLowBytesAndOddTail)
{
    // 7 bytes: three code units compacted, bytes 3 to 6 keep what they held.
    Bytes field = concat(be({0x0100, 0x20AC, 'a'}), {0x77});
    utf16beToAscii(field.data(), field.size());
    EXPECT_EQ(field, (Bytes{0x00, 0xAC, 'a', 0xAC, 0x00, 'a', 0x77}));
}

TEST(TextFields, FileNameKeepsAsciiPath)
{
    EXPECT_EQ(stringToFileName("priplugins/libaxisdrive.so"), "priplugins/libaxisdrive.so");
    EXPECT_EQ(stringToFileName(""), "");
    // A zero character would otherwise open a different, shorter name.
    EXPECT_EQ(stringToFileName(wide({L'a', 0, L'b'})), "");
}

// What comes out depends on the file name conversion of the running system, so two results are
// accepted: an empty name, or one that wxConvFile turns back into the same path. Dropping the high
// bytes as utf16beToAscii does would make 0xAC of the euro sign and name another file.
TEST(TextFields, FileNameNeverSqueezesToLowBytes)
{
    const wxString path = wxString::FromUTF8("addplugins/Grüße€.so");
    const std::string name = stringToFileName(path);
    EXPECT_NE(name, std::string("addplugins/Gr\xFC\xDF"
                                "e\xAC.so"));
    if (!name.empty()) {
        EXPECT_EQ(wxString(name.c_str(), wxConvFile), path);
    }
}

TEST(TextFields, FileNameInUtf8Locale)
{
    CtypeLocale locale("C.UTF-8");
    if (!locale.ok())
        GTEST_SKIP() << "no C.UTF-8 locale";
    // With a UTF-8 locale set, an empty result no longer passes: the name must hold the UTF-8
    // bytes of the path.
    EXPECT_EQ(stringToFileName(wxString::FromUTF8("addplugins/Grüße€.so")), "addplugins/Grüße€.so");
}

} // namespace
