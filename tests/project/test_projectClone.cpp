// Copies of every element kind, with their plug-in data, pictures,
// attachments and children.

#include "project/projectTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityInput.h"
#include "model/entityPostproc.h"
#include "model/entityReferenceGroup.h"

namespace {

// Fixture for the clone tests. Plug-in data is looked up in pluginCalls.data by element pointer,
// so a source and its copy have separate entries and a test can tell whether clone() gave the copy
// a state of its own.
class cloneFileTest : public projectTest {
protected:
    // The element names rootGroup as its parent but is not added to it. The caller hands it over
    // with addChild, to rootGroup or to another group, as GroupCopySurvivesItsSource does.
    entityPrimary *boundPrimary(const char *name, std::vector<uint8_t> data)
    {
        entityPrimary *e = makePrimary(&project, project.rootGroup, name, {{1, 2, 3, 1}, {4, 5, 6, 0}});
        pluginCalls.bind(e, "priplugins/libline.so", std::move(data));
        return e;
    }
    // The attachment group is made when the owner has none and reused afterwards, so a second
    // attachment joins the first in call order: the hatch ends up at the front, the offset at the
    // back.
    void attach(entityPrimary *owner, entityBase *attachment, const wxString &path, std::vector<uint8_t> data)
    {
        pluginCalls.bind(attachment, path, std::move(data));
        if (!owner->attachments)
            owner->attachments = new entityGroup(&project, nullptr);
        owner->attachments->addChild(attachment, nullptr, false, false);
    }
};

TEST_F(cloneFileTest, PrimaryWithInputAndAttachmentsGetsItsOwnPluginState)
{
    entityPrimary *source = boundPrimary("Line 4", {1, 2});
    project.rootGroup->addChild(source, nullptr, false, false);
    auto *input = new entityInput(&project, source);
    input->name = "Counter";
    pluginCalls.bind(input, "inputplugins/libcount.so", {3});
    source->setInput(input, input->descriptor, false, false);
    auto *hatch = new entityAdditional(&project, source);
    hatch->name = "Hatch";
    attach(source, hatch, "addplugins/libhatch.so", {4});
    auto *offset = new entityPostproc(&project, source);
    offset->name = "Offset";
    attach(source, offset, "postplugins/liboffset.so", {5});

    std::unique_ptr<entityBase> copy(source->clone());
    ASSERT_NE(copy, nullptr);
    auto *primary = static_cast<entityPrimary *>(copy.get());
    EXPECT_EQ(primary->name, "Copy of Line 4");
    // Serials tell elements apart: in a split group, a child that shares the group's serial is
    // passed over when children are copied, as the last test shows.
    EXPECT_NE(primary->serial, source->serial);
    EXPECT_EQ(pluginCalls.data[primary], (std::vector<uint8_t>{1, 2}));
    ASSERT_NE(primary->getInput(), nullptr);
    EXPECT_NE(primary->getInput(), input);
    // The parent must be the copy; a pointer taken over from the source would lead back into the
    // source's tree.
    EXPECT_EQ(primary->getInput()->parent, primary);
    EXPECT_EQ(primary->getInput()->name, "Counter");
    EXPECT_EQ(pluginCalls.data[primary->getInput()], std::vector<uint8_t>{3});
    ASSERT_NE(primary->attachments, nullptr);
    ASSERT_EQ(primary->attachments->getChildCount(), 2);
    entityBase *hatchCopy = primary->attachments->children.front();
    entityBase *offsetCopy = primary->attachments->children.back();
    EXPECT_EQ(hatchCopy->name, "Hatch") << "attachments keep their names";
    EXPECT_EQ(hatchCopy->parent, primary);
    EXPECT_EQ(pluginCalls.data[hatchCopy], std::vector<uint8_t>{4});
    EXPECT_EQ(offsetCopy->type, ENTITY_TYPE_POSTPROC);
    EXPECT_EQ(pluginCalls.data[offsetCopy], std::vector<uint8_t>{5});
    EXPECT_EQ(hostCalls.count("add"), 0) << "a copy has no tree item until it is added";

    // Saved side by side, source and copy carry the same plug-in data.
    project.rootGroup->addChild(copy.release(), nullptr, false, false);
    tempFolder folder;
    ASSERT_EQ(vadoProject().save(folder.file("p.zizer"), &project, false), RESULT_OK);
    projectData loaded;
    setProjectDefaults(&loaded);
    ASSERT_EQ(vadoProject().load(folder.file("p.zizer"), &loaded, false), PROJECT_LOAD_OK);
    ASSERT_EQ(loaded.rootGroup->getChildCount(), 2);
    auto *first = static_cast<entityPrimary *>(loaded.rootGroup->children.front());
    auto *second = static_cast<entityPrimary *>(loaded.rootGroup->children.back());
    // The loaded elements are new objects, so these entries come from what the project file held,
    // not from the binds made above.
    EXPECT_EQ(pluginCalls.data[first], pluginCalls.data[second]);
    EXPECT_EQ(pluginCalls.data[first->attachments->children.back()],
              pluginCalls.data[second->attachments->children.back()]);
    loaded.rootGroup->removeAll(true);
}

// The source group is deleted before the copy is looked at, so whatever the copy merely shared
// with it would be gone. Children, points and plug-in data have to be duplicated, down through the
// nested group.
TEST_F(cloneFileTest, GroupCopySurvivesItsSource)
{
    auto *group = new entityGroup(&project, project.rootGroup);
    group->name = "G";
    group->addChild(boundPrimary("a", {7}), nullptr, false, false);
    auto *inner = new entityGroup(&project, group);
    inner->addChild(makePrimary(&project, inner, "b", {{0, 0, 0, 0}}), nullptr, false, false);
    group->addChild(inner, nullptr, false, false);

    std::unique_ptr<entityBase> copy(group->clone());
    ASSERT_NE(copy, nullptr);
    // The group names rootGroup as its parent but was never added to it, so the test frees it
    // itself and rootGroup holds no pointer to it.
    delete group;
    auto *g = static_cast<entityGroup *>(copy.get());
    EXPECT_EQ(g->name, "Copy of G");
    ASSERT_EQ(g->getChildCount(), 2);
    EXPECT_EQ(g->children.front()->parent, g);
    EXPECT_EQ(pluginCalls.data[g->children.front()], std::vector<uint8_t>{7});
    auto *innerCopy = static_cast<entityGroup *>(g->children.back());
    ASSERT_EQ(innerCopy->getChildCount(), 1);
    EXPECT_EQ(innerCopy->children.front()->parent, innerCopy);
    EXPECT_DOUBLE_EQ(innerCopy->children.front()->points[0].x, 0.0);
}

TEST_F(cloneFileTest, ImageCopyHasItsOwnPictureAndIcon)
{
    auto *source = new entityImage(&project, project.rootGroup);
    auto *picture = new wxImage(20, 10);
    picture->SetRGB(3, 4, 9, 8, 7);
    // The resolution is set before the picture, and the extent checked below follows from both: 20
    // / 10.0 = 2.0 across and 10 / 10.0 = 1.0 down, stored as -1.0.
    source->resolution = 10.0;
    ASSERT_EQ(source->setImage(picture), RESULT_OK);
    source->descriptor = new entityDescriptor(1);
    source->bitmapMode = 0x23;
    source->brightness = -5;
    source->contrast = 6;
    source->gamma = 7;
    vado_matrix_translate(source->matrix, 1, 2, 0);
    ASSERT_EQ(source->makeTreeIcon(), RESULT_OK);

    std::unique_ptr<entityBase> copy(source->clone());
    ASSERT_NE(copy, nullptr);
    delete source;
    auto *image = static_cast<entityImage *>(copy.get());
    ASSERT_NE(image->sourceImage, nullptr);
    EXPECT_EQ(image->sourceImage->GetRed(3, 4), 9);
    EXPECT_EQ(image->bitmapMode, 0x23u);
    EXPECT_EQ(image->brightness, -5);
    EXPECT_EQ(image->contrast, 6);
    EXPECT_EQ(image->gamma, 7);
    EXPECT_DOUBLE_EQ(image->resolution, 10.0);
    // matrix[3] holds the x shift, 1 from the translation above. The points stay untransformed,
    // which is why points[1].x is 2.0 and not 3.0.
    EXPECT_DOUBLE_EQ(image->matrix[3], 1.0);
    EXPECT_DOUBLE_EQ(image->points[1].x, 2.0);
    EXPECT_DOUBLE_EQ(image->points[1].y, -1.0);
    EXPECT_EQ(image->name, "") << "only primary elements and groups are called copies";
    ASSERT_NE(image->descriptor, nullptr);
    ASSERT_NE(image->descriptor->treeIcon, nullptr);
    EXPECT_EQ(image->descriptor->treeIcon->GetWidth(), 15); // alive after its source went
}

// Reference groups hold pointers to elements that belong elsewhere. Their copy lists the same
// pointer instead of cloning the element, and destroying the copy must leave that element alive.
TEST_F(cloneFileTest, ReferenceGroupCopyRefersToTheSameElements)
{
    entityPrimary *a = makePrimary(&project, project.rootGroup, "a", {{0, 0, 0, 0}});
    project.rootGroup->addChild(a, nullptr, false, false);
    entityReferenceGroup references(&project, nullptr);
    references.addChild(a, nullptr, false, false);
    std::unique_ptr<entityBase> copy(references.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type, ENTITY_TYPE_REFERENCE_GROUP);
    ASSERT_EQ(static_cast<entityGroup *>(copy.get())->getChildCount(), 1);
    EXPECT_EQ(static_cast<entityGroup *>(copy.get())->children.front(), a);
    // Destroys the copy first; the checks after it read the element, which would be freed memory
    // if the copy owned its children.
    copy.reset();
    EXPECT_EQ(project.rootGroup->getChild(true), a) << "still owned by its group";
    EXPECT_EQ(a->name, "a");
}

TEST_F(cloneFileTest, ActiveGroupCopiesOnlyItsOwnChildren)
{
    entityGroup active(&project, nullptr);
    active.type = ENTITY_TYPE_SPLIT_GROUP;
    active.addChild(makePrimary(&project, &active, "own", {{0, 0, 0, 0}}), nullptr, false, false);
    entityPrimary *piece = makePrimary(&project, &active, "piece", {{0, 0, 0, 0}});
    // Sharing the group's serial is what makes cloneChildren pass over this child while the group
    // has the split type; "own" keeps a serial of its own and is copied.
    piece->serial = active.serial;
    active.addChild(piece, nullptr, false, false);

    entityGroup destination(&project, nullptr);
    entityBase::cloneChildren(&destination, &active, &destination);
    ASSERT_EQ(destination.getChildCount(), 1);
    EXPECT_EQ(destination.children.front()->name, "Copy of own");
    // Same two children, other type: as a plain group both are copied, so the type and the serial
    // decide together.
    active.type = ENTITY_TYPE_GROUP;

    // A plain group copies everything.
    entityGroup all(&project, nullptr);
    entityBase::cloneChildren(&all, &active, &all);
    EXPECT_EQ(all.getChildCount(), 2);
}

} // namespace
