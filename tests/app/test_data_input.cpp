// A data input attached to a Number by its tool: the Number shows the
// input's value at once, and neither a later edit of another element, typed
// with Enter through the X server, nor a later recalculation changes the
// Number's saved record.
// Each edition.
#include "guiEnvironment.h"
#include "windowTestSupport.h"

#include "canvas/DrawCanvas.h"
#include "canvas/propertyPanel.h"
#include "model/chunkWriter.h"
#include "model/entityBase.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/vadoExternalIOLib.h"
#include "widgets/tovaFloatCtrl.h"

#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new guiEnvironment);

// The element's points as it draws them.
std::vector<double> drawnPoints(const entityBase *element)
{
    std::vector<double> values;
    if (element->points)
        for (uint32_t i = 0; i < element->pointCount; ++i)
            values.insert(values.end(), {element->points[i].x, element->points[i].y, element->points[i].z});
    return values;
}

// What Save writes for the element, its data input with it.
std::vector<uint8_t> savedRecord(entityBase *element)
{
    chunkWriter out;
    element->save(testProject(), &out, "ENTY");
    return out.memory();
}

class DataInput : public mainWindowTest {
protected:
    void select(entityBase *element)
    {
        canvas()->SelectElement(nullptr, false);
        canvas()->SelectElement(element, false);
        canvas()->UpdateElementPanel();
        runToolkitEvents();
    }
};

} // namespace

TEST_F(DataInput, ANumberShowsItsNewInputAtOnceAndAnotherEditLeavesItAlone)
{
    vadoExternalIOLib *number = plugin(primaryPluginLibs, "libnumber.so");
    vadoExternalIOLib *serial = plugin(inputPluginLibs, "libserial.so");
    vadoExternalIOLib *rectangles = plugin(primaryPluginLibs, "librectangle.so");
    ASSERT_TRUE(number && serial && rectangles);
    entityBase *rectangle = rectangles->createElement(nullptr, testProject(), false);
    entityBase *shown = number->createElement(nullptr, testProject(), false);
    ASSERT_TRUE(rectangle && shown);
    for (entityBase *element : {rectangle, shown})
        testProject()->rootGroup->updateGeometries(testProject(), element, false, nullptr);
    runToolkitEvents();
    const std::vector<double> ownText = drawnPoints(shown);
    ASSERT_FALSE(ownText.empty());

    // The serial number by its tool, the Number selected.
    select(shown);
    window->ToolBar()->OnLeftClick(serial->toolId, false);
    runToolkitEvents();
    ASSERT_NE(static_cast<entityPrimary *>(shown)->input, nullptr) << "no input attached";
    const std::vector<double> attached = drawnPoints(shown);
    EXPECT_NE(attached, ownText) << "the Number still shows its own text, not its input's";
    const std::vector<uint8_t> record = savedRecord(shown);
    const std::vector<uint8_t> rectangleRecord = savedRecord(rectangle);

    // The rectangle's width typed with Enter: the rectangle changes, the
    // Number does not.
    select(rectangle);
    const double width = rectangle->bottomRight.x - rectangle->topLeft.x;
    ASSERT_GT(width, 0);
    testProject()->projectSaved = true;
    typeAndEnter(canvas()->Panel().sizeFields[0], wxString::FromCDouble(width + 7, 1));
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(runToolkitEventsUntil([&] { return savedRecord(rectangle) != rectangleRecord; }, 10))
        << "the width was not taken";
    EXPECT_FALSE(testProject()->projectSaved);
    EXPECT_EQ(drawnPoints(shown), attached);
    EXPECT_TRUE(savedRecord(shown) == record) << "the edit of the rectangle changed the Number's record";

    // Whatever recalculates the Number later finds it showing its input's
    // value already: nothing of it changes.
    testProject()->rootGroup->updateGeometries(testProject(), shown, false, nullptr);
    runToolkitEvents();
    EXPECT_EQ(drawnPoints(shown), attached);
    EXPECT_TRUE(savedRecord(shown) == record) << "a recalculation changed the Number's record";
}
