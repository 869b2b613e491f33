// Save -> load -> save over small random trees: the second file must be the
// first again. The trees use non-ASCII names, every flag bit, nested groups,
// attachments and data inputs with plug-in data, images and every record
// field within its stored range.

#include "project/projectTestSupport.h"

#include "model/elementWalk.h"

#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"

#include <random>

namespace {

// Builds a random element tree from one seed, saves it, loads it into a fresh project and saves it
// again, expecting equal files. fill chooses a group's children, and makeGroup calls it back one
// level deeper, while record, points and bytes supply the contents. All draws come from one shared
// generator, so adding or reordering a draw changes everything built after it for the same seed.
// The pens must exist before fill runs, because record picks one of them.
class treeMaker {
public:
    treeMaker(projectData *target, fakePlugins *fakes, unsigned seed) : project(target), plugins(fakes), random(seed) {}

    // An empty group is not stored and would change its parent's matrix and
    // flags by its absence, so nested groups get at least one child.
    void fill(entityGroup *group, int depth, int minimum = 0)
    {
        const int count = pick(minimum, 4);
        for (int i = 0; i < count; ++i) {
            const int kind = pick(0, 9);
            // Kinds 0 to 4 give a primary, 5 and 6 an image, 7 to 9 a group. From depth 4 on, 7 to
            // 9 give a primary as well, which ends the recursion between fill and makeGroup.
            if (kind <= 4 || (kind > 6 && depth >= 4))
                group->addChild(makePrimary(group), nullptr, false, false);
            else if (kind <= 6)
                group->addChild(makeImage(group), nullptr, false, false);
            else
                group->addChild(makeGroup(group, depth + 1), nullptr, false, false);
        }
    }

private:
    // Both ends are included. The standard leaves the distribution's algorithm open, so a seed may
    // give another tree with another standard library.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    uint32_t word() { return static_cast<uint32_t>(random()); }

    wxString name()
    {
        // The characters take one to four bytes in UTF-8, and the last but one needs a surrogate
        // pair where wchar_t has 16 bits. The bound in pick(0, 7) must follow the number of
        // entries.
        static const wchar_t *const parts[] = {L"Linie",        L"\u00c4rger", L"\u00fc\u00df", L"\u2713",
                                               L"\u65e5\u672c", L"x",          L"\U0001D11E",   L" "};
        wxString text;
        const int n = pick(1, 4);
        for (int i = 0; i < n; ++i)
            text += parts[pick(0, 7)];
        return text;
    }

    void record(entityBase *e)
    {
        e->name = name();
        e->copiesX = word();
        e->copiesY = word() % 5;
        e->copiesZ = 1;
        e->copyDistanceX = static_cast<int32_t>(word());
        // The remainder is cast before the minus sign, since negating the unsigned value would
        // wrap: 5 becomes -5.
        e->copyDistanceY = -static_cast<int32_t>(word() % 100000);
        e->copyDistanceZ = 0;
        e->layer = static_cast<int16_t>(pick(0, 9));
        e->sequenceNumber = word();
        e->sliceCopyId = static_cast<uint8_t>(word());
        e->flags = word();
        // The upper bound is the last index, 2 with three pens; an empty pen list would make the
        // range invalid.
        e->pen = project->pens[static_cast<size_t>(pick(0, static_cast<int>(project->pens.size()) - 1))];
        for (int k = 0; k < 16; ++k)
            e->matrix[k] = pick(-2000000000, 2000000000) / 1000000.0;
    }

    void points(entityBase *e, int count)
    {
        if (count == 0)
            return;
        e->points = vado_geom_realloc(e->points, count);
        e->pointCount = static_cast<uint32_t>(count);
        for (int i = 0; i < count; ++i) {
            // Whole numbers divided by 10000 keep the coordinates on a 0.0001 grid: 12345 becomes
            // 1.2345.
            e->points[i].x = pick(-2000000000, 2000000000) / 10000.0;
            e->points[i].y = pick(-100000, 100000) / 10000.0;
            e->points[i].z = pick(-5, 5) / 10000.0;
            e->points[i].flags = static_cast<unsigned char>(word());
        }
    }

    std::vector<uint8_t> bytes()
    {
        std::vector<uint8_t> data(static_cast<size_t>(pick(0, 40)));
        for (auto &b : data)
            b = static_cast<uint8_t>(word());
        return data;
    }

    entityPrimary *makePrimary(entityBase *parent)
    {
        auto *e = new entityPrimary(project, parent);
        record(e);
        points(e, pick(0, 6));
        if (pick(0, 1))
            plugins->bind(e, "priplugins/libline.so", bytes());
        // Only an element with a plug-in can get a data input; without one the second draw is
        // skipped too.
        if (e->plugin && pick(0, 1)) {
            auto *input = new entityInput(project, e);
            record(input);
            plugins->bind(input, "inputplugins/libcount.so", bytes());
            e->setInput(input, input->descriptor, false, false);
        }
        attach(e);
        return e;
    }

    void attach(entityPrimary *owner)
    {
        const int count = pick(0, 2);
        for (int i = 0; i < count; ++i) {
            entityBase *attachment;
            if (pick(0, 1)) {
                attachment = new entityAdditional(project, owner);
                plugins->bind(attachment, pick(0, 1) ? "addplugins/libhatch.so" : "addplugins/libframe.so", bytes());
            } else {
                attachment = new entityPostproc(project, owner);
                plugins->bind(attachment, "postplugins/liboffset.so", bytes());
            }
            record(attachment);
            points(attachment, pick(0, 3));
            // The holder is made with the first attachment, so an owner that draws none keeps its
            // pointer as constructed.
            if (!owner->attachments)
                owner->attachments = new entityGroup(project, nullptr);
            owner->attachments->addChild(attachment, nullptr, false, false);
        }
    }

    entityImage *makeImage(entityBase *parent)
    {
        auto *e = new entityImage(project, parent);
        const int width = pick(1, 9), height = pick(1, 9);
        auto *picture = new wxImage(width, height);
        unsigned char *data = picture->GetData();
        for (int i = 0; i < width * height * 3; ++i)
            data[i] = static_cast<unsigned char>(pick(0, 3) == 0 ? word() : 200);
        e->setImage(picture);
        // This must precede the loop below: record fills all 16 matrix entries with values up to
        // 2000 either way, and the loop then cuts nine of them to at most 1. Entries 3, 7 and 11
        // and the last four keep what record gave.
        record(e);
        // A modest placement keeps the display image small.
        for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            e->matrix[k] = pick(-1000000, 1000000) / 1000000.0;
        e->bitmapMode = word();
        e->brightness = pick(-100, 100);
        e->contrast = pick(-100, 100);
        e->gamma = pick(-100, 100);
        return e;
    }

    entityGroup *makeGroup(entityBase *parent, int depth)
    {
        auto *g = new entityGroup(project, parent);
        record(g);
        // At depth 4 only primaries and images are drawn, so with a minimum of 1 every nested
        // group ends in a real element.
        fill(g, depth, 1);
        attach(g);
        return g;
    }

    projectData *project;
    fakePlugins *plugins;
    std::mt19937 random;
};

class roundTripTest : public projectTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(roundTripTest, SaveLoadSaveGivesTheSameFile)
{
    // Three pens so that pen indices vary.
    wxString penName;
    ASSERT_TRUE(addPen(penName, &project));
    // The root takes the default minimum of 0, so a seed may also yield an empty project.
    treeMaker(&project, &pluginCalls, GetParam()).fill(project.rootGroup, 0);

    tempFolder folder;
    ASSERT_EQ(vadoProject().save(folder.file("first.zizer"), &project, false), RESULT_OK);
    const std::vector<uint8_t> first = readFile(folder.file("first.zizer"));

    projectData loaded;
    setProjectDefaults(&loaded);
    vadoProject reader;
    ASSERT_EQ(reader.load(folder.file("first.zizer"), &loaded, false), PROJECT_LOAD_OK);
    EXPECT_EQ(reader.droppedElements(), 0u);
    EXPECT_FALSE(reader.readIncompletely());
    // Copy counts of full 32 bits are kept; where they multiply past what
    // one pass may visit, Open says so, and nothing else.
    const size_t copyWarnings = walkNestedCopies(loaded.rootGroup) > WALK_MAX_COPIES_PER_PASS ? 1 : 0;
    ASSERT_EQ(hostCalls.warnings.size(), copyWarnings);
    if (copyWarnings) {
        EXPECT_NE(hostCalls.warnings[0].find("copies through its nested groups"), std::string::npos);
    }
    ASSERT_EQ(vadoProject().save(folder.file("second.zizer"), &loaded, false), RESULT_OK);
    expectSameProjectFiles(first, readFile(folder.file("second.zizer")));
    loaded.rootGroup->removeAll(true);
}

// The end is excluded, so the seeds are 1 to 40. Test names count from 0: the one ending in /7 ran
// seed 8.
INSTANTIATE_TEST_SUITE_P(randomTrees, roundTripTest, ::testing::Range(1u, 41u));

} // namespace
