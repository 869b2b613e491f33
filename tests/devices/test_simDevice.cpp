// Our simulated devices on their own: the configuration dialog they
// describe, their stored configuration, their records, and their strictness
// about the blocks they receive.

#include "devicesTestSupport.h"

#include <wx/base64.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace {

// Test fixture that loads the devices folder afresh for each test and picks the card and the
// motion controller out of it. The ASSERT in SetUp is fatal, so a test body runs only with both
// pointers set and need not check them for null.
class simDevice : public deviceTest {
protected:
    void SetUp() override
    {
        deviceTest::SetUp();
        loaded = std::make_unique<collectionsFrom>(DEVICES_FOLDER);
        card = libraryIn(cardLibs, DEVICES_FOLDER "/libsimcard.so");
        motion = libraryIn(motionLibs, DEVICES_FOLDER "/libsimmotion.so");
        ASSERT_TRUE(card && motion);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the collection was created after the base class was set up, so it
        // goes before the base class is torn down.
        loaded.reset();
        deviceTest::TearDown();
    }
    std::unique_ptr<collectionsFrom> loaded;
    // Both are borrowed from the lookups in SetUp; the fixture never deletes them. What a test has
    // to delete are the instances it creates through them.
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
};

// What describe() gathers from one dialog description. Pages and types are sets, so repeats
// collapse; defaults keeps document order and repeats, because each entry is later sent to the
// plug-in. Fonts stand apart because a font is written back under four keys of its own instead of
// one.
struct described {
    std::set<std::string> pages;
    std::set<std::string> types;
    std::vector<std::pair<std::string, std::string>> defaults; // key, default
    std::vector<std::string> fonts;
    bool flowImage = false;
    bool columnForm = false;
};

// Takes the first child element of that name, ignoring case. A missing child and an empty one both
// give an empty string, so callers cannot tell them apart.
wxString childText(wxXmlNode *node, const char *name)
{
    for (wxXmlNode *child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName().IsSameAs(name, false))
            return child->GetNodeContent();
    return wxString();
}

// Walks flowimage and dialogue, then page, then param. Text that does not parse, or has another
// root element, gives an empty result instead of a failure here; the caller notices because the
// page set does not match. The text must be non-null and zero-terminated, since its length comes
// from strlen.
described describe(const char *xml)
{
    described out;
    wxMemoryInputStream stream(xml, std::strlen(xml));
    wxXmlDocument document;
    if (!document.Load(stream, "UTF-8") || document.GetRoot()->GetName() != "tova-config")
        return out;
    for (wxXmlNode *node = document.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (node->GetName() == "flowimage") {
            // A PNG picture in Base64.
            const wxMemoryBuffer png = wxBase64Decode(node->GetNodeContent());
            // The length is tested first so that memcmp never reads past a short buffer. A bare
            // 8-byte signature is not enough: at least one byte must follow it. Text that does not
            // decode gives an empty buffer and so counts as no picture.
            out.flowImage = png.GetDataLen() > 8 && std::memcmp(png.GetData(), "\x89PNG\r\n\x1a\n", 8) == 0;
        }
        if (node->GetName() != "dialogue")
            continue;
        for (wxXmlNode *page = node->GetChildren(); page; page = page->GetNext()) {
            if (page->GetType() != wxXML_ELEMENT_NODE)
                continue;
            out.pages.insert(page->GetName().ToStdString());
            for (wxXmlNode *param = page->GetChildren(); param; param = param->GetNext()) {
                if (param->GetName() != "param")
                    continue;
                wxString name = childText(param, "name");
                wxString type = childText(param, "type");
                wxString value = childText(param, "default");
                // In the column form the attributes of paramcol replace what the child elements
                // gave; with several paramcol the last one counts. A valuecol adds only its type,
                // never a key or a default.
                for (wxXmlNode *c = param->GetChildren(); c; c = c->GetNext()) {
                    if (c->GetName() == "paramcol") {
                        out.columnForm = true;
                        name = c->GetAttribute("name");
                        type = c->GetAttribute("type");
                        value = c->GetAttribute("default");
                    } else if (c->GetName() == "valuecol") {
                        out.types.insert(c->GetAttribute("type").ToStdString());
                    }
                }
                out.types.insert(type.ToStdString());
                if (type == "fontbutton")
                    out.fonts.push_back(name.ToStdString());
                else
                    out.defaults.emplace_back(name.ToStdString(), value.ToStdString());
            }
        }
    }
    return out;
}

// Uses EXPECT because ASSERT works only in functions returning void. After a failed call the
// record still comes back, holding whatever the plug-in left in it.
deviceConfigInfo recordOf(ExternalIOLib *library, void *instance)
{
    deviceConfigInfo record;
    // A recognisable fill instead of zeros: a 32-bit field the plug-in leaves alone reads
    // 0xABABABAB, so a later check for 0 proves that the plug-in wrote it. The fill is the same
    // each time, which also lets two records be compared with memcmp, padding included.
    std::memset(&record, 0xAB, sizeof record);
    record.reserved0E = 0;
    EXPECT_EQ(library->tova_get_config_info_data(instance, &record), IO_OK);
    return record;
}

// Copies the bytes out, so the result stays usable after further calls on the instance and after
// its deletion.
std::vector<uint8_t> saveDataOf(ExternalIOLib *library, void *instance)
{
    uint32_t size = 0;
    const uint8_t *data = static_cast<const uint8_t *>(library->tova_get_save_data(instance, &size));
    return std::vector<uint8_t>(data, data + size);
}

} // namespace

TEST_F(simDevice, theDialogDescriptionCoversEveryPageKindAndParameterType)
{
    const std::set<std::string> allPages = {"general", "stdpanel", "dualpanel", "parampanel", "helppanel"};
    const std::set<std::string> allTypes = {"integer",     "float",     "string",      "option",
                                            "colorbutton", "checkbox",  "enablepanel", "fileload",
                                            "filesave",    "dirselect", "fontbutton"};
    for (ExternalIOLib *library : {card, motion}) {
        void *instance = library->tova_create_instance2(IO_INSTANCE_CONFIG);
        ASSERT_NE(instance, nullptr);
        const described d = describe(library->tova_get_config_data(instance));
        // The pages must match exactly, while the types below are only looked up one by one, so a
        // description may use further types without failing.
        EXPECT_EQ(d.pages, allPages) << library->libraryPath;
        for (const std::string &type : allTypes)
            EXPECT_EQ(d.types.count(type), 1u) << type << " in " << library->libraryPath;
        EXPECT_TRUE(d.flowImage);
        EXPECT_TRUE(d.columnForm);
        // Every key the dialog would write back is one the plug-in takes,
        // with the default that the dialog starts from.
        for (const auto &param : d.defaults) {
            // An empty default goes out as "x". For such a key this shows that some text is
            // accepted, not that an empty value is.
            const std::string value = param.second.empty() ? std::string("x") : param.second;
            EXPECT_EQ(library->tova_set_config_data(instance, param.first.c_str(), value.c_str()), IO_OK)
                << param.first;
        }
        // A font has no single key: a parameter named labelFont would be written as
        // labelFont_pointsize, labelFont_style, labelFont_weight and labelFont_facename, and each
        // must be accepted.
        for (const std::string &font : d.fonts)
            for (const auto &part : {std::make_pair("_pointsize", "12"), std::make_pair("_style", "93"),
                                     std::make_pair("_weight", "90"), std::make_pair("_facename", "Serif")})
                EXPECT_EQ(library->tova_set_config_data(instance, (font + part.first).c_str(), part.second), IO_OK);
        library->tova_delete_instance(instance);
    }
}

TEST_F(simDevice, configurationValuesAreCheckedAndSurviveTheStoredBlock)
{
    void *instance = card->tova_create_instance2(IO_INSTANCE_CONFIG);
    struct row {
        const char *key;
        const char *value;
        int result;
    };
    // The rows run in order on one instance, so a refused value must also leave the accepted one
    // standing: fieldSize takes 250, refuses "0" and "12mm", and the record below still says 250.
    // A decimal comma is accepted, trailing text after a number is not.
    const row rows[] = {
        {"fieldSize", "250", IO_OK},
        {"fieldSize", "0", IO_ERR_INVALID_DATA},
        {"fieldSize", "12mm", IO_ERR_INVALID_DATA},
        {"originX", "-125", IO_OK},
        {"executionTime", "1,5", IO_OK},
        {"executionTime", "-1", IO_ERR_INVALID_DATA},
        {"dimensions", "2", IO_OK},
        {"maxSpeedA", "10", IO_ERR_INVALID_DATA}, // a motion key
        {"noSuchKey", "1", IO_ERR_INVALID_DATA},
        {"deviceName", "Bench card", IO_OK},
    };
    for (const row &r : rows)
        EXPECT_EQ(card->tova_set_config_data(instance, r.key, r.value), r.result) << r.key << "=" << r.value;
    const deviceConfigInfo record = recordOf(card, instance);
    EXPECT_EQ(record.deviceKind, 1u);
    EXPECT_EQ(record.fieldSize, 250);
    EXPECT_EQ(record.fieldOriginX, -125);
    // No row sets originY, so 50 is what the instance starts with.
    EXPECT_EQ(record.fieldOriginY, 50);
    // The setting and the record count differently: the value "2" set above is reported as 3.
    EXPECT_EQ(record.dimensions, 3);
    EXPECT_EQ(record.portIds[0], 0x1u);
    EXPECT_EQ(record.portMasks[1], 0x01u);
    EXPECT_EQ(std::memcmp(record.plugin00, "SIM\x01", 4), 0);
    EXPECT_EQ(record.plugin44[0], 0); // the plug-in fills the whole record

    const std::vector<uint8_t> saved = saveDataOf(card, instance);
    // The block comes from a configuration instance and is loaded into a device instance, so it
    // must not depend on the kind that saved it. Saving again has to give the same bytes, and the
    // whole record has to match.
    void *copy = card->tova_create_instance2(IO_INSTANCE_DEVICE);
    ASSERT_EQ(card->tova_set_loaded_data(copy, static_cast<uint32_t>(saved.size()), saved.data()), IO_OK);
    EXPECT_EQ(saveDataOf(card, copy), saved);
    const deviceConfigInfo again = recordOf(card, copy);
    EXPECT_EQ(std::memcmp(&again, &record, sizeof record), 0);
    card->tova_delete_instance(copy);
    card->tova_delete_instance(instance);

    void *controller = motion->tova_create_instance2(IO_INSTANCE_DEVICE);
    EXPECT_EQ(motion->tova_set_config_data(controller, "axisC", "1"), IO_OK);
    EXPECT_EQ(motion->tova_set_config_data(controller, "axisB", "0"), IO_OK);
    EXPECT_EQ(motion->tova_set_config_data(controller, "maxSpeedC", "75"), IO_OK);
    EXPECT_EQ(motion->tova_set_config_data(controller, "forwardFromCard", "1"), IO_OK);
    const deviceConfigInfo m = recordOf(motion, controller);
    EXPECT_EQ(m.deviceKind, 2u);
    // For the motion controller this field is a mask of axes: A is bit 0, B bit 1, C bit 2. A was
    // not touched and is on from the start, B was switched off and C on, so 1 + 4 = 5.
    EXPECT_EQ(m.dimensions, 0x5);
    EXPECT_EQ(m.maxAxisSpeeds[0], 200);
    EXPECT_EQ(m.maxAxisSpeeds[2], 75);
    EXPECT_EQ(m.forwardFlags, static_cast<uint32_t>(FORWARD_FROM_CARD));
    motion->tova_delete_instance(controller);
}

TEST_F(simDevice, aDamagedStoredBlockIsRefusedAndChangesNothing)
{
    void *source = card->tova_create_instance2(IO_INSTANCE_CONFIG);
    ASSERT_EQ(card->tova_set_config_data(source, "fieldSize", "321"), IO_OK);
    const std::vector<uint8_t> good = saveDataOf(card, source);
    card->tova_delete_instance(source);

    void *target = card->tova_create_instance2(IO_INSTANCE_CONFIG);
    // One target takes every refused load below and is compared with this snapshot only at the
    // end, so a change left by any of them shows there.
    const std::vector<uint8_t> fresh = saveDataOf(card, target);
    // Every truncation, and every single-byte change of the frame.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_EQ(card->tova_set_loaded_data(target, static_cast<uint32_t>(length), good.data()), IO_ERR_INVALID_DATA)
            << length;
    // Each pass starts from a new copy of the good block and flips one bit, so exactly one byte is
    // wrong and the refusal can only come from that byte.
    for (size_t at = 0; at < 16; ++at) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x40;
        EXPECT_EQ(card->tova_set_loaded_data(target, static_cast<uint32_t>(bad.size()), bad.data()),
                  IO_ERR_INVALID_DATA)
            << at;
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_EQ(card->tova_set_loaded_data(target, static_cast<uint32_t>(longer.size()), longer.data()),
              IO_ERR_INVALID_DATA);
    // Here the first 16 bytes stay as they were; the damage lies in the contents behind them,
    // which the loop above does not reach.
    std::vector<uint8_t> hugeLength = good;
    hugeLength[16] = 0xFF; // the first key's length
    EXPECT_EQ(card->tova_set_loaded_data(target, static_cast<uint32_t>(hugeLength.size()), hugeLength.data()),
              IO_ERR_INVALID_DATA);
    // A card's block is no motion controller's.
    void *controller = motion->tova_create_instance2(IO_INSTANCE_CONFIG);
    EXPECT_EQ(motion->tova_set_loaded_data(controller, static_cast<uint32_t>(good.size()), good.data()),
              IO_ERR_INVALID_DATA);
    motion->tova_delete_instance(controller);
    EXPECT_EQ(saveDataOf(card, target), fresh);
    card->tova_delete_instance(target);
}

TEST_F(simDevice, malformedBlocksAreRefusedWithAMessage)
{
    void *instance = card->tova_create_instance2(IO_INSTANCE_DEVICE);
    ASSERT_EQ(card->tova_init(instance), IO_OK);
    const geometryPoint p = {1, 2, 3, 0, {0}};
    vectorRun run;
    run.points = &p;
    run.count = 1;
    std::vector<void *> blocks;
    ASSERT_EQ(buildVectorBlocks(run, blocks), 0);
    // Points into the built block, so the edits below change what the device receives. Each
    // changed byte is put back before the next call, which leaves every refusal a single cause.
    uint8_t *b = static_cast<uint8_t *>(blocks[0]);
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, b), IO_OK);
    b[39] = 2; // two points claimed, one carried
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, b), IO_ERR_INVALID_DATA);
    b[39] = 1;
    b[0] = 2; // not a block header
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, b), IO_ERR_INVALID_DATA);
    b[0] = 1;
    // The block is whole again, so this refusal is about the number 6 alone. It has its own result
    // code and is not among the malformed blocks counted at the end.
    EXPECT_EQ(card->tova_set_bin_value(instance, 6, b), IO_ERR_IO_NOT_SUPPORTED);
    char text[200] = {0};
    void *announced = nullptr; // the card passed nothing on
    EXPECT_EQ(card->tova_get_bin_value(instance, 7, &announced), IO_ERR_RECEIVE);
    auto message = simSymbol<tova_get_error_message_fn>(card, "tova_get_error_message");
    // Two other calls have failed since the last malformed block, yet its message is the one still
    // reported.
    ASSERT_EQ(message(instance, sizeof text, text), IO_OK);
    EXPECT_STREQ(text, "malformed block");
    tova_util_release_bin_data(blocks[0]);
    card->tova_exit(instance);
    card->tova_delete_instance(instance);
    // Two lines for two refusals: the wrong point count and the wrong first byte.
    EXPECT_EQ(linesWith(card, "refused malformed block").size(), 2u);
}

// The "Transcript file" setting: from its initialisation on (which empties
// the file) the device writes every block it receives into that file, one
// line each, a vector block with all of its points, as a test or a user
// reads them back; a block it refuses is not written.
TEST_F(simDevice, theTranscriptFileListsEveryBlockReceived)
{
    const std::string path = wxFileName::CreateTempFileName("qvtranscript").utf8_string();
    {
        // The inner scope closes the stream, so the old text is in the file before tova_init runs.
        // If it survived, the line count at the end would be 3 instead of 2.
        std::ofstream stale(path);
        stale << "an earlier session\n";
    }
    void *instance = card->tova_create_instance2(IO_INSTANCE_DEVICE);
    ASSERT_EQ(card->tova_set_config_data(instance, "transcriptFile", path.c_str()), IO_OK);
    ASSERT_EQ(card->tova_init(instance), IO_OK);
    std::vector<geometryPoint> points;
    for (int i = 0; i < 12; ++i)
        points.push_back({i * 1.0, i * 0.5, 0, 0, {0}});
    vectorRun run;
    run.points = points.data();
    run.count = static_cast<uint32_t>(points.size());
    run.validBits = VECTOR_LASER_ON;
    std::vector<void *> blocks;
    ASSERT_EQ(buildVectorBlocks(run, blocks), 0);
    // All 12 points must share one block, because the test sends only blocks[0] and looks for
    // every point in a single transcript line.
    ASSERT_EQ(blocks.size(), 1u);
    void *execute = buildExecuteBlock();
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, blocks[0]), IO_OK);
    // The refused block goes between two accepted ones; were it written, the transcript would have
    // a third line.
    static_cast<uint8_t *>(blocks[0])[0] = 2; // refused: not a block
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, blocks[0]), IO_ERR_INVALID_DATA);
    EXPECT_EQ(card->tova_set_bin_value(instance, 7, execute), IO_OK);
    card->tova_exit(instance);
    card->tova_delete_instance(instance);
    // The two kinds of block are released differently: vector blocks through the utility function,
    // the execute block with free.
    tova_util_release_bin_data(blocks[0]);
    std::free(execute);

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Removed before the lines are checked, so a failed check does not leave the temporary file
    // behind.
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("block vector ", 0), 0u) << lines[0];
    // The transcript gives coordinates times 1000: point 3 was sent as (3.0, 1.5) and must appear
    // as (3000,1500,0). The opening bracket belongs to the search, so point 1 is not found inside
    // the text of point 11, (11000,5500,0).
    for (int i = 0; i < 12; ++i)
        EXPECT_NE(lines[0].find("(" + std::to_string(i * 1000) + "," + std::to_string(i * 500) + ",0)"),
                  std::string::npos)
            << "point " << i << " in " << lines[0];
    EXPECT_EQ(lines[1].rfind("block execute ", 0), 0u) << lines[1];
}
