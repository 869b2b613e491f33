// The element walk on its own: which elements, copies and attachments each
// pass's rules visit, in which order and at which offsets, and what happens
// at and beyond the limits under clamping and refusing.

#include "modelTestSupport.h"

#include "model/elementWalk.h"
#include "model/entityAdditional.h"
#include "model/entityPostproc.h"
#include "model/entityReferenceGroup.h"

#include <cstdio>
#include <functional>
#include <set>

namespace {

// Records every hook as text: "name x,y,z" for an element (offsets in mm),
// "+name" for a group entered, "&name x,y,z" for the output rule's
// attachment of a primary element, "refused" for the refuse policy.
struct recorder : elementVisitor {
    std::vector<std::string> seen;
    std::set<std::string> withoutAttachments; // element asks to leave its attachments out
    std::string endAt; // element whose visit ends the walk
    uint64_t elements = 0;
    bool quiet = false; // count only

    static std::string label(const entityBase *e, const walkOffset &at)
    {
        char offset[96];
        std::snprintf(offset, sizeof offset, " %g,%g,%g", at.x, at.y, at.z);
        return e->name.ToStdString() + offset;
    }
    int enterGroup(entityBase *group, const walkOffset &)
    {
        if (!quiet)
            seen.push_back("+" + group->name.ToStdString());
        return RESULT_OK;
    }
    int element(entityBase *e, const walkOffset &at)
    {
        ++elements;
        if (quiet)
            return RESULT_OK;
        seen.push_back(label(e, at));
        if (e->name == endAt)
            return RESULT_WRITE_FAILED;
        return withoutAttachments.count(e->name.ToStdString()) ? WALK_SKIP_ATTACHMENTS : RESULT_OK;
    }
    int attachment(entityBase *e, const walkOffset &at)
    {
        seen.push_back("&" + label(e, at));
        return RESULT_OK;
    }
    int refused()
    {
        seen.push_back("refused");
        return RESULT_INVALID_DATA;
    }
};

class elementWalkTest : public modelTest {
public:
    // Builders, public for the table's cases.
    entityGroup *root() { return project.rootGroup; }
    projectData *record() { return &project; }

    template <typename T> T *adopt(entityGroup *parent, T *e, const char *name)
    {
        parent->addChild(e, nullptr, false, false);
        e->name = name;
        return e;
    }
    entityPrimary *primary(entityGroup *parent, const char *name)
    {
        return adopt(parent, new entityPrimary(&project, parent), name);
    }
    entityGroup *group(entityGroup *parent, const char *name)
    {
        return adopt(parent, new entityGroup(&project, parent), name);
    }
    entityGroup *attachmentsOfOwner(entityBase *owner)
    {
        auto *p = static_cast<entityPrimary *>(owner);
        if (!p->attachments)
            p->attachments = new entityGroup(&project, nullptr);
        return p->attachments;
    }
    entityBase *additional(entityBase *owner, const char *name)
    {
        return adopt(attachmentsOfOwner(owner), new entityAdditional(&project, owner), name);
    }
    entityBase *postproc(entityBase *owner, const char *name)
    {
        return adopt(attachmentsOfOwner(owner), new entityPostproc(&project, owner), name);
    }
    // After p: its post-processing Q, a group G holding C with additional
    // geometry Y, and a reference group R to C with additional geometry RA.
    entityReferenceGroup *mixedKinds(entityPrimary *p)
    {
        postproc(p, "Q");
        entityGroup *g = group(root(), "G");
        primary(g, "C");
        additional(g, "Y");
        auto *r = adopt(root(), new entityReferenceGroup(record(), root()), "R");
        r->addChild(g->children.front(), nullptr, false, false);
        additional(r, "RA");
        return r;
    }
    static void copies(entityBase *e, uint32_t x, uint32_t y, uint32_t z, double dx = 0, double dy = 0, double dz = 0)
    {
        e->copiesX = x;
        e->copiesY = y;
        e->copiesZ = z;
        e->copyDistanceX = static_cast<int32_t>(dx * 10000);
        e->copyDistanceY = static_cast<int32_t>(dy * 10000);
        e->copyDistanceZ = static_cast<int32_t>(dz * 10000);
    }

protected:
    void SetUp() override
    {
        modelTest::SetUp();
        project.rootGroup->name = "root";
    }

    // Walks the root group (exports: its children) and returns the record
    // with the walk's result last.
    std::vector<std::string> walk(const walkRules &rules, recorder &r)
    {
        const int result = rules.attachments == walkAttachments::listed
                               ? elementWalk<recorder>(rules, r).runChildren(root())
                               : walkElements(root(), rules, r);
        std::vector<std::string> out = r.seen;
        char code[16];
        std::snprintf(code, sizeof code, "=%X", result);
        out.push_back(code);
        return out;
    }
    std::vector<std::string> walk(const walkRules &rules)
    {
        recorder r;
        return walk(rules, r);
    }
};

using strings = std::vector<std::string>;

struct walkCase {
    const char *name;
    std::function<void(elementWalkTest &)> build;
    strings output, drawing, jumps, images, exports;
};

} // namespace

// A table of trees, each walked by every pass's rules.
TEST_F(elementWalkTest, visitsOfEachPassForATableOfTrees)
{
    // Each element is made fresh; copies(e, ...) sets counts and distances
    // (mm). Offsets in the records are mm.
    const std::vector<walkCase> cases = {
        {"copies: Z outside X outside Y, a count of 0 is one copy",
         [](elementWalkTest &t) { copies(t.primary(t.root(), "A"), 3, 2, 0, 10, 5, 1); },
         {"+root", "A 0,0,0", "A 0,5,0", "A 10,0,0", "A 10,5,0", "A 20,0,0", "A 20,5,0", "=0"},
         {"+root", "A 0,0,0", "A 0,5,0", "A 10,0,0", "A 10,5,0", "A 20,0,0", "A 20,5,0", "=0"},
         {"+root", "A 0,0,0", "A 0,5,0", "A 10,0,0", "A 10,5,0", "A 20,0,0", "A 20,5,0", "=0"},
         {"+root", "A 0,0,0", "A 0,5,0", "A 10,0,0", "A 10,5,0", "A 20,0,0", "A 20,5,0", "=0"},
         {"A 0,0,0", "=0"}},
        {"coinciding copies (distance 0) are drawn once in the geometry pass only",
         [](elementWalkTest &t) { copies(t.primary(t.root(), "A"), 3, 1, 2, 0, 0, 4); },
         {"+root", "A 0,0,0", "A 0,0,0", "A 0,0,0", "A 0,0,4", "A 0,0,4", "A 0,0,4", "=0"},
         {"+root", "A 0,0,0", "A 0,0,4", "=0"},
         {"+root", "A 0,0,0", "A 0,0,0", "A 0,0,0", "A 0,0,4", "A 0,0,4", "A 0,0,4", "=0"},
         {"+root", "A 0,0,0", "A 0,0,0", "A 0,0,0", "A 0,0,4", "A 0,0,4", "A 0,0,4", "=0"},
         {"A 0,0,0", "=0"}},
        {"a reference group with copies refers to a group with copies; offsets add up",
         [](elementWalkTest &t) {
             entityGroup *g = t.group(t.root(), "G");
             copies(g, 2, 1, 1, 10);
             t.primary(g, "B");
             auto *r = t.adopt(t.root(), new entityReferenceGroup(t.record(), t.root()), "R");
             copies(r, 1, 2, 1, 0, 5);
             r->addChild(g, nullptr, false, false);
         },
         {"+root", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,5,0",
          "+G", "B 10,5,0", "=0"},
         {"+root", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,5,0",
          "+G", "B 10,5,0", "=0"},
         {"+root", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,5,0",
          "+G", "B 10,5,0", "=0"},
         {"+root", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,0,0", "+G", "B 10,0,0", "+R", "+G", "B 0,5,0",
          "+G", "B 10,5,0", "=0"},
         // Exports: each element once; the reference group is passed over.
         {"+G", "B 0,0,0", "=0"}},
        {"attachments of a primary element: at each of their own copies, drawn and output",
         [](elementWalkTest &t) {
             entityPrimary *p = t.primary(t.root(), "P");
             copies(p, 1, 2, 1, 0, 5);
             copies(t.additional(p, "X"), 2, 1, 1, 1);
             t.postproc(p, "Q");
         },
         {"+root", "P 0,0,0", "&X 0,0,0", "&X 1,0,0", "P 0,5,0", "&X 0,5,0", "&X 1,5,0", "=0"},
         {"+root", "P 0,0,0", "X 0,0,0", "X 1,0,0", "P 0,5,0", "X 0,5,0", "X 1,5,0", "=0"},
         {"+root", "P 0,0,0", "X 0,0,0", "X 1,0,0", "P 0,5,0", "X 0,5,0", "X 1,5,0", "=0"},
         {"+root", "P 0,0,0", "P 0,5,0", "=0"},
         {"P 0,0,0", "X 0,0,0", "Q 0,0,0", "=0"}},
        {"attachments of a group: with copies of their own after each copy of the group",
         [](elementWalkTest &t) {
             entityGroup *h = t.group(t.root(), "H");
             copies(h, 2, 1, 1, 10);
             t.primary(h, "C");
             copies(t.additional(h, "Y"), 1, 1, 2, 0, 0, 3);
             t.postproc(h, "Q");
         },
         {"+root", "+H", "C 0,0,0", "Y 0,0,0", "Y 0,0,3", "+H", "C 10,0,0", "Y 10,0,0", "Y 10,0,3", "=0"},
         {"+root", "+H", "C 0,0,0", "Y 0,0,0", "Y 0,0,3", "+H", "C 10,0,0", "Y 10,0,0", "Y 10,0,3", "=0"},
         {"+root", "+H", "C 0,0,0", "Y 0,0,0", "Y 0,0,3", "+H", "C 10,0,0", "Y 10,0,0", "Y 10,0,3", "=0"},
         {"+root", "+H", "C 0,0,0", "+H", "C 10,0,0", "=0"},
         {"+H", "C 0,0,0", "Y 0,0,0", "Q 0,0,0", "=0"}},
        {"output through the group: the child is not output, a group child's attachments still are",
         [](elementWalkTest &t) {
             entityPrimary *p = t.primary(t.root(), "P");
             p->flags = ENTITY_FLAG_OUTPUT_BY_GROUP;
             t.additional(p, "X");
             entityGroup *h = t.group(t.root(), "H");
             h->flags = ENTITY_FLAG_OUTPUT_BY_GROUP;
             t.primary(h, "C");
             t.additional(h, "Y");
             t.primary(t.root(), "N")->flags = ENTITY_FLAG_NOT_PROCESSED; // the visitors decide
         },
         {"+root", "Y 0,0,0", "N 0,0,0", "=0"},
         {"+root", "P 0,0,0", "X 0,0,0", "+H", "C 0,0,0", "Y 0,0,0", "N 0,0,0", "=0"},
         {"+root", "P 0,0,0", "X 0,0,0", "+H", "C 0,0,0", "Y 0,0,0", "N 0,0,0", "=0"},
         {"+root", "P 0,0,0", "+H", "C 0,0,0", "N 0,0,0", "=0"},
         {"P 0,0,0", "X 0,0,0", "+H", "C 0,0,0", "Y 0,0,0", "N 0,0,0", "=0"}},
        {"own lines not drawn (a move group's repetition): its attachments are not drawn either, but output",
         [](elementWalkTest &t) {
             entityPrimary *p = t.primary(t.root(), "P");
             p->flags = ENTITY_FLAG_NO_BOUNDS;
             t.additional(p, "X");
             entityGroup *h = t.group(t.root(), "H");
             entityPrimary *c = t.primary(h, "C");
             c->flags = ENTITY_FLAG_NO_BOUNDS;
             h->flags = ENTITY_FLAG_NO_BOUNDS;
             t.additional(h, "Y");
         },
         {"+root", "P 0,0,0", "&X 0,0,0", "+H", "C 0,0,0", "Y 0,0,0", "=0"},
         {"+root", "P 0,0,0", "+H", "C 0,0,0", "=0"},
         {"+root", "P 0,0,0", "+H", "C 0,0,0", "=0"},
         {"+root", "P 0,0,0", "+H", "C 0,0,0", "=0"},
         {"P 0,0,0", "X 0,0,0", "+H", "C 0,0,0", "Y 0,0,0", "=0"}},
    };
    for (const walkCase &c : cases) {
        SCOPED_TRACE(c.name);
        project.rootGroup->removeAll(true);
        project.rootGroup->name = "root";
        c.build(*this);
        EXPECT_EQ(walk(walkRules::output()), c.output);
        EXPECT_EQ(walk(walkRules::drawing(true)), c.drawing);
        EXPECT_EQ(walk(walkRules::drawing(false)), c.jumps);
        EXPECT_EQ(walk(walkRules::images()), c.images);
        EXPECT_EQ(walk(walkRules::exports()), c.exports);
    }
}

TEST_F(elementWalkTest, aVisitCanLeaveOutItsAttachmentsOrEndTheWalk)
{
    entityPrimary *p = primary(root(), "P");
    additional(p, "X");
    entityPrimary *q = primary(root(), "Q");
    additional(q, "Y");
    primary(root(), "R");
    recorder r;
    r.withoutAttachments = {"P"};
    r.endAt = "Q";
    // The output rule: P's attachments left out; Q's result ends the walk
    // before its attachments and before R.
    EXPECT_EQ(walk(walkRules::output(), r), (strings{"+root", "P 0,0,0", "Q 0,0,0", "=1006"}));
}

TEST_F(elementWalkTest, nestingAtTheLimitIsWalkedBeyondItClampedOrRefused)
{
    // Groups nested so that the deepest element lies `levels` groups below
    // the root, followed by a sibling of the outermost group.
    auto nest = [&](int levels) {
        project.rootGroup->removeAll(true);
        project.rootGroup->name = "root";
        entityGroup *g = root();
        for (int i = 1; i < levels; ++i)
            g = group(g, "g");
        primary(g, "deep");
        primary(root(), "after");
    };
    auto leaves = [](const strings &seen) {
        strings out;
        for (const std::string &s : seen)
            if (s[0] != '+')
                out.push_back(s);
        return out;
    };
    nest(WALK_MAX_DEPTH);
    for (const walkRules &rules : {walkRules::output(), walkRules::drawing(true), walkRules::exports()})
        EXPECT_EQ(leaves(walk(rules)), (strings{"deep 0,0,0", "after 0,0,0", "=0"}));
    nest(WALK_MAX_DEPTH + 1);
    EXPECT_EQ(leaves(walk(walkRules::output())), (strings{"refused", "=1003"}));
    EXPECT_EQ(leaves(walk(walkRules::drawing(true))), (strings{"after 0,0,0", "=0"}));
    EXPECT_EQ(leaves(walk(walkRules::exports())), (strings{"after 0,0,0", "=0"}));
}

TEST_F(elementWalkTest, aReferenceGroupInsideWhatItRefersToEnds)
{
    primary(root(), "A");
    auto *loop = adopt(root(), new entityReferenceGroup(&project, root()), "L");
    loop->addChild(root(), nullptr, false, false);
    recorder clamped;
    clamped.quiet = true;
    EXPECT_EQ(walkElements(root(), walkRules::drawing(false), clamped), RESULT_OK);
    // A is met once on every second level the loop goes down, up to the
    // limit.
    EXPECT_EQ(clamped.elements, static_cast<uint64_t>(WALK_MAX_DEPTH / 2));
    recorder refused;
    refused.quiet = true;
    EXPECT_EQ(walkElements(root(), walkRules::output(), refused), RESULT_INVALID_DATA);
    EXPECT_EQ(walk(walkRules::exports()), (strings{"A 0,0,0", "=0"}));
    loop->removeAll(false);
}

TEST_F(elementWalkTest, copyLimitsAreClampedForDrawingAndRefusedForOutput)
{
    struct limitCase {
        uint32_t x, y, z;
        uint64_t clamped; // visits when clamping
        bool refused;
    };
    const limitCase cases[] = {
        {WALK_MAX_COPIES_PER_AXIS, 1, 1, WALK_MAX_COPIES_PER_AXIS, false},
        {WALK_MAX_COPIES_PER_AXIS + 1, 1, 1, WALK_MAX_COPIES_PER_AXIS, true},
        {1, 1, 4000000000u, WALK_MAX_COPIES_PER_AXIS, true},
        {1000, 1000, 1, WALK_MAX_COPIES_PER_ELEMENT, false},
        {1001, 1000, 1, WALK_MAX_COPIES_PER_ELEMENT, true},
        {0, 0, 0, 1, false},
    };
    entityPrimary *a = primary(root(), "A");
    for (const limitCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " x " + std::to_string(c.y) + " x " + std::to_string(c.z));
        copies(a, c.x, c.y, c.z, 1, 1, 1);
        recorder clamped;
        clamped.quiet = true;
        EXPECT_EQ(walkElements(root(), walkRules::drawing(false), clamped), RESULT_OK);
        EXPECT_EQ(clamped.elements, c.clamped);
        recorder output;
        output.quiet = true;
        EXPECT_EQ(walkElements(root(), walkRules::output(), output), c.refused ? RESULT_INVALID_DATA : RESULT_OK);
        EXPECT_EQ(output.elements, c.refused ? 0u : c.clamped);
        // The exports write each element once, whatever its counts.
        recorder exported;
        exported.quiet = true;
        EXPECT_EQ(elementWalk<recorder>(walkRules::exports(), exported).runChildren(root()), RESULT_OK);
        EXPECT_EQ(exported.elements, 1u);
    }
}

// Copies multiply through nested groups: a pass visits at most
// WALK_MAX_COPIES_PER_PASS in copies other than the first, however deep;
// drawing stops there, output is refused. walkNestedCopies gives the count
// beforehand, saturating.
TEST_F(elementWalkTest, copiesThatMultiplyThroughNestingAreBoundedPerPass)
{
    struct nestingCase {
        const char *what;
        std::vector<uint32_t> perLevel; // copies X and Y of each group, outermost first
        uint32_t frameX, frameY; // copies of the innermost element
        uint64_t nested; // walkNestedCopies: every visit beyond the first, groups too
        uint64_t frameVisits; // when within the bound
    };
    const nestingCase cases[] = {
        {"one element at the element limit", {}, 1000, 1000, 999999, 1000000},
        {"two levels of 10 x 10", {10, 10}, 1, 1, 99 + 9999 + 9999, 10000},
        {"10 x 10 around 100 x 100 around 100 x 1", {10, 100}, 100, 1, 99 + 999999 + 99999999, 0},
        {"two levels of 100 x 100 around a frame", {100, 100}, 1, 1, 9999 + 99999999 + 99999999, 0},
        {"ten levels of 1000 x 1000",
         {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
         1,
         1,
         UINT64_MAX,
         0},
    };
    for (const nestingCase &c : cases) {
        SCOPED_TRACE(c.what);
        entityGroup *parent = root();
        for (uint32_t n : c.perLevel) {
            entityGroup *g = group(parent, "G");
            copies(g, n, n, 1, 1, 1);
            parent = g;
        }
        // Within each element's own limits: only their product is too much.
        copies(primary(parent, "F"), c.frameX, c.frameY, 1, 1, 1);
        EXPECT_EQ(walkNestedCopies(root()), c.nested);
        const bool beyond = c.nested > WALK_MAX_COPIES_PER_PASS;
        recorder clamped;
        clamped.quiet = true;
        EXPECT_EQ(walkElements(root(), walkRules::drawing(false), clamped), RESULT_OK);
        if (beyond) {
            EXPECT_GT(clamped.elements, 0u);
            EXPECT_LE(clamped.elements, WALK_MAX_COPIES_PER_PASS + 1);
        } else {
            EXPECT_EQ(clamped.elements, c.frameVisits);
        }
        recorder output;
        output.quiet = true;
        EXPECT_EQ(walkElements(root(), walkRules::output(), output), beyond ? RESULT_INVALID_DATA : RESULT_OK);
        EXPECT_LE(output.elements, WALK_MAX_COPIES_PER_PASS + 1);
        root()->removeAll(true);
    }
}

TEST_F(elementWalkTest, anAttachmentBeyondTheCopyLimitRefusesTheOutput)
{
    entityGroup *h = group(root(), "H");
    primary(h, "C");
    copies(additional(h, "Y"), WALK_MAX_COPIES_PER_AXIS + 1, 1, 1, 1);
    EXPECT_EQ(walk(walkRules::output()), (strings{"+root", "+H", "C 0,0,0", "refused", "=1003"}));
}

// The rules of the passes that are not drawings, jobs or exports: what a
// split or move group builds from (its contents as drawn, without what it
// generated, Z copies of elements left with them) and the tool edition's
// estimate (X and Y copies, a count of 0 none, Z copies of additional
// geometry only).
TEST_F(elementWalkTest, contentsAndToolEstimateRules)
{
    entityPrimary *a = primary(root(), "A");
    copies(a, 2, 1, 3, 10, 0, 1);
    copies(additional(a, "X"), 2, 1, 2, 1, 0, 1);
    entityGroup *g = group(root(), "G");
    copies(g, 1, 1, 2, 0, 0, 4);
    primary(g, "B");
    copies(primary(root(), "Z0"), 0, 1, 1);
    primary(root(), "Gen")->serial = root()->serial;
    auto *r = adopt(root(), new entityReferenceGroup(record(), root()), "R");
    r->addChild(g->children.front(), nullptr, false, false);

    EXPECT_EQ(walk(walkRules::contents(root()->serial)),
              (strings{"+root", "A 0,0,0", "X 0,0,0", "X 1,0,0", "A 10,0,0", "X 10,0,0", "X 11,0,0", "+G", "B 0,0,0",
                       "+G", "B 0,0,4", "Z0 0,0,0", "=0"}));
    EXPECT_EQ(walk(walkRules::toolEstimate()),
              (strings{"+root", "A 0,0,0", "&X 0,0,0", "&X 1,0,0", "&X 0,0,1", "&X 1,0,1", "A 10,0,0", "&X 10,0,0",
                       "&X 11,0,0", "&X 10,0,1", "&X 11,0,1", "+G", "B 0,0,0", "Gen 0,0,0", "+R", "B 0,0,0", "=0"}));
    // A group's additional geometry keeps its Z copies in the estimate.
    copies(additional(g, "H"), 1, 1, 2, 0, 0, 2);
    const strings estimate = walk(walkRules::toolEstimate());
    EXPECT_EQ(std::count(estimate.begin(), estimate.end(), "H 0,0,2"), 1);
}

// The merge's rule: what it makes one element of is what the canvas draws of
// primary elements and plain groups (every copy, additional geometry at
// each copy of its own); reference groups, other kinds and what is attached
// to them are passed over. A selected element is walked as its group would
// walk it, at each of its copies.
TEST_F(elementWalkTest, mergeRule)
{
    entityPrimary *p = primary(root(), "P");
    copies(p, 2, 1, 1, 10);
    copies(additional(p, "X"), 1, 2, 1, 0, 1);
    entityReferenceGroup *r = mixedKinds(p);
    adopt(root(), new entityAdditional(record(), root()), "Stray");

    EXPECT_EQ(walk(walkRules::merge()), (strings{"+root", "P 0,0,0", "X 0,0,0", "X 0,1,0", "P 10,0,0", "X 10,0,0",
                                                 "X 10,1,0", "+G", "C 0,0,0", "Y 0,0,0", "=0"}));
    recorder selected;
    EXPECT_EQ(elementWalk<recorder>(walkRules::merge(), selected).runAsChild(p, walkOffset{0, 0, 2}), RESULT_OK);
    EXPECT_EQ(selected.seen, (strings{"P 0,0,2", "X 0,0,2", "X 0,1,2", "P 10,0,2", "X 10,0,2", "X 10,1,2"}));
    recorder once;
    EXPECT_EQ(elementWalk<recorder>(walkRules::merge(), once).runAsChild(p, walkOffset{}, false), RESULT_OK);
    EXPECT_EQ(once.seen, (strings{"P 0,0,0", "X 0,0,0", "X 0,1,0"}));
    recorder passed;
    EXPECT_EQ(elementWalk<recorder>(walkRules::merge(), passed).runAsChild(r), RESULT_OK);
    EXPECT_TRUE(passed.seen.empty());
}

// The property panel's rule: a pen or layer given to an element reaches
// the contents of plain groups and the attachments of primary elements and
// plain groups, each once; an active or reference group takes it itself but
// keeps its contents' own. Nesting beyond the limit is left out, not
// followed without end.
TEST_F(elementWalkTest, propertiesRule)
{
    entityPrimary *p = primary(root(), "P");
    copies(p, 2, 1, 1, 10);
    additional(p, "X");
    entityReferenceGroup *r = mixedKinds(p);
    entityGroup *s = group(root(), "S");
    primary(s, "D");
    additional(s, "SA");
    s->type = ENTITY_TYPE_SPLIT_GROUP;

    recorder all;
    EXPECT_EQ(walkElements(root(), walkRules::properties(), all), RESULT_OK);
    EXPECT_EQ(all.seen,
              (strings{"+root", "P 0,0,0", "X 0,0,0", "Q 0,0,0", "+G", "C 0,0,0", "Y 0,0,0", "R 0,0,0", "S 0,0,0"}));
    recorder split;
    EXPECT_EQ(walkElements(s, walkRules::properties(), split), RESULT_OK);
    EXPECT_EQ(split.seen, (strings{"S 0,0,0"}));
    s->type = ENTITY_TYPE_GROUP;
    r->removeAll(false);

    entityGroup *deep = group(root(), "g");
    for (int i = 0; i < WALK_MAX_DEPTH + 4; ++i)
        deep = group(deep, "g");
    primary(deep, "deepest");
    recorder nested;
    EXPECT_EQ(walkElements(root(), walkRules::properties(), nested), RESULT_OK);
    EXPECT_EQ(nested.elements, 8u); // P, X, Q, C, Y, R and now S's D and SA
    EXPECT_EQ(std::count(nested.seen.begin(), nested.seen.end(), "deepest 0,0,0"), 0);
}
