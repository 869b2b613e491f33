/*
 * Exercises the life of single model elements: construction, placement in memory, descriptors, the
 * input of a primary element, cloning and deletion. The tests build elements against the project
 * of the shared fixture and then read the elements' fields together with hostCalls and
 * pluginCalls, where tree, translation and plug-in calls are recorded. Passing a parent to a
 * constructor does not insert the element there; addChild does, and removeAll(true) on the root
 * group later frees what was added. A clone belongs to whoever called clone(), so the tests hold
 * it in a unique_ptr and may delete it before or after its source.
 */
#include "modelTestSupport.h"

#include "model/entityAdditional.h"
#include "model/entityImage.h"
#include "model/entityInput.h"
#include "model/entityMoveGroup.h"
#include "model/entityPostproc.h"
#include "model/entityReferenceGroup.h"
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#include "model/entitySplitGroup.h"
#include "model/resultCodes.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

class entityTest : public modelTest {};

TEST_F(entityTest, EveryConstructionTakesTheNextSerial)
{
    // The three are made back to back because any element constructed in between would take a
    // serial too. The comparisons are relative, since the count depends on what was constructed
    // earlier.
    entityBase first(&project, nullptr);
    entityPrimary second(&project, nullptr);
    entityGroup third(&project, nullptr);
    EXPECT_EQ(second.serial, first.serial + 1);
    EXPECT_EQ(third.serial, first.serial + 2);
}

TEST_F(entityTest, ConstructionDefaults)
{
    entityBase e(&project, project.rootGroup);
    EXPECT_EQ(e.type, ENTITY_TYPE_PLAIN);
    EXPECT_EQ(e.parent, project.rootGroup);
    EXPECT_EQ(e.pen, project.pens[0]);
    EXPECT_EQ(e.dotSettings, &project.customDot);
    EXPECT_EQ(e.copiesX, 1u);
    EXPECT_EQ(e.copiesZ, 1u);
    // Distances are held in units of 1/10000 mm, so the defaults are 10 mm in X, 6 mm in Y and -3
    // mm in Z.
    EXPECT_EQ(e.copyDistanceX, 100000);
    EXPECT_EQ(e.copyDistanceY, 60000);
    EXPECT_EQ(e.copyDistanceZ, -30000);
    EXPECT_EQ(e.treeSelected, 1);
    EXPECT_EQ(e.treeExpanded, 1);
    EXPECT_FALSE(e.treeItem.IsOk());
    EXPECT_EQ(e.geometryValid, 0);
    // A fatal check, because the next lines read through the pointer. Index 3 holds the X
    // translation, as the clone test shows by moving a matrix by 9.
    ASSERT_NE(e.matrix, nullptr);
    EXPECT_EQ(e.matrix[0], 1);
    EXPECT_EQ(e.matrix[3], 0);

    entityAdditional extra(&project, &e);
    EXPECT_EQ(extra.type, ENTITY_TYPE_ADDITIONAL);
    EXPECT_EQ(extra.upToDate, 1);
    // Differs from the base default of 1 checked above: the derived constructor changes it after
    // the base constructor has run.
    EXPECT_EQ(extra.treeExpanded, 0);
    EXPECT_EQ(entityPostproc(&project, &e).type, ENTITY_TYPE_POSTPROC);
    EXPECT_EQ(entityInput(&project, &e).type, ENTITY_TYPE_INPUT);
}

using elementMaker = std::function<entityBase *(projectData *, bool nothrow)>;

// Gives a factory with the element kind fixed at compile time, so that one loop can treat all
// kinds alike. The two forms of new select different allocation functions, and the placement has
// to hold for both.
template <class kind> elementMaker makerOf()
{
    return [](projectData *project, bool nothrow) -> entityBase * {
        return nothrow ? new (std::nothrow) kind(project, project->rootGroup) : new kind(project, project->rootGroup);
    };
}

// Whatever the heap hands out, every kind of element, made by either form
// of new, lies where its structure fields start a cache line, keeps its
// fields, and goes back to the heap whole when deleted (the sanitizers
// check the block that is freed).
TEST_F(entityTest, EveryKindStartsItsStructureFieldsOnACacheLine)
{
    const std::vector<elementMaker> kinds = {
        makerOf<entityBase>(),           makerOf<entityPrimary>(),    makerOf<entityGroup>(),
        makerOf<entityReferenceGroup>(), makerOf<entitySplitGroup>(), makerOf<entityMoveGroup>(),
        makerOf<entitySliceGroup>(),     makerOf<entityImage>(),      makerOf<entityScannerBitmap>(),
        makerOf<entityAdditional>(),     makerOf<entityInput>(),      makerOf<entityPostproc>(),
    };
    for (size_t k = 0; k < kinds.size(); ++k) {
        // Blocks of different sizes in between move the heap's offsets.
        std::vector<std::unique_ptr<char[]>> spacers;
        std::vector<entityBase *> made;
        for (int i = 0; i < 8; ++i) {
            // Sizes run 1, 17, 33 up to 113 bytes. The spacers live until the next kind, so the
            // heap cannot hand the same block out again and undo the shift.
            spacers.emplace_back(new char[16 * static_cast<size_t>(i) + 1]);
            // Odd rounds use the nothrow form, which gives four elements per form and kind.
            entityBase *element = kinds[k](&project, i % 2 == 1);
            ASSERT_NE(element, nullptr);
            made.push_back(element);
            const auto at = reinterpret_cast<uintptr_t>(element);
            // The structure fields must meet the line boundary, not the element itself. With a
            // line of 64 bytes and fields starting at offset 40, for instance, an element would
            // have to begin 24 bytes past a boundary.
            EXPECT_EQ((at + ENTITY_STRUCTURE_BEGIN) % ENTITY_CACHE_LINE, 0u) << "kind " << k << ", element " << i;
            EXPECT_EQ(at % alignof(entityBase), 0u);
            EXPECT_EQ(element->parent, project.rootGroup);
            EXPECT_EQ(element->pen, project.pens[0]);
        }
        // The elements name the root group as parent but were never added to it, so nothing else
        // frees them. Deleting through the base pointer must find the start of the real block for
        // each kind.
        for (entityBase *element : made)
            delete element;
    }
}

TEST_F(entityTest, WithoutAProjectThereIsNoPenUntilOneIsSet)
{
    entityGroup selection(nullptr, nullptr);
    EXPECT_EQ(selection.pen, nullptr);
    EXPECT_EQ(selection.dotSettings, nullptr);
    // A group makes its own descriptor when it has a parent, as a later test shows; this one has
    // neither parent nor project.
    EXPECT_EQ(selection.descriptor, nullptr);
    selection.setProject(&project);
    EXPECT_EQ(selection.project, &project);
    EXPECT_EQ(selection.dotSettings, &project.customDot);
}

TEST_F(entityTest, BindingWithoutAPlugInHostFindsNothing)
{
    // With no services to ask, bindPlugin must report failure and leave both pointers null, not a
    // half-bound element.
    setPluginServices(nullptr);
    entityPrimary e(&project, nullptr);
    EXPECT_EQ(e.bindPlugin("priplugins/libaxisdrive.so"), RESULT_NOT_FOUND);
    EXPECT_EQ(e.plugin, nullptr);
    EXPECT_EQ(e.descriptor, nullptr);
}

TEST_F(entityTest, AnOwnedDescriptorGoesWithItsElementASharedOneStays)
{
    // Lives on the stack and outside the element's scope, so an element that deleted it would free
    // memory that never came from the heap.
    entityDescriptor shared;
    *shared.name = "Library";
    {
        entityPrimary e(&project, nullptr);
        e.descriptor = &shared;
    }
    EXPECT_EQ(*shared.name, "Library");
    // The address sanitizer reports an owned descriptor that is not freed.
    auto *e = new entityPrimary(&project, nullptr);
    // The argument 1 marks the descriptor as owned, which makes the element's destructor
    // responsible for it.
    e->descriptor = new entityDescriptor(1);
    delete e;
}

TEST_F(entityTest, DescriptorCopiesShareTheImages)
{
    std::unique_ptr<wxBitmap> icon(new wxBitmap(15, 15));
    entityDescriptor source;
    *source.name = "Counter";
    *source.helpText = "Counts";
    source.treeIcon = icon.get();
    source.flags = DESCRIPTOR_FLAG_NO_INPUT;
    source.interfaceBits = DESCRIPTOR_IF_TAKES_INPUT;
    std::unique_ptr<entityDescriptor> copy(source.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->owned, 1);
    EXPECT_EQ(copy->version, 1u);
    EXPECT_EQ(*copy->name, "Counter");
    EXPECT_EQ(*copy->helpText, "Counts");
    // The texts are separate objects, so either descriptor can go first; only the image pointers
    // are shared.
    EXPECT_NE(copy->name, source.name);
    EXPECT_EQ(copy->treeIcon, icon.get());
    EXPECT_EQ(copy->flags, DESCRIPTOR_FLAG_NO_INPUT);
    EXPECT_EQ(copy->interfaceBits, DESCRIPTOR_IF_TAKES_INPUT);
    // The copy is deleted while the icon is still held here. If it freed the shared image, the
    // next check would read a dead bitmap and the unique_ptr would free it again.
    copy.reset();
    EXPECT_TRUE(icon->IsOk());

    // Resetting drops the image pointers and flags but keeps the name.
    source.reset(0);
    EXPECT_EQ(source.treeIcon, nullptr);
    EXPECT_EQ(source.flags, 0u);
    EXPECT_EQ(*source.name, "Counter");
}

TEST_F(entityTest, GroupsWithAParentDescribeThemselves)
{
    // Has to be set before the group is constructed, because the constructor looks up the
    // translated name.
    hostCalls.translations["Group"] = "Gruppe";
    entityGroup child(&project, project.rootGroup);
    ASSERT_NE(child.descriptor, nullptr);
    EXPECT_EQ(child.descriptor->owned, 1);
    EXPECT_EQ(*child.descriptor->name, "Gruppe");
    ASSERT_NE(child.descriptor->treeIcon, nullptr);
    EXPECT_EQ(child.descriptor->treeIcon->GetWidth(), 15);
    EXPECT_EQ(child.descriptor->treeIcon->GetHeight(), 15);
    EXPECT_EQ(child.descriptor->toolbarImage, nullptr);
    EXPECT_DOUBLE_EQ(child.topLeft.x, 1e9);
}

TEST_F(entityTest, SetInputNamesAnInputAfterItsKindOnlyForPrimaryElements)
{
    // Present to show that it is not used: the input must be called "Counter" although a
    // translation exists.
    hostCalls.translations["Counter"] = "Zaehler";
    // The input keeps a pointer to this descriptor, so it is declared before the owner and
    // outlives it.
    entityDescriptor counter;
    *counter.name = "Counter";

    entityPrimary owner(&project, nullptr);
    auto *input = new entityInput(&project, &owner);
    owner.setInput(input, &counter, true, true);
    EXPECT_EQ(owner.getInput(), input);
    EXPECT_EQ(input->name, "Counter"); // the kind's name as it is
    EXPECT_EQ(input->descriptor, &counter);
    EXPECT_EQ(hostCalls.count("add"), 1);
    EXPECT_EQ(hostCalls.tree[0].position, -1);
    EXPECT_EQ(hostCalls.count("select"), 1);

    // Without the tree nothing about the input changes.
    auto *quiet = new entityInput(&project, &owner);
    owner.setInput(quiet, &counter, false, false);
    EXPECT_EQ(owner.getInput(), quiet);
    EXPECT_TRUE(quiet->name.empty());
    EXPECT_EQ(quiet->descriptor, nullptr);

    entityGroup group(&project, nullptr);
    // A group does not take the input, so the test stays its owner. Had the group stored it, both
    // would free it.
    auto stray = std::make_unique<entityInput>(&project, &group);
    group.setInput(stray.get(), &counter, true, false);
    EXPECT_EQ(group.input, nullptr);
    EXPECT_EQ(group.getInput(), nullptr);
}

class cloneTest : public modelTest {};

TEST_F(cloneTest, APrimaryElementIsCopiedWithEverythingItOwns)
{
    hostCalls.translations["Copy of "] = "Kopie von ";
    entityDescriptor library;
    *library.name = "Line";

    auto *source = makePrimary(&project, project.rootGroup, "Line 4", {{1, 2, 3, 0}, {4, 5, 6, VADO_PT_JUMP}});
    project.rootGroup->addChild(source, nullptr, false, false);
    source->descriptor = &library;
    source->plugin = fakeLibrary(1);
    source->pluginInstanceCreated = 1;
    // These values differ from the constructor's, such as 77 against -30000 for the Z distance and
    // pen 1 against pen 0, so a field that clone() forgets shows up as its default.
    source->layer = 3;
    source->flags = ENTITY_FLAG_NOT_PROCESSED;
    source->copiesY = 4;
    source->copyDistanceZ = 77;
    source->sequenceNumber = 12;
    source->sliceCopyId = 2;
    source->pen = project.pens[1];
    vado_matrix_translate(source->matrix, 9, 0, 0);
    source->treeItem = itemOf(1);
    source->attachments = new entityGroup(&project, nullptr);
    for (const char *n : {"first", "second"}) {
        // The parent of an attachment is the element it is attached to, not the group that lists
        // it.
        auto *a = new entityAdditional(&project, source);
        a->name = n;
        a->plugin = fakeLibrary(2);
        a->pluginInstanceCreated = 1;
        source->attachments->addChild(a, nullptr, false, false);
    }
    auto *input = new entityInput(&project, source);
    input->name = "counter";
    source->setInput(input, nullptr, false, false);

    std::unique_ptr<entityBase> copyHolder(source->clone());
    ASSERT_TRUE(copyHolder);
    auto *copy = static_cast<entityPrimary *>(copyHolder.get());
    EXPECT_EQ(copy->type, ENTITY_TYPE_PRIMARY);
    EXPECT_EQ(copy->name, "Kopie von Line 4");
    EXPECT_NE(copy->serial, source->serial);
    EXPECT_EQ(copy->parent, source->parent);
    EXPECT_EQ(copy->layer, 3);
    EXPECT_EQ(copy->flags, ENTITY_FLAG_NOT_PROCESSED);
    EXPECT_EQ(copy->copiesY, 4u);
    EXPECT_EQ(copy->copyDistanceZ, 77);
    EXPECT_EQ(copy->sequenceNumber, 12u);
    EXPECT_EQ(copy->sliceCopyId, 2);
    EXPECT_EQ(copy->pen, project.pens[1]);
    EXPECT_EQ(copy->plugin, source->plugin);
    ASSERT_NE(copy->descriptor, nullptr);
    // The source only borrows the library's descriptor, yet the copy gets one of its own and so
    // does not depend on the library's lifetime.
    EXPECT_NE(copy->descriptor, &library);
    EXPECT_EQ(copy->descriptor->owned, 1);
    EXPECT_EQ(*copy->descriptor->name, "Line");
    EXPECT_EQ(copy->matrix[3], 9);
    // Derived geometry is not carried over: the copy starts without transformed points and marked
    // as not valid, so it never shares the source's buffer.
    EXPECT_EQ(copy->geometryValid, 0);
    EXPECT_EQ(copy->transformedPoints, nullptr);
    // The source was given a tree item above. The copy is not in the tree yet and must not point
    // at the source's entry.
    EXPECT_FALSE(copy->treeItem.IsOk());
    ASSERT_EQ(copy->pointCount, 2u);
    ASSERT_NE(copy->points, source->points);
    EXPECT_EQ(copy->points[1].y, 5);
    EXPECT_EQ(copy->points[1].flags, VADO_PT_JUMP);

    ASSERT_NE(copy->attachments, nullptr);
    ASSERT_EQ(copy->attachments->getChildCount(), 2);
    entityBase *firstCopy = copy->attachments->getChild(true);
    EXPECT_EQ(firstCopy->name, "first"); // attachments keep their names
    // The parent is moved to the new element; left as it was, it would dangle once the source is
    // deleted.
    EXPECT_EQ(firstCopy->parent, copy);
    ASSERT_NE(copy->getInput(), nullptr);
    EXPECT_NE(copy->getInput(), input);
    EXPECT_EQ(copy->getInput()->parent, copy);
    EXPECT_EQ(copy->getInput()->name, "counter");

    // Each copy got its own plug-in instance.
    EXPECT_EQ(pluginCalls.count("clone:Line 4"), 1);
    EXPECT_EQ(pluginCalls.count("clone:first"), 1);
    EXPECT_EQ(pluginCalls.count("clone:second"), 1);
    // Cloning leaves the tree alone; showing the copy is up to the caller.
    EXPECT_EQ(hostCalls.count("add"), 0);

    // Deleted while the source is still alive. Attachments keep their names in the copy, so
    // "delete:first" counted once can only come from the copy's attachment.
    copyHolder.reset();
    EXPECT_EQ(pluginCalls.count("delete:Kopie von Line 4"), 1);
    EXPECT_EQ(pluginCalls.count("delete:first"), 1);
    EXPECT_TRUE(project.rootGroup->contains(source));
    project.rootGroup->removeAll(true);
}

TEST_F(cloneTest, AGroupCopyOwnsCopiesOfItsChildren)
{
    auto *group = new entityGroup(&project, project.rootGroup);
    group->name = "g";
    project.rootGroup->addChild(group, group->descriptor, false, false);
    auto *inner = new entityGroup(&project, group);
    inner->name = "inner";
    group->addChild(inner, nullptr, false, false);
    // A leaf two levels down shows that cloning recurses and sets parents anew at each level.
    inner->addChild(makePrimary(&project, inner, "leaf", {{1, 1, 0, 0}}), nullptr, false, false);
    group->addChild(makePrimary(&project, group, "side", {{2, 2, 0, 0}}), nullptr, false, false);

    std::unique_ptr<entityBase> copyHolder(group->clone());
    ASSERT_TRUE(copyHolder);
    auto *copy = static_cast<entityGroup *>(copyHolder.get());
    EXPECT_EQ(copy->type, ENTITY_TYPE_GROUP);
    EXPECT_EQ(copy->name, "Copy of g");
    ASSERT_EQ(copy->getChildCount(), 2);
    auto *innerCopy = static_cast<entityGroup *>(copy->getChild(true));
    EXPECT_NE(innerCopy, inner);
    EXPECT_EQ(innerCopy->parent, copy);
    // Children of a group get the prefix at each level, unlike attachments, which keep their
    // names.
    EXPECT_EQ(innerCopy->name, "Copy of inner");
    ASSERT_EQ(innerCopy->getChildCount(), 1);
    EXPECT_EQ(innerCopy->getChild(true)->parent, innerCopy);
    EXPECT_EQ(innerCopy->getChild(true)->name, "Copy of leaf");
    ASSERT_NE(copy->descriptor, nullptr);
    EXPECT_NE(copy->descriptor, group->descriptor);

    // The copy outlives its source.
    project.rootGroup->removeAll(true);
    // The source's points are freed by now, so this read works only if the copy has its own array.
    EXPECT_EQ(innerCopy->getChild(true)->points[0].x, 1);
}

TEST_F(cloneTest, AFailedPlugInInstanceAbandonsTheCopy)
{
    auto *source = makePrimary(&project, project.rootGroup, "refused", {{0, 0, 0, 0}});
    project.rootGroup->addChild(source, nullptr, false, false);
    source->plugin = fakeLibrary(1);
    source->pluginInstanceCreated = 1;
    // Set after the source is complete, so that only the instance requested by clone() is refused.
    pluginCalls.cloneResult = 0x1007;
    // Callers must expect null here as well as for kinds that cannot be copied. The source stays
    // in the root group, untouched.
    EXPECT_EQ(source->clone(), nullptr);
    // The half-made copy is gone without a delete for an instance that
    // was never made.
    EXPECT_EQ(pluginCalls.count("delete:Copy of refused"), 0);
}

TEST_F(cloneTest, KindsWithoutACopyGiveNull)
{
    entityBase plain(&project, nullptr);
    EXPECT_EQ(plain.clone(), nullptr);
}

} // namespace
