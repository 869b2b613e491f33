// Process > Mark through the program's main window, on the simulated scanner
// card and motion controller, whose transcript file shows what the job
// sent: for a group of each kind the lines the canvas draws are the lines
// the job marks (the pieces of a split group put back by the motions, each
// repetition of a move group where its contents lie, a keystone correction
// undone), before and after the project is saved and opened again. The
// frames of the move groups carry a hatch of our hatch plug-in.
#include "commandsTestSupport.h"
#include "drawnAndMarkedSupport.h"
#include "pluginToolsTestSupport.h"

#include "devices/devicesTestSupport.h"
#include "model/pluginServices.h"
#include "model/resultCodes.h"
#include "output/deviceSetup.h"
#include "output/markSession.h"
#include "output/ui/DlgMark.h"

#include <wx/bmpbuttn.h>
#include <wx/testing.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

using namespace drawnAndMarked;

namespace {

// Presses Mark in the dialog the command opened, waits for the one pass to
// end and closes the dialog.
class markOnce : public wxExpectModalBase<DlgMark, markOnce> {
public:
    explicit markOnce(bool *done) : done(done) {}

protected:
    int OnInvoked(DlgMark *dialog) const override
    {
        EXPECT_TRUE(dialog->markButton->IsEnabled()) << "the devices are open";
        wxCommandEvent press(wxEVT_BUTTON, dialog->markButton->GetId());
        press.SetEventObject(dialog->markButton);
        dialog->markButton->GetEventHandler()->ProcessEvent(press);
        // The threads hand their calls to the GUI thread; a bounded wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        markSession *job = dialog->session();
        while (!(job->passesDone.load() == 1 && !job->marking.load()) && std::chrono::steady_clock::now() < until) {
            wxTheApp->ProcessPendingEvents();
            wxMilliSleep(2);
        }
        wxTheApp->ProcessPendingEvents();
        *done = job->passesDone.load() == 1;
        return wxID_CANCEL;
    }

private:
    bool *done;
};

// The lines the card marked, as its transcript file lists the blocks, chunk
// by chunk: a chunk ends with each execute (one goes before the data of
// every motion element, one at the end of the job).
std::vector<std::vector<stroke>> markedChunks(const std::string &path)
{
    std::vector<std::vector<stroke>> chunks(1);
    std::ifstream in(path);
    std::string line;
    double lastX = 0, lastY = 0;
    while (std::getline(in, line)) {
        if (line.rfind("block execute", 0) == 0) {
            chunks.emplace_back();
            continue;
        }
        unsigned length = 0, valid = 0, start = 0, count = 0;
        if (std::sscanf(line.c_str(), "block vector len=%u valid=0x%x start=%u n=%u", &length, &valid, &start,
                        &count) != 4)
            continue;
        bool first = true;
        for (size_t at = line.find('('); at != std::string::npos; at = line.find('(', at + 1)) {
            int x = 0, y = 0, z = 0;
            if (std::sscanf(line.c_str() + at, "(%d,%d,%d)", &x, &y, &z) != 3)
                continue;
            const double mx = x * 0.001, my = y * 0.001;
            // The first point of a run is jumped to; every later one is
            // marked to, while the laser is on.
            if ((valid & VECTOR_LASER_ON) && !(start && first))
                chunks.back().push_back({lastX, lastY, mx, my});
            lastX = mx;
            lastY = my;
            first = false;
        }
    }
    return chunks;
}

class MarkCommand : public addElementsTest {
protected:
    void SetUp() override
    {
        addElementsTest::SetUp();
        transcriptPath = dir.file("marked.txt");
        pen = testProject()->pens[0];
        pen->onColour = MARK;
        pen->penFlags &= ~PEN_FLAG_OFF_MOVES;
        pen->spotSize = 0;
        centreWorkingArea(*testProject());
        card = libraryIn(cardLibs, "flowplugins/libsimcard.so");
        motion = libraryIn(motionLibs, "flowplugins/libsimmotion.so");
        ASSERT_NE(card, nullptr);
        ASSERT_NE(motion, nullptr);
        hatchLibrary = need(additionalPluginLibs, "libhatch.so");
    }
    void TearDown() override
    {
        closeDeviceDriver();
        if (testWindow())
            forgetDeviceChoices(testProject());
        addElementsTest::TearDown();
    }

    // Process > Mark through the main window, with fresh devices (the card
    // empties its transcript file when it is opened); the card's chunks.
    std::vector<std::vector<stroke>> markThroughTheWindow()
    {
        closeDeviceDriver();
        // The devices the project chooses: the card writing its transcript
        // file, and a motion controller for the motion elements.
        setPath(testProject()->scannerCardPath, "flowplugins/libsimcard.so");
        storeConfig(card, testProject()->cardBlock,
                    {{"executionTime", "0"}, {"transcriptFile", transcriptPath.c_str()}});
        setPath(testProject()->motionController1Path, "flowplugins/libsimmotion.so");
        storeConfig(motion, testProject()->motion1Block, {{"moveTime", "0"}});
        EXPECT_TRUE(setupDevices(testProject()));
        // The card's record set the working area to its field; the groups
        // were built, and are undone, about the centred one.
        centreWorkingArea(*testProject());
        canvas->SelectElement(nullptr, false);
        bool done = false;
        wxTEST_DIALOG(runMenu(ID_MENU_MARK), markOnce(&done));
        EXPECT_TRUE(done) << "one pass marked";
        return markedChunks(transcriptPath);
    }

    // The block the motion plug-in holds for a motion element.
    const motionParams &motionOf(entityBase *element)
    {
        motionParams &block = blocks[element];
        block = savedMotionBlock(element);
        return block;
    }

    // What the main window's canvas draws against what the Mark command
    // marked.
    void expectMarkedAsDrawn()
    {
        const std::vector<stroke> onCanvas = drawnStrokes(testWindow(), *testProject());
        std::vector<std::vector<stroke>> chunks = markThroughTheWindow();
        std::vector<stroke> marked;
        putBack(
            testProject()->rootGroup->children.back(), chunks,
            [&](entityBase *element) -> const motionParams & { return motionOf(element); }, marked);
        expectSameGeometry(onCanvas, marked);
    }

    // The row's group with a hatch of our plug-in on its frame (the first
    // element of its contents), brought up to date as the tool leaves it.
    builder hatched(builder build)
    {
        return [this, build](projectData &p, entityGroup *root, penData *with) {
            build(p, root, with);
            auto *group = static_cast<entityGroup *>(root->children.back());
            entityBase *frame = group->children.front();
            ASSERT_NE(hatchLibrary, nullptr);
            entityBase *hatch = hatchLibrary->createElement(frame, &p, false);
            ASSERT_NE(hatch, nullptr);
            // Lines 5 mm apart at 45 degrees, in the plug-in's stored form.
            const uint8_t settings[] = {'H', 'T', 'C', 'H', 0,    0,    0,    1, 0x40, 0x14, 0, 0,
                                        0,   0,   0,   0,   0x40, 0x46, 0x80, 0, 0,    0,    0, 0};
            ASSERT_EQ(plugins().setLoadedData(hatch, settings, sizeof settings), RESULT_OK);
            root->updateGeometries(&p, frame, false, nullptr);
        };
    }

    std::string transcriptPath;
    penData *pen = nullptr;
    ExternalIOLib *card = nullptr;
    ExternalIOLib *motion = nullptr;
    vadoExternalIOLib *hatchLibrary = nullptr;
    std::map<entityBase *, motionParams> blocks;
};

} // namespace

TEST_F(MarkCommand, WhatTheCanvasDrawsIsWhatMarkMarksBeforeAndAfterReopening)
{
    const std::vector<drawnRow> rows = {
        {"plain group with copies", addPlainGroup},
        {"reference group", reference(false)},
        {"split along X", split(SPLIT_MODE_X, SPLIT_OPTION_LEFT_TO_RIGHT)},
        {"move along Y with a hatch", hatched(move(MOVE_MODE_Y, 0x2A20))},
        {"move radial with keystone and a hatch",
         hatched(move(MOVE_MODE_RADIAL, MOVE_OPTION_LEFT_TO_RIGHT | MOVE_OPTION_RADIAL_HORIZONTAL | 0x2000, 150000))},
    };
    const wxString file = dir.wx("marked.zizer");
    for (const drawnRow &row : rows) {
        SCOPED_TRACE(row.name);
        testWindow()->ResetProjectOnCanvas();
        pen = testProject()->pens[0];
        pen->onColour = MARK;
        pen->penFlags &= ~PEN_FLAG_OFF_MOVES;
        pen->spotSize = 0;
        row.build(*testProject(), testProject()->rootGroup, pen);
        ASSERT_FALSE(HasFatalFailure());
        {
            SCOPED_TRACE("as built");
            expectMarkedAsDrawn();
        }
        ASSERT_EQ(vadoProject().save(file, testProject(), false), RESULT_OK);
        ASSERT_TRUE(testWindow()->LoadProjectOnCanvas(file));
        {
            SCOPED_TRACE("saved and opened again");
            expectMarkedAsDrawn();
        }
    }
}

namespace {

// The main canvas opens the mark dialog over itself, on the selection.
class markDialogSeen : public wxExpectModalBase<DlgMark, markDialogSeen> {
public:
    explicit markDialogSeen(wxWindow **parent) : parent(parent) {}

protected:
    int OnInvoked(DlgMark *dialog) const override
    {
        *parent = dialog->GetParent();
        return wxID_CANCEL;
    }

private:
    wxWindow **parent;
};

TEST_F(MarkCommand, TheMainCanvasOpensTheMarkDialogOverItself)
{
    closeDeviceDriver();
    setPath(testProject()->scannerCardPath, "flowplugins/libsimcard.so");
    storeConfig(card, testProject()->cardBlock, {{"executionTime", "0"}});
    EXPECT_TRUE(setupDevices(testProject()));
    wxWindow *parent = nullptr;
    wxTEST_DIALOG(canvas->OpenMarkDialog(), markDialogSeen(&parent));
    EXPECT_EQ(parent, canvas);
    // The collections the canvas would make exist once, made before it.
    EXPECT_NE(cardLibs, nullptr);
    EXPECT_NE(motionLibs, nullptr);
}

} // namespace
