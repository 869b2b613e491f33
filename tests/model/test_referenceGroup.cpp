/*
 * Checks that a reference group lists elements without owning them: adding, removing, destroying
 * and detaching through it change its list and leave the elements, their attachments, names and
 * tree items as they were. Transformations do pass through to the elements. The tests share one
 * small tree, and a group that was not added to this tree is deleted by the test itself.
 */
#include "modelTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityReferenceGroup.h"

namespace {

// The tree under the root group is owner, which holds element and nested; nested holds inner. The
// element has one attachment, so a wrongful destroy would show in the attachment count as well as
// in the owner's list.
class referenceGroupTest : public modelTest {
protected:
    entityGroup *owner = nullptr;
    entityPrimary *element = nullptr;
    entityGroup *nested = nullptr;
    entityPrimary *inner = nullptr;

    void SetUp() override
    {
        modelTest::SetUp();
        owner = new entityGroup(&project, project.rootGroup);
        project.rootGroup->addChild(owner, nullptr, false, false);
        element = makePrimary(&project, owner, "element", {{1, 1, 0, 0}, {3, 4, 0, VADO_PT_JUMP}});
        owner->addChild(element, nullptr, false, false);
        element->attachments = new entityGroup(&project, nullptr);
        element->attachments->addChild(new entityAdditional(&project, element), nullptr, false, false);
        nested = new entityGroup(&project, owner);
        owner->addChild(nested, nullptr, false, false);
        inner = makePrimary(&project, nested, "inner", {{0, 0, 0, 0}});
        nested->addChild(inner, nullptr, false, false);
    }
};

TEST_F(referenceGroupTest, IsNamedAndTypedAsAReferenceGroup)
{
    hostCalls.translations["Reference Group"] = "Referenzgruppe";
    entityReferenceGroup references(&project, owner);
    EXPECT_EQ(references.type, ENTITY_TYPE_REFERENCE_GROUP);
    EXPECT_EQ(references.name, "Referenzgruppe");
    ASSERT_NE(references.descriptor, nullptr);
    // The descriptor keeps the plain name "Group"; the translated text goes into the group's own
    // name.
    EXPECT_EQ(*references.descriptor->name, "Group");
}

TEST_F(referenceGroupTest, AddingOnlyRefersAndChangesNothingElse)
{
    auto *references = new entityReferenceGroup(&project, owner);
    // A marker no real bounding box would give: any recalculation from the element's points would
    // replace the 77.
    references->topLeft.x = 77;
    const uint32_t counter = references->nameCounter;
    entityDescriptor kind;
    *kind.name = "Kind";
    // With an empty name and a descriptor passed in, an add that named or typed the element would
    // be seen in the checks below.
    element->name.clear();
    EXPECT_EQ(references->addChild(element, &kind, true, true), 1);
    // The same element may be listed twice; the returned number is the count after the add, first
    // 1 and then 2.
    EXPECT_EQ(references->addChild(element, &kind, true, true), 2);
    EXPECT_EQ(references->getChildCount(), 2);
    EXPECT_TRUE(element->name.empty());
    EXPECT_EQ(element->descriptor, nullptr);
    EXPECT_TRUE(hostCalls.tree.empty());
    EXPECT_DOUBLE_EQ(references->topLeft.x, 77);
    EXPECT_EQ(references->nameCounter, counter);
    references->updateBoundingBox(nullptr);
    EXPECT_DOUBLE_EQ(references->topLeft.x, 77);

    // One removal drops every reference to the element.
    references->removeChild(element, false);
    EXPECT_EQ(references->getChildCount(), 0);
    EXPECT_TRUE(owner->contains(element));
    // The group was not added to the owner, so no other group deletes it.
    delete references;
}

TEST_F(referenceGroupTest, RemovingWithDestroyDestroysNothingItRefersTo)
{
    auto *references = new entityReferenceGroup(&project, owner);
    references->addChild(element, nullptr, false, false);
    references->addChild(nested, nullptr, false, false);
    // Destroy is asked for, yet only the reference goes: the attachment and the nested child are
    // counted afterwards to show that neither element was taken apart.
    references->removeChild(element, true);
    references->removeChild(nested, true);
    EXPECT_EQ(references->getChildCount(), 0);
    EXPECT_TRUE(owner->contains(element));
    EXPECT_EQ(element->attachments->getChildCount(), 1);
    EXPECT_EQ(nested->getChildCount(), 1);
    EXPECT_EQ(element->name, "element");

    references->addChild(element, nullptr, false, false);
    references->addChild(inner, nullptr, false, false);
    references->removeAll(true);
    EXPECT_EQ(references->getChildCount(), 0);
    EXPECT_EQ(inner->name, "inner");
    delete references;
}

TEST_F(referenceGroupTest, DetachingKeepsTheTreeItemAndTheBox)
{
    auto *references = new entityReferenceGroup(&project, owner);
    // A valid item and a marker in the box, so that clearing the one or recomputing the other
    // would be noticed.
    element->treeItem = itemOf(3);
    references->addChild(element, nullptr, false, false);
    references->topLeft.y = 5;
    references->detachChild(element, true);
    EXPECT_EQ(references->getChildCount(), 0);
    EXPECT_TRUE(element->treeItem.IsOk());
    EXPECT_EQ(hostCalls.count("remove"), 0);
    EXPECT_DOUBLE_EQ(references->topLeft.y, 5);
    delete references;
}

TEST_F(referenceGroupTest, DeletingAReferenceGroupLeavesEveryReferencedElementAlive)
{
    // A reference group owned by the same group as the elements it refers
    // to, as a move group builds it; it stands after them in the list, so
    // the referenced elements are already gone when it is destroyed.
    auto *references = new entityReferenceGroup(&project, owner);
    references->treeItem = itemOf(9);
    references->addChild(element, nullptr, false, false);
    references->addChild(inner, nullptr, false, false);
    element->treeItem = itemOf(4);
    owner->addChild(references, nullptr, false, false);

    // Destroys the reference group itself while it still lists two elements; the element's own
    // tree item has to survive this.
    owner->removeChild(references, true);
    EXPECT_TRUE(owner->contains(element));
    EXPECT_TRUE(element->treeItem.IsOk());
    EXPECT_EQ(nested->getChildCount(), 1);
    EXPECT_EQ(element->attachments->getChildCount(), 1);

    // A new one, since the removal above has deleted the first.
    references = new entityReferenceGroup(&project, owner);
    references->addChild(element, nullptr, false, false);
    owner->addChild(references, nullptr, false, false);
    // The whole owner goes: each element is destroyed exactly once.
    project.rootGroup->removeAll(true);
    EXPECT_EQ(project.rootGroup->getChildCount(), 0);
}

TEST_F(referenceGroupTest, TransformsActOnTheReferencedElements)
{
    auto *references = new entityReferenceGroup(&project, nullptr);
    references->addChild(element, nullptr, false, false);
    references->translate(10, 0, 0, true);
    element->updateGeometry(true);
    // The first point stands at x = 1, and the translation by 10 made through the references
    // brings it to 11.
    EXPECT_DOUBLE_EQ(element->transformedPoints[0].x, 11);
    delete references;
    EXPECT_TRUE(owner->contains(element));
}

} // namespace
