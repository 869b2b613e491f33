// The project document without windows: New, Open, Save, Save As and the
// default configuration with a recording documentUi, the views' two
// notifications, and a failed load that leaves the user's project whole.
#include "project/projectTestSupport.h"

#include "project/damageSuite.h"

#include "document/projectDocument.h"
#include "model/elementWalk.h"
#include "model/entityMoveGroup.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/penData.h"
#include "model/projectForm.h"
#include "model/textFields.h"

#include <wx/defs.h>
#include <wx/filefn.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Answers questions and file dialogs from queues and records every call.
class recordingUi : public documentUi {
public:
    struct question {
        std::string message, caption;
        long style;
    };
    struct fileChoice {
        std::string message, directory, fileName, wildcard;
        bool saving;
    };
    std::vector<question> questions;
    std::vector<fileChoice> choices;
    std::vector<std::pair<std::string, std::string>> errors; // message, caption
    std::deque<int> answers; // wxYES / wxNO; none left: wxNO
    std::deque<std::string> paths; // chosen paths; empty string: cancelled

    int ask(const wxString &message, const wxString &caption, long style) override
    {
        questions.push_back({message.ToStdString(), caption.ToStdString(), style});
        if (answers.empty())
            return wxNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool chooseFile(const wxString &message, const wxString &directory, const wxString &fileName,
                    const wxString &wildcard, bool saving, wxString *path) override
    {
        choices.push_back(
            {message.ToStdString(), directory.ToStdString(), fileName.ToStdString(), wildcard.ToStdString(), saving});
        if (paths.empty() || paths.front().empty()) {
            if (!paths.empty())
                paths.pop_front();
            return false;
        }
        *path = wxString::FromUTF8(paths.front());
        paths.pop_front();
        return true;
    }
    void showError(const wxString &message, const wxString &caption) override
    {
        errors.emplace_back(message.ToStdString(), caption.ToStdString());
    }
};

// Records the notifications in order, with what the project held then.
class recordingObserver : public documentObserver {
public:
    std::vector<std::string> calls;
    std::vector<int> elementsSeen;
    void projectClosing(projectDocument &document) override
    {
        calls.push_back("closing");
        elementsSeen.push_back(document.project()->rootGroup->getChildCount());
    }
    void projectReplaced(projectDocument &document) override
    {
        calls.push_back("replaced");
        elementsSeen.push_back(document.project()->rootGroup->getChildCount());
    }
};

class documentTest : public projectTest {
protected:
    tempFolder folder;
    recordingUi ui;
    recordingObserver views;
    std::unique_ptr<projectDocument> document;

    void SetUp() override
    {
        projectTest::SetUp();
        document = std::make_unique<projectDocument>(&project);
        document->addObserver(&views);
        document->setSaved(true);
        document->setEmpty(true);
    }
    void TearDown() override
    {
        document.reset();
        projectTest::TearDown();
    }

    entityPrimary *addLine(const char *name, double x)
    {
        entityPrimary *e = makePrimary(&project, project.rootGroup, name, {{x, 0, 0, 0}, {x + 10, 5, 0, 0}});
        e->pen = project.pens.empty() ? nullptr : project.pens[0];
        project.rootGroup->addChild(e, nullptr, false, false);
        document->setEmpty(false);
        document->setSaved(false);
        return e;
    }
    std::string file(const char *name) const { return folder.file(name); }
    void writeBytes(const char *name, const std::string &bytes)
    {
        writeFile(file(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // A saved project of one line, then New, an Open of it and a failed
    // Open: what lasts the run comes through all three.
    void newOpenAndFailedOpen()
    {
        addLine("line", 0);
        ASSERT_TRUE(document->save(file("job.zizer"), false));
        ui.answers = {wxYES};
        ASSERT_TRUE(document->newProject(ui));
        ASSERT_TRUE(document->load(file("job.zizer"), ui));
        writeBytes("broken.zizer", "FORM");
        EXPECT_FALSE(document->load(file("broken.zizer"), ui));
    }
    // Per split group at the top: its stored lines per axis.
    std::vector<std::string> splitLineCounts() const
    {
        std::vector<std::string> out;
        for (const entityBase *child : project.rootGroup->children)
            if (child->type == ENTITY_TYPE_SPLIT_GROUP) {
                std::vector<double> columns, rows;
                static_cast<const entitySplitGroup *>(child)->stepsFromLines(columns, rows);
                out.push_back(std::to_string(columns.size()) + "/" + std::to_string(rows.size()));
            }
        return out;
    }
    std::vector<entityBase *> elements() const
    {
        return std::vector<entityBase *>(project.rootGroup->children.begin(), project.rootGroup->children.end());
    }
};

} // namespace

// A load that fails keeps everything the user had: the very elements (with
// their pens), the settings, the pen list, the layer names and the flags.
// The failure is reported with the path and the reader's message.
TEST_F(documentTest, FailedLoadKeepsTheProjectTheUserHad)
{
    const struct {
        const char *name;
        std::string bytes; // empty: no such file
        const char *message;
    } cases[] = {
        {"text.zizer", "this is no project at all", "No valid IFF file!"},
        {"other.zizer",
         std::string("FORM\0\0\0\x04"
                     "DARE",
                     12),
         "No valid ZIZER project file!"},
        {"missing.zizer", "", "Could not open file!"},
    };
    entityPrimary *first = addLine("first", 0);
    entityPrimary *second = addLine("second", 20);
    wxString penName;
    ASSERT_TRUE(addPen(penName, &project));
    second->pen = project.pens.back();
    project.gridX = 1234;
    document->setLayerName(3, "Engraving");
    const std::vector<penData *> pens = project.pens;
    const std::vector<entityBase *> before = elements();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty())
            writeBytes(c.name, c.bytes);
        ui.errors.clear();
        EXPECT_FALSE(document->load(file(c.name), ui));
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(ui.errors[0].first, file(c.name) + ":\n" + c.message);
        EXPECT_EQ(ui.errors[0].second, "Error");
        EXPECT_EQ(elements(), before);
        EXPECT_EQ(first->pen, pens[0]);
        EXPECT_EQ(second->pen, pens.back());
        EXPECT_EQ(project.pens, pens);
        EXPECT_EQ(project.gridX, 1234);
        EXPECT_EQ(document->layerName(3), "Engraving");
        EXPECT_FALSE(document->saved());
        EXPECT_FALSE(document->empty());
        // The restored elements are back in the tree, which lays its items
        // out again.
        EXPECT_TRUE(first->treeItem.IsOk());
        EXPECT_TRUE(second->treeItem.IsOk());
        EXPECT_EQ(hostCalls.layoutHolds, 0);
    }
    // And they are still the project: saving writes them.
    ASSERT_TRUE(document->save(file("kept.zizer"), false));
    projectData reread;
    setProjectDefaults(&reread);
    ASSERT_EQ(vadoProject().load(file("kept.zizer"), &reread, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reread.rootGroup->getChildCount(), 2);
    EXPECT_EQ(reread.gridX, 1234);
    reread.rootGroup->removeAll(true);
}

// A successful load replaces the project: the views drop the old elements
// before they go and show the new ones afterwards.
TEST_F(documentTest, LoadReplacesTheProjectAndTellsTheViews)
{
    addLine("a", 0);
    addLine("b", 10);
    project.gridX = 4321;
    ASSERT_TRUE(document->save(file("two.zizer"), false));
    EXPECT_TRUE(document->saved());
    document->reset();
    addLine("c", 30);
    document->setLayerName(1, "Cut");
    views.calls.clear();
    views.elementsSeen.clear();

    hostCalls.addedWhileHeld = 0;
    ASSERT_TRUE(document->load(file("two.zizer"), ui));
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(project.rootGroup->getChildCount(), 2);
    // The tree took the file's elements while its layout was held, and lays
    // them out once the file was read.
    EXPECT_EQ(hostCalls.addedWhileHeld, 2);
    EXPECT_EQ(hostCalls.layoutHolds, 0);
    EXPECT_EQ(project.rootGroup->children.front()->name, "a");
    EXPECT_EQ(project.gridX, 4321);
    EXPECT_TRUE(document->saved());
    EXPECT_FALSE(document->empty());
    EXPECT_EQ(document->layerName(1), "Top layer");
    EXPECT_EQ(document->selection().getChildCount(), 0);
    ASSERT_GE(views.calls.size(), 2u);
    EXPECT_EQ(views.calls.front(), "closing");
    EXPECT_EQ(views.elementsSeen.front(), 1) << "told before the old element went";
    EXPECT_EQ(views.calls.back(), "replaced");
    EXPECT_EQ(views.elementsSeen.back(), 2);
}

// A file cut where one element chunk ends still reads as a project; it must
// not pass for the whole file: the user is told, and the project counts as
// changed so that closing asks before the shorter project replaces it.
TEST_F(documentTest, ProjectCutShortIsReportedAndCountsAsChanged)
{
    addLine("a", 0);
    addLine("b", 10);
    ASSERT_TRUE(document->save(file("two.zizer"), false));
    const std::vector<uint8_t> whole = readFile(file("two.zizer"));
    // The last element chunk ("ENTY" and its length) is cut off whole.
    size_t lastElement = 0;
    for (size_t at = 12; at + 8 <= whole.size(); at += 8 + loadU32(whole.data() + at + 4))
        lastElement = at;
    ASSERT_GT(lastElement, 12u);
    writeFile(file("cut.zizer"), std::vector<uint8_t>(whole.begin(), whole.begin() + lastElement));
    document->reset();
    hostCalls.warnings.clear();

    ASSERT_TRUE(document->load(file("cut.zizer"), ui));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
    ASSERT_EQ(hostCalls.warnings.size(), 1u);
    EXPECT_NE(hostCalls.warnings[0].find("cut.zizer"), std::string::npos);
    EXPECT_NE(hostCalls.warnings[0].find("read incompletely"), std::string::npos);
    EXPECT_FALSE(document->saved());

    // The whole file says nothing and stays saved.
    hostCalls.warnings.clear();
    ASSERT_TRUE(document->load(file("two.zizer"), ui));
    EXPECT_TRUE(hostCalls.warnings.empty());
    EXPECT_TRUE(document->saved());
}

// A file whose lengths lie (here the first pen's, set to 0) reads what its
// chunks still give, says it was read incompletely and counts as changed;
// the first Save then asks for a name as Save As does, so the damaged file
// keeps what the reading could not take. Once saved elsewhere, Save writes
// there without asking.
TEST_F(documentTest, DamagedProjectIsReportedAndItsFirstSaveAsksForAName)
{
    addLine("a", 0);
    addLine("b", 10);
    ASSERT_TRUE(document->save(file("whole.zizer"), false));
    std::vector<uint8_t> damaged = readFile(file("whole.zizer"));
    size_t pen = 0;
    for (size_t at = 12; at + 8 <= damaged.size(); at += 8 + loadU32(damaged.data() + at + 4))
        if (std::memcmp(damaged.data() + at, projectForm::penChunkId(), 4) == 0 && !pen)
            pen = at;
    ASSERT_GT(pen, 0u);
    storeU32(damaged.data() + pen + 4, 0);
    writeFile(file("damaged.zizer"), damaged);
    document->reset();
    hostCalls.warnings.clear();

    ui.paths = {file("damaged.zizer")};
    ASSERT_TRUE(document->open(ui));
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(hostCalls.warnings.size(), 1u);
    EXPECT_EQ(hostCalls.warnings[0],
              "\"" + file("damaged.zizer") + "\" is damaged: the project was read incompletely.");
    EXPECT_FALSE(document->saved());
    EXPECT_TRUE(document->saveAsksForName());

    // Save: the name is asked; cancelled, nothing is written, and the next
    // Save asks again.
    ui.choices.clear();
    ui.paths = {""};
    EXPECT_FALSE(document->saveFile(ui));
    ASSERT_EQ(ui.choices.size(), 1u);
    EXPECT_TRUE(ui.choices[0].saving);
    EXPECT_EQ(ui.choices[0].fileName, "damaged.zizer");
    EXPECT_EQ(readFile(file("damaged.zizer")), damaged);
    // Answered with the damaged file's own name: replacing it is asked
    // about, and No keeps it.
    ui.paths = {file("damaged.zizer")};
    ui.answers = {wxNO};
    EXPECT_FALSE(document->saveFile(ui));
    EXPECT_EQ(ui.choices.size(), 2u);
    EXPECT_EQ(readFile(file("damaged.zizer")), damaged);
    // Another name: written there, and the next Save goes there unasked.
    ui.paths = {file("rescued.zizer")};
    EXPECT_TRUE(document->saveFile(ui));
    EXPECT_EQ(ui.choices.size(), 3u);
    EXPECT_TRUE(document->saved());
    EXPECT_FALSE(document->saveAsksForName());
    EXPECT_EQ(document->filePath().ToStdString(), file("rescued.zizer"));
    EXPECT_TRUE(document->saveFile(ui));
    EXPECT_EQ(ui.choices.size(), 3u);
    EXPECT_EQ(readFile(file("damaged.zizer")), damaged);

    // A sound file's first Save writes back to it.
    ui.paths = {file("whole.zizer")};
    ASSERT_TRUE(document->open(ui));
    EXPECT_FALSE(document->saveAsksForName());
    EXPECT_TRUE(document->saveFile(ui));
    EXPECT_EQ(ui.choices.size(), 4u) << "only Open's dialog";
}

// What only the rebuild or a closer look sees: groups whose stored
// settings or contents their rebuild refuses (an error box of the group's
// own, or nothing where the group sits inside another), image headers
// whose sizes are not the picture's (or whose archive they cut short,
// which leaves the picture out), a split group's line chunk repeated, a
// group moved inside a split group, a line count one short. Damage is
// told in one warning, first; the project counts as changed, and the
// first Save asks for a name and writes nothing unasked over the file. A
// group refused at its rebuild in a file otherwise whole is no damage:
// Open shows one box, the group's own or one naming it, the project opens
// saved and Save writes over the file unasked. Either way a split group
// keeps the lines it read.
TEST_F(documentTest, RefusedAndMisreadPartsAreToldOnceAndOnlyDamageAsksForAName)
{
    static fuzzPlugins seedPlugins;
    const auto files = damageSuite::seeds();
    ASSERT_EQ(files.size(), 5u);
    setPluginServices(&seedPlugins);
    size_t variants = 0, keptAsRead = 0;
    for (auto make : {damageSuite::refusedGroups, damageSuite::lyingImageHeaders, damageSuite::misplacedLines}) {
        for (const auto &[name, seed] : files) {
            for (const damageSuite::variant &v : make(seed)) {
                SCOPED_TRACE(name + " " + v.what);
                ++variants;
                writeFile(file("damaged.zizer"), v.file);
                document->reset();
                hostCalls.warnings.clear();
                hostCalls.errors.clear();
                hostCalls.errorMessages.clear();
                ui.choices.clear();
                ui.paths = {file("damaged.zizer")};
                ASSERT_TRUE(document->open(ui));
                EXPECT_TRUE(hostCalls.errors.empty()) << "the boxes held while the file is read";
                ASSERT_EQ(hostCalls.errorMessages.size() + hostCalls.warnings.size(), 1u) << "one box";
                const std::string box =
                    hostCalls.warnings.empty() ? hostCalls.errorMessages.back() : hostCalls.warnings.back();
                const bool damage =
                    box.rfind("\"" + file("damaged.zizer") + "\" is damaged: the project was read incompletely.", 0) ==
                        0 ||
                    box.rfind("1 element of \"" + file("damaged.zizer") + "\" could not be read and was left out.",
                              0) == 0;
                if (make == damageSuite::lyingImageHeaders) {
                    EXPECT_TRUE(damage) << box;
                }
                if (damage) {
                    // Read incompletely, or (an archive cut short) the
                    // picture left out: said first. What a refused group's
                    // rebuild said of itself (invalid data, a ring too
                    // narrow, distances that would cut too many pieces)
                    // stands behind it in the same box.
                    EXPECT_FALSE(document->saved());
                    EXPECT_TRUE(document->saveAsksForName());
                    ui.paths = {""};
                    EXPECT_FALSE(document->saveFile(ui));
                    EXPECT_EQ(ui.choices.size(), 2u) << "Open's dialog and Save's";
                    EXPECT_EQ(readFile(file("damaged.zizer")), v.file);
                    // Saved elsewhere.
                    std::remove(file("rescued.zizer").c_str());
                    ui.paths = {file("rescued.zizer")};
                    ASSERT_TRUE(document->saveFile(ui));
                } else {
                    ++keptAsRead;
                    EXPECT_EQ(box.find("\" is damaged"), std::string::npos) << box;
                    EXPECT_EQ(box.find("read incompletely"), std::string::npos) << box;
                    EXPECT_TRUE(document->saved());
                    EXPECT_FALSE(document->saveAsksForName());
                    // Save writes over the file unasked, and writes the same
                    // again after the next Open.
                    ASSERT_TRUE(document->saveFile(ui));
                    EXPECT_EQ(ui.choices.size(), 1u) << "Open's dialog alone";
                    const std::vector<uint8_t> saved = readFile(file("damaged.zizer"));
                    document->reset();
                    ASSERT_TRUE(document->load(file("damaged.zizer"), ui));
                    EXPECT_TRUE(document->saved());
                    ASSERT_TRUE(document->saveFile(ui));
                    EXPECT_EQ(readFile(file("damaged.zizer")), saved);
                }
                // The lines of every split group read back as they were read.
                const std::vector<std::string> lines = splitLineCounts();
                document->reset();
                ASSERT_TRUE(document->load(document->filePath(), ui));
                EXPECT_EQ(splitLineCounts(), lines);
            }
        }
    }
    EXPECT_GT(variants, 20u);
    EXPECT_GT(keptAsRead, 10u);
    setPluginServices(&pluginCalls);
}

// Chunks skipped whole or in part, parameter chunks written twice, pens
// lost to the elements that name them, lengths of the annotation, version
// or a name that take in the settings, and values brought into range: Open
// says so once, the project counts as changed, and the first Save asks for
// a name and leaves the file as it was. What is read whole (the pens behind
// the elements that name them) stays saved.
TEST_F(documentTest, SkippedOrReplacedPartsMakeTheFirstSaveAskForAName)
{
    static damageSuite::seedPlugins seedPlugins;
    const auto files = damageSuite::seeds();
    setPluginServices(&seedPlugins);
    for (const damageSuite::namedCase &c : damageSuite::allNamedCases()) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> copy;
        for (const auto &[name, seed] : files)
            if (name == c.seed)
                copy = c.make(seed);
        ASSERT_FALSE(copy.empty());
        writeFile(file("damaged.zizer"), copy);
        document->reset();
        hostCalls.warnings.clear();
        ui.choices.clear();
        ui.paths = {file("damaged.zizer")};
        ASSERT_TRUE(document->open(ui));
        EXPECT_EQ(hostCalls.warnings.size(), c.warning.empty() ? 0u : 1u);
        EXPECT_EQ(document->saved(), c.warning.empty());
        EXPECT_EQ(document->saveAsksForName(), !c.warning.empty());
        if (c.warning.empty())
            continue;
        ui.paths = {""};
        EXPECT_FALSE(document->saveFile(ui));
        EXPECT_EQ(ui.choices.size(), 2u) << "Open's dialog and Save's";
        EXPECT_EQ(readFile(file("damaged.zizer")), copy);
    }
    setPluginServices(&pluginCalls);
}

// One Open, one box: what the reading of a file meets (chunks it cannot
// read, a cut, copies that multiply past what one pass visits) is told in
// one box, the warning, and no other box comes before or after it. A file
// that is whole but for its copies opens saved.
TEST_F(documentTest, OpeningADamagedFileShowsOneBox)
{
    entityPrimary *line = addLine("line", 0);
    line->copiesX = 2000;
    line->copiesY = 1000;
    // (What a cut takes away.)
    addLine("tail", 20);
    ASSERT_GT(walkNestedCopies(project.rootGroup), WALK_MAX_COPIES_PER_PASS);
    ASSERT_TRUE(document->save(file("copies.zizer"), false));
    const std::vector<uint8_t> copies = readFile(file("copies.zizer"));
    document->reset();
    addLine("plain", 0);
    ASSERT_TRUE(document->save(file("plain.zizer"), false));
    const std::vector<uint8_t> plain = readFile(file("plain.zizer"));

    const auto withUnknownChunk = [](std::vector<uint8_t> f) {
        const uint8_t chunk[] = {'X', 'T', 'R', 'A', 0, 0, 0, 4, 'a', 'b', 'c', 'd'};
        f.insert(f.end(), std::begin(chunk), std::end(chunk));
        storeU32(f.data() + 4, static_cast<uint32_t>(f.size() - 8));
        return f;
    };
    // The container keeps its length: the file ends before it says.
    const auto cut = [](std::vector<uint8_t> f) {
        f.resize(f.size() - 10);
        return f;
    };
    const std::string copiesText = "copies through its nested groups, more than the limit of 1,000,000";
    const std::string unknownText = "holds data that this program cannot read (XTRA)";
    const std::string cutText = "ends before its stated length";
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> told; // in the one box
        bool saved;
    } rows[] = {
        {"copies past the limit", copies, {copiesText}, true},
        {"copies past the limit and a chunk this program cannot read",
         withUnknownChunk(copies),
         {unknownText, copiesText},
         false},
        {"copies past the limit, the file cut short", cut(copies), {cutText, copiesText}, false},
        {"a chunk this program cannot read", withUnknownChunk(plain), {unknownText}, false},
        {"the file cut short", cut(plain), {cutText}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        writeFile(file("opened.zizer"), row.bytes);
        document->reset();
        document->setSaved(true);
        hostCalls.warnings.clear();
        hostCalls.errors.clear();
        hostCalls.errorMessages.clear();
        ui.errors.clear();
        ui.paths = {file("opened.zizer")};
        ASSERT_TRUE(document->open(ui));
        const size_t boxes =
            hostCalls.warnings.size() + hostCalls.errors.size() + hostCalls.errorMessages.size() + ui.errors.size();
        EXPECT_EQ(boxes, 1u);
        ASSERT_EQ(hostCalls.warnings.size(), 1u);
        for (const std::string &text : row.told)
            EXPECT_NE(hostCalls.warnings[0].find(text), std::string::npos) << hostCalls.warnings[0];
        EXPECT_EQ(document->saved(), row.saved);
    }
}

// Open asks first (only about unsaved work), proposes the last choice, and
// takes the dialog's path whole: a full path typed while the dialog shows
// another folder reads that path.
TEST_F(documentTest, OpenAsksFirstAndTakesTheChosenPathWhole)
{
    addLine("keep", 0);
    ASSERT_TRUE(document->save(file("saved.zizer"), false));
    document->setFile("/nowhere", "old.zizer");
    addLine("unsaved", 5);

    // No: nothing happens, not even the dialog.
    ui.answers = {wxNO};
    EXPECT_FALSE(document->open(ui));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].message, "Really load a new project?\nThis will delete all the existing data!");
    EXPECT_EQ(ui.questions[0].style, wxYES_NO | wxICON_QUESTION);
    EXPECT_TRUE(ui.choices.empty());
    EXPECT_EQ(project.rootGroup->getChildCount(), 2);

    // Yes, then a file that is no project: reported, the project stays and
    // keeps its file name.
    writeBytes("junk.zizer", "junk");
    ui.answers = {wxYES};
    ui.paths = {file("junk.zizer")};
    bool failed = false;
    EXPECT_FALSE(document->open(ui, &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(ui.questions.size(), 2u) << "the question still comes first";
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(project.rootGroup->getChildCount(), 2);
    EXPECT_EQ(document->fileName(), "old.zizer");
    EXPECT_EQ(document->filePath(), "/nowhere/old.zizer");

    // The next dialog proposes the last choice; this time a path in another
    // folder than the one proposed is read.
    ui.answers = {wxYES};
    ui.paths = {file("saved.zizer")};
    ASSERT_TRUE(document->open(ui));
    ASSERT_EQ(ui.choices.size(), 2u);
    EXPECT_EQ(ui.choices[1].directory, folder.path);
    EXPECT_EQ(ui.choices[1].fileName, "junk.zizer");
    EXPECT_EQ(ui.choices[1].message, "Load new project");
    EXPECT_EQ(ui.choices[1].wildcard, "Project files|*.zizer;*.ZIZER|All files|*");
    EXPECT_FALSE(ui.choices[1].saving);
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);
    EXPECT_EQ(document->filePath(), file("saved.zizer"));
    EXPECT_EQ(document->fileDirectory(), folder.path);

    // A saved project is replaced without a question; a cancelled dialog
    // changes nothing.
    ui.paths = {""};
    EXPECT_FALSE(document->open(ui));
    EXPECT_EQ(ui.questions.size(), 3u);
    EXPECT_EQ(document->filePath(), file("saved.zizer"));
}

// Save As writes where the dialog's path says, with the extension added
// unless the name carries it exactly, and asks before replacing a file.
TEST_F(documentTest, SaveAsWritesTheChosenPathWithTheExtension)
{
    addLine("line", 0);
    tempFolder elsewhere;
    document->setFile(folder.path, "proposed.zizer");
    const struct {
        std::string chosen;
        std::string written;
    } cases[] = {
        {elsewhere.file("part"), elsewhere.file("part.zizer")},
        {elsewhere.file("part.ZIZER"), elsewhere.file("part.ZIZER.zizer")},
        {elsewhere.file("job.zizer"), elsewhere.file("job.zizer")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        document->setSaved(false);
        ui.paths = {c.chosen};
        ASSERT_TRUE(document->saveAs(ui));
        EXPECT_TRUE(wxFileExists(c.written));
        EXPECT_EQ(document->filePath(), c.written);
        EXPECT_TRUE(document->saved());
        EXPECT_TRUE(ui.choices.back().saving);
    }
    EXPECT_TRUE(folder.list().empty()) << "nothing written in the folder the dialog showed";
    EXPECT_TRUE(ui.questions.empty());

    // An existing file: No writes nothing and keeps the project file.
    document->setSaved(false);
    ui.paths = {elsewhere.file("part")};
    ui.answers = {wxNO};
    EXPECT_FALSE(document->saveAs(ui));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].message,
              "The file \"" + elsewhere.file("part.zizer") + "\" already exists.\nDo you want to replace it?");
    EXPECT_FALSE(document->saved());
    EXPECT_EQ(document->filePath(), elsewhere.file("job.zizer"));
}

// New: nothing on an empty project; a question on unsaved work; No keeps
// everything; Yes runs the shell's part first, then starts over.
TEST_F(documentTest, NewAsksAndStartsOver)
{
    int shellCalls = 0;
    project.gridX = 5000;
    document->setSaved(false);
    EXPECT_FALSE(document->newProject(ui, [&] { ++shellCalls; }));
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(project.gridX, 5000);

    addLine("line", 0);
    document->setFile(folder.path, "job.zizer");
    document->setLayerName(2, "Mine");
    ui.answers = {wxNO, wxYES};
    EXPECT_FALSE(document->newProject(ui, [&] { ++shellCalls; }));
    EXPECT_EQ(shellCalls, 0);
    EXPECT_EQ(project.rootGroup->getChildCount(), 1);

    EXPECT_TRUE(document->newProject(ui, [&] {
        ++shellCalls;
        EXPECT_EQ(project.rootGroup->getChildCount(), 1) << "the shell's part comes first";
    }));
    EXPECT_EQ(shellCalls, 1);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
    EXPECT_TRUE(document->empty());
    EXPECT_NE(project.gridX, 5000);
    EXPECT_TRUE(document->fileName().empty());
    EXPECT_EQ(document->fileDirectory(), folder.path);
    EXPECT_EQ(document->layerName(2), "Layer 1");
}

// What the group pages applied last is where new groups start for the rest
// of the run: neither New nor Open nor a failed Open forgets it.
TEST_F(documentTest, GroupDefaultsLastThroughNewAndOpen)
{
    project.splitDefaults->distanceX = 12345;
    project.moveDefaults->distanceY = 23456;
    project.sliceDefaults->sliceDistance = 345;
    ASSERT_NO_FATAL_FAILURE(newOpenAndFailedOpen());

    entitySplitGroup split(&project, nullptr);
    entityMoveGroup move(&project, nullptr);
    entitySliceGroup slice(&project, nullptr);
    EXPECT_EQ(split.params.distanceX, 12345);
    EXPECT_EQ(move.params.distanceY, 23456);
    EXPECT_EQ(slice.params.sliceDistance, 345);
    // A group without a project starts from the built-in settings.
    entitySplitGroup loose(nullptr, nullptr);
    EXPECT_EQ(loose.params.distanceX, builtinSplitDefaults.distanceX);
    EXPECT_NE(builtinSplitDefaults.distanceX, 12345);
}

// What the raster import and mark dialogs were last given is kept for the
// rest of the run: neither New nor Open nor a failed Open forgets it.
TEST_F(documentTest, DialogSettingsLastThroughNewAndOpen)
{
    document->imageImportSettings().brightness = 37;
    document->imageImportSettings().flags = IMAGE_MODE_DITHER;
    document->markSettings().markRepeatedly = true;
    document->markSettings().pilotMode = PILOT_MODE_MANUAL;
    ASSERT_NO_FATAL_FAILURE(newOpenAndFailedOpen());

    EXPECT_EQ(document->imageImportSettings().brightness, 37);
    EXPECT_EQ(document->imageImportSettings().mode(), uint32_t(IMAGE_MODE_DITHER));
    EXPECT_TRUE(document->markSettings().markRepeatedly);
    EXPECT_EQ(document->markSettings().pilotMode, PILOT_MODE_MANUAL);
    // Another document starts from the built-in settings.
    projectData other;
    projectDocument second(&other);
    EXPECT_EQ(second.imageImportSettings().brightness, 0);
    EXPECT_FALSE(second.markSettings().markRepeatedly);
}

// The default configuration holds settings and pens, no elements, and
// saving it does not save the project; loading it merges and counts as a
// change.
TEST_F(documentTest, DefaultConfigurationRoundTrip)
{
    tempFolder home;
    const char *oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    setenv("HOME", home.path.c_str(), 1);

    addLine("line", 0);
    project.gridX = 777;
    ASSERT_TRUE(document->saveDefaultConfiguration());
    EXPECT_FALSE(document->saved());
    EXPECT_TRUE(wxFileExists(vadoProject::userDefaultsPath()));

    project.gridX = 1;
    const size_t pens = project.pens.size();
    ui.answers = {wxNO};
    EXPECT_FALSE(document->loadDefaultConfiguration(ui));
    EXPECT_EQ(project.gridX, 1);
    document->setSaved(true);
    ui.answers = {wxYES};
    EXPECT_TRUE(document->loadDefaultConfiguration(ui));
    EXPECT_EQ(project.gridX, 777);
    EXPECT_EQ(project.pens.size(), 2 * pens);
    // The saved flag is left as it was.
    EXPECT_TRUE(document->saved());
    EXPECT_EQ(ui.questions.back().caption, "Warning");

    if (oldHome)
        setenv("HOME", keptHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// A whole project copied over the default configuration gives every New,
// Open and "Load default configuration" its settings and pens, never its
// elements.
TEST_F(documentTest, DefaultConfigurationSuppliesSettingsAndPensOnly)
{
    tempFolder home;
    const char *oldHome = std::getenv("HOME");
    const std::string keptHome = oldHome ? oldHome : "";
    setenv("HOME", home.path.c_str(), 1);
    vadoProject::installUserDefaultsReader();

    addLine("from the defaults", 0);
    addLine("from the defaults too", 10);
    project.gridX = 777;
    ASSERT_TRUE(document->save(vadoProject::userDefaultsPath(), false));
    document->reset();
    addLine("opened", 20);
    project.gridX = 5;
    ASSERT_TRUE(document->save(file("one.zizer"), false));
    const size_t pens = project.pens.size();

    document->setSaved(true);
    document->startNew();
    EXPECT_EQ(project.rootGroup->getChildCount(), 0) << "New";
    EXPECT_EQ(project.gridX, 777);

    ASSERT_TRUE(document->load(file("one.zizer"), ui));
    ASSERT_EQ(project.rootGroup->getChildCount(), 1) << "Open";
    EXPECT_EQ(project.rootGroup->children.front()->name, "opened");
    EXPECT_TRUE(document->saved());

    ui.answers = {wxYES};
    ASSERT_TRUE(document->loadDefaultConfiguration(ui));
    EXPECT_EQ(project.rootGroup->getChildCount(), 1) << "Load default configuration";
    EXPECT_EQ(project.gridX, 777);
    EXPECT_EQ(project.pens.size(), 2 * pens);

    setUserDefaultsReader(nullptr);
    if (oldHome)
        setenv("HOME", keptHome.c_str(), 1);
    else
        unsetenv("HOME");
}
