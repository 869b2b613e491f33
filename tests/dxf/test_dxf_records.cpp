// Typing of values by group code, value records and record lists.
#include <gtest/gtest.h>

#include "dxf/dxfrHeaderSection.h"
#include "dxf/dxfrLine.h"
#include "dxf/dxfrNumberRecord.h"
#include "dxf/dxfrRawSection.h"
#include "dxf/dxfrStringRecord.h"
#include "dxf_test_util.h"

// Checks how a group code decides the type of its value and what becomes of the value afterwards.
// There is one table for ASCII files and another for binary files; the type picks the record
// class, and it also decides whether a line of text is acceptable as a value. The later tests
// parse small drawings and look at the records an entity keeps: pairs it has a field for go into
// the field, others stay in a list that findValue searches by code and occurrence. Records made
// directly through the create functions are checked for their kind, their empty state and their
// ownership of text.
TEST(DxfRecords, TypeForGroupCode)
{
    // The table of ASCII files.
    struct Case {
        // The cases sit on the edges of the ranges, where a slip in a comparison would show: 147
        // is still a real and 148 is text, 178 is a 16-bit integer and 179 is text. Codes without
        // a range of their own, negative and very large ones included, are text. Only 210, 220 and
        // 230 are reals in their stretch; 211 and 229 are not.
        int code;
        int type;
    } cases[] = {
        {-5, dxfrTypeString},    {0, dxfrTypeString},    {9, dxfrTypeString},    {10, dxfrTypeDouble},
        {59, dxfrTypeDouble},    {60, dxfrTypeInt16},    {79, dxfrTypeInt16},    {80, dxfrTypeString},
        {90, dxfrTypeInt32},     {99, dxfrTypeInt32},    {100, dxfrTypeString},  {110, dxfrTypeString},
        {139, dxfrTypeString},   {140, dxfrTypeDouble},  {147, dxfrTypeDouble},  {148, dxfrTypeString},
        {149, dxfrTypeString},   {160, dxfrTypeString},  {169, dxfrTypeString},  {170, dxfrTypeInt16},
        {178, dxfrTypeInt16},    {179, dxfrTypeString},  {210, dxfrTypeDouble},  {211, dxfrTypeString},
        {220, dxfrTypeDouble},   {229, dxfrTypeString},  {230, dxfrTypeDouble},  {239, dxfrTypeString},
        {269, dxfrTypeString},   {270, dxfrTypeInt8},    {275, dxfrTypeInt8},    {276, dxfrTypeString},
        {279, dxfrTypeString},   {280, dxfrTypeInt8},    {289, dxfrTypeInt8},    {290, dxfrTypeString},
        {309, dxfrTypeString},   {310, dxfrTypeHex},     {369, dxfrTypeHex},     {370, dxfrTypeString},
        {420, dxfrTypeString},   {1004, dxfrTypeString}, {1010, dxfrTypeString}, {1059, dxfrTypeString},
        {1060, dxfrTypeInt16},   {1070, dxfrTypeInt16},  {1071, dxfrTypeInt32},  {1072, dxfrTypeString},
        {99999, dxfrTypeString},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dxfrValueRecord::typeForGroupCode(c.code), c.type) << c.code;
}

TEST(DxfRecords, BinaryTypeForGroupCode)
{
    // The table of binary files, where a value's type is its width too.
    struct Case {
        // A wrong type here does more harm than in ASCII: the reader would take the wrong number
        // of bytes and look for the next group code in the wrong place. The two tables must not be
        // merged, as they disagree on many codes: 160 is a 64-bit integer here and text there, 270
        // has 16 bits here and 8 there, and 1010 is a real here and text there.
        int code;
        int type;
    } cases[] = {
        {-5, dxfrTypeString},   {0, dxfrTypeString},     {9, dxfrTypeString},    {10, dxfrTypeDouble},
        {59, dxfrTypeDouble},   {60, dxfrTypeInt16},     {79, dxfrTypeInt16},    {80, dxfrTypeString},
        {90, dxfrTypeInt32},    {99, dxfrTypeInt32},     {100, dxfrTypeString},  {105, dxfrTypeString},
        {110, dxfrTypeDouble},  {140, dxfrTypeDouble},   {149, dxfrTypeDouble},  {150, dxfrTypeString},
        {160, dxfrTypeInt64},   {169, dxfrTypeInt64},    {170, dxfrTypeInt16},   {179, dxfrTypeInt16},
        {210, dxfrTypeDouble},  {215, dxfrTypeDouble},   {239, dxfrTypeDouble},  {240, dxfrTypeString},
        {270, dxfrTypeInt16},   {279, dxfrTypeInt16},    {280, dxfrTypeInt8},    {289, dxfrTypeInt8},
        {290, dxfrTypeInt8},    {299, dxfrTypeInt8},     {300, dxfrTypeString},  {310, dxfrTypeHex},
        {330, dxfrTypeHex},     {369, dxfrTypeHex},      {370, dxfrTypeInt16},   {390, dxfrTypeString},
        {400, dxfrTypeInt16},   {420, dxfrTypeInt32},    {440, dxfrTypeInt32},   {460, dxfrTypeDouble},
        {1000, dxfrTypeString}, {1004, dxfrTypeHex},     {1005, dxfrTypeString}, {1010, dxfrTypeDouble},
        {1059, dxfrTypeDouble}, {1060, dxfrTypeInt16},   {1070, dxfrTypeInt16},  {1071, dxfrTypeInt32},
        {1072, dxfrTypeString}, {99999, dxfrTypeString},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dxfrValueRecord::binaryTypeForGroupCode(c.code), c.type) << c.code;
}

// ASCII values are read by the ASCII table: codes that are text there take
// any text, and numbers stay text; a number's line must hold a number of
// its width.
TEST(DxfRecords, AsciiValuesAreTypedByTheirTable)
{
    // The numeric cases lie at the limits of their widths: code 270 holds 8 bits, so 127 passes
    // and 128 fails, and code 280 refuses -129. For code 1060 the limit is 32767, so 40000 fails,
    // while 70000 fits the 32 bits of code 1071. The type is given as 0 where the parse fails,
    // since there is no record to compare it with.
    struct Case {
        int code;
        const char *value;
        bool ok;
        int type; // of the kept record
    } cases[] = {
        {1010, "abc", true, dxfrTypeString},
        {1010, "12.5", true, dxfrTypeString},
        {290, "yes", true, dxfrTypeString},
        {211, "abc", true, dxfrTypeString},
        {110, "abc", true, dxfrTypeString},
        {148, "x", true, dxfrTypeString},
        {160, "big", true, dxfrTypeString},
        {370, "thin", true, dxfrTypeString},
        {1071, "70000", true, dxfrTypeInt32},
        {1071, "abc", false, 0},
        {1060, "40000", false, 0},
        {270, "127", true, dxfrTypeInt8},
        {270, "128", false, 0},
        {280, "-129", false, 0},
        {140, "x", false, 0},
        {210, "x", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.value);
        testing::internal::CaptureStderr();
        // MTEXT is kept as a raw entity, which has no fields to take these codes, so the value
        // stays in the record list where findValue can reach it.
        Parsed p(asciiDxf(entitiesSection({{0, "MTEXT"}, {c.code, c.value}})));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.ok, c.ok);
        if (!c.ok)
            continue;
        dxfrValue v;
        ASSERT_TRUE(p.first()->findValue(c.code, v));
        EXPECT_EQ(v.type, c.type);
        if (c.type == dxfrTypeString) {
            EXPECT_STREQ(v.text, c.value);
        }
    }
    // The HEADER and raw sections type their records the same way.
    Parsed header(asciiDxf({{0, "SECTION"},
                            {2, "HEADER"},
                            {9, "$X"},
                            {1010, "abc"},
                            {290, "yes"},
                            {0, "ENDSEC"},
                            {0, "SECTION"},
                            {2, "OBJECTS"},
                            {1010, "12.5"},
                            {0, "ENDSEC"},
                            {0, "EOF"}}));
    ASSERT_TRUE(header.ok);
    auto *variables = static_cast<dxfrHeaderSection *>(header.model.section("HEADER"));
    // The three are the variable name and its two values; the header does not keep its ENDSEC.
    ASSERT_EQ(variables->records().size(), 3u);
    EXPECT_EQ(variables->records()[1]->kind(), dxfrKindStringRecord);
    EXPECT_EQ(variables->records()[2]->kind(), dxfrKindStringRecord);
    auto *objects = static_cast<dxfrRawSection *>(header.model.section("OBJECTS"));
    // One value and the ENDSEC, which a raw section does keep as its last record.
    ASSERT_EQ(objects->records().size(), 2u);
    EXPECT_EQ(objects->records()[0]->kind(), dxfrKindStringRecord);
}

TEST(DxfRecords, CreatedRecordsHaveTheKindOfTheirType)
{
    // The kind follows the ASCII table: 160 gives a string record, although a binary file holds a
    // 64-bit integer under that code.
    struct Case {
        int code;
        int kind;
    } cases[] = {{1, dxfrKindStringRecord}, {10, dxfrKindDoubleRecord},  {62, dxfrKindInt16Record},
                 {90, dxfrKindInt32Record}, {160, dxfrKindStringRecord}, {280, dxfrKindInt8Record},
                 {330, dxfrKindHexRecord}};
    for (const auto &c : cases) {
        auto r = dxfrValueRecord::createRecord(c.code, nullptr);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind(), c.kind);
        // Each kind also answers to the base kind, so isKindOf tests a whole branch of the class
        // tree while kind() names the exact class.
        EXPECT_TRUE(r->isKindOf(dxfrKindObject));
        EXPECT_EQ(r->groupCode(), c.code);
    }
    // A record made without a value holds zero or no text.
    for (int code : {1, 10, 62, 330}) {
        auto r = dxfrValueRecord::createRecord(code, nullptr);
        dxfrValue out;
        // The 7s are there to be overwritten. They show that getValue sets the integer and the
        // real itself, even for a string record, and does not leave an old value standing.
        out.integer = 7;
        out.real = 7;
        r->getValue(out);
        EXPECT_EQ(out.text, nullptr) << code;
        EXPECT_EQ(out.integer, 0) << code;
        EXPECT_EQ(out.real, 0) << code;
    }
    // Code 5 has a handle as its value, yet it is typed as a string, so code that looks for
    // handles cannot go by the hex kind alone.
    auto hex = dxfrValueRecord::createRecord(5, nullptr);
    EXPECT_FALSE(hex->isKindOf(dxfrKindHexRecord)); // 5 is a string
    auto h = dxfrValueRecord::createRecord(320, nullptr);
    EXPECT_TRUE(h->isKindOf(dxfrKindStringRecord)); // hex derives from string
}

// The same text is tried under two codes. "0 ENDSEC" ends a section, while "2 ENDSEC" is a name
// that happens to read the same. The two endings are kept apart as well: ENDSEC does not end the
// file.
TEST(DxfRecords, EndsSectionAndFileOnlyWithGroupCode0)
{
    dxfrValue v;
    v.text = "ENDSEC";
    auto a = dxfrValueRecord::createRecordWithValue(0, v, nullptr);
    auto b = dxfrValueRecord::createRecordWithValue(2, v, nullptr);
    EXPECT_TRUE(a->endsSection());
    EXPECT_FALSE(b->endsSection());
    EXPECT_FALSE(a->endsFile());
    v.text = "EOF";
    auto c = dxfrValueRecord::createRecordWithValue(0, v, nullptr);
    EXPECT_TRUE(c->endsFile());
    dxfrValue d;
    d.type = dxfrTypeDouble;
    d.real = 0;
    // A number record has no text to compare, so it must answer no even though its value is 0.
    EXPECT_FALSE(dxfrValueRecord::createRecordWithValue(10, d, nullptr)->endsSection());
}

TEST(DxfRecords, RecordsCopyTheirText)
{
    // An array rather than a pointer to the literal, so that the text can be changed once the
    // record exists.
    char buffer[] = "layer";
    dxfrValue v;
    v.text = buffer;
    auto r = dxfrValueRecord::createRecordWithValue(3, v, nullptr);
    // If the record had kept the caller's pointer, it would now read "Xayer". With its own copy it
    // may outlive the buffer it was made from.
    buffer[0] = 'X';
    dxfrValue out;
    r->getValue(out);
    EXPECT_STREQ(out.text, "layer");
}

TEST(DxfRecords, RecordListKeepsWhatTheEntityDoesNotTake)
{
    // A LINE takes its points; the rest stays as records in file order.
    Parsed p(asciiDxf(entitiesSection({{0, "LINE"},
                                       {5, "2A"},
                                       {100, "AcDbEntity"},
                                       {8, "   walls"},
                                       {100, "AcDbLine"},
                                       {1, "  padded"},
                                       {10, "1"},
                                       {1010, "2.5"},
                                       {1071, "70000"},
                                       {1072, "text"},
                                       {10, "9"},
                                       {1000, "x"}})));
    ASSERT_TRUE(p.ok);
    dxfrEntity *line = p.first();
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->layerName(), "walls"); // code 8 loses its blanks
    // Eleven pairs follow the LINE. Four are taken: the AcDbEntity marker, the layer and both
    // codes 10. The other seven stay: 5, 100 with AcDbLine, 1, 1010, 1071, 1072 and 1000.
    ASSERT_EQ(line->recordCount(), 7);
    dxfrValue v;
    ASSERT_TRUE(line->findValue(1, v));
    EXPECT_STREQ(v.text, "  padded"); // code 1 keeps them
    ASSERT_TRUE(line->findValue(100, v));
    EXPECT_STREQ(v.text, "AcDbLine"); // AcDbEntity is taken, other markers kept
    // Occurrences count from 0, so this asks for a second marker. There is none, because the taken
    // AcDbEntity left no record behind.
    EXPECT_FALSE(line->findValue(100, v, 1));
    ASSERT_TRUE(line->findValue(1010, v));
    EXPECT_EQ(v.type, dxfrTypeString); // a number, kept as text
    EXPECT_STREQ(v.text, "2.5");
    ASSERT_TRUE(line->findValue(1071, v));
    EXPECT_EQ(v.type, dxfrTypeInt32);
    // 70000 would not fit in 16 bits, so the value shows that the full width is kept.
    EXPECT_EQ(v.integer, 70000);
    ASSERT_TRUE(line->findValue(1072, v));
    EXPECT_EQ(v.type, dxfrTypeString);
    ASSERT_TRUE(line->findValue(5, v));
    EXPECT_STREQ(v.text, "2A");
    // The handle is noted in the flags and its record is still in the list, as the lookup of code
    // 5 above shows. Being noticed by the entity does not always remove a pair.
    EXPECT_TRUE(line->flags() & dxfrEntity::flagHandle);
    EXPECT_TRUE(line->flags() & dxfrEntity::flagSubclass);
    // The second code 10 is a field of the line too (the end wins).
    EXPECT_EQ(static_cast<dxfrLine *>(line)->start().x, 9);
}

TEST(DxfRecords, FindValueCountsOccurrences)
{
    Parsed p(asciiDxf(entitiesSection({{0, "MTEXT"}, {10, "1"}, {20, "2"}, {10, "3"}})));
    ASSERT_TRUE(p.ok);
    dxfrEntity *e = p.first();
    ASSERT_EQ(e->kind(), dxfrKindRawEntity);
    dxfrValue v;
    // The third argument is the occurrence, from 0: the list holds 1 and then 3 under code 10, so
    // 1 finds the 3. One past the last occurrence, a negative one and a code that is absent all
    // return false.
    ASSERT_TRUE(e->findValue(10, v, 1));
    EXPECT_EQ(v.real, 3);
    EXPECT_FALSE(e->findValue(10, v, 2));
    EXPECT_FALSE(e->findValue(10, v, -1));
    EXPECT_FALSE(e->findValue(11, v));
}

TEST(DxfRecords, EntityTakingEverythingKeepsNoRecords)
{
    // Layer, colour and the six coordinates all have fields in a LINE. If one of them were no
    // longer taken, it would turn up as a record and the count would not be 0.
    Parsed p(asciiDxf(entitiesSection(
        {{0, "LINE"}, {8, "A"}, {62, "3"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}})));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.first()->recordCount(), 0);
}

// In an entity a number outside its type fails the parse and is reported by its group code: 70000
// is above 32767, the most that code 62 can hold. HEADER and TABLES treat the same fault
// differently, keeping the value as 0 and reading on, so the two paths must not be assumed to
// behave alike.
TEST(DxfRecords, ValueThatCannotBeReadFailsTheParse)
{
    testing::internal::CaptureStderr();
    Parsed p(asciiDxf(entitiesSection({{0, "LINE"}, {62, "70000"}})));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.ok);
    EXPECT_NE(err.find("Unable to read record data for groupcode: 62"), std::string::npos);
}
