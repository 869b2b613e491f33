#pragma once

// The set-up of the main window command and property panel tests: the real
// main window with its canvas switcher, a scratch directory that also
// serves as the user's home (the default configuration goes there), and
// element builders.
//
// The program shares its process with other canvas tests that may register
// their own global environment; everything here is therefore set up lazily
// and only when nobody did it before.

#include "app/appTestSupport.h"
#include "app/guiEnvironment.h"

#include "canvas/DrawCanvas.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "document/projectDocument.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "model/vadoProject.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// The shared process state of the window tests, made once.
inline void ensureWindowTestProcess()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    wxSetAssertHandler(reportAssertion);
    setenv("LC_ALL", "C", 1);
    wxInitAllImageHandlers();
    static unexpectedDialogHook lastResort;
    lastResort.Register();
    setHostServices(&windowTestHost());
}

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a file dialog proposed when it opened.
struct fileDialogRecord {
    wxString message;
    wxString directory;
    wxString fileName;
    wxString wildcard;
    long style = 0;
    int shown = 0;
};

// A file dialog expectation that records the dialog and then answers like
// wxExpectModal<wxFileDialog>: the path is chosen and OK returned, or the
// dialog is cancelled.
class recordedFileDialog : public wxExpectModalBase<wxFileDialog> {
public:
    recordedFileDialog(fileDialogRecord *record, const wxString &path, int answer = wxID_OK)
        : record(record), path(path), answer(answer)
    {}

protected:
    int OnInvoked(wxFileDialog *dialog) const override
    {
        record->message = dialog->GetMessage();
        record->directory = dialog->GetDirectory();
        record->fileName = dialog->GetFilename();
        record->wildcard = dialog->GetWildcard();
        record->style = dialog->GetWindowStyle();
        ++record->shown;
        if (answer == wxID_OK)
            dialog->SetPath(path);
        return answer;
    }

private:
    fileDialogRecord *record;
    wxString path;
    int answer;
};

// One test: a fresh, shown main window on an empty, saved project; HOME is
// a scratch directory of its own for the duration.
class windowCommandsTest : public ::testing::Test {
protected:
    windowCommandsTest() : dir(scratchName("").c_str()), home(scratchName("-home").c_str()) {}

    // The test's name as one folder name: a test of a table is named
    // "behaviour/row", which would otherwise make a folder inside another.
    static std::string scratchName(const char *suffix)
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char &c : name)
            if (c == '/')
                c = '-';
        return name + suffix;
    }

    void SetUp() override
    {
        ensureWindowTestProcess();
        const char *userHome = std::getenv("HOME");
        savedHome = userHome ? userHome : "";
        hadHome = userHome != nullptr;
        setenv("HOME", home.path.c_str(), 1);
        testProject()->projectSaved = true;
        testProject()->projectEmpty = true;
        tovaResourceBundle::clearTable();
        recordedExit() = exitRecord();
        openWindow(oemTexts());
    }

    // The window of the test, as start-up shows it, with the OEM texts
    // given; one that is open goes first.
    void openWindow(const oemTexts &branding)
    {
        if (testWindow()) {
            testProject()->projectSaved = true;
            testWindow()->Destroy();
            flushPendingDeletes();
        }
        newMainWindow(branding);
        testWindow()->Show();
        testWindow()->ResetProjectOnCanvas();
        ASSERT_NE(canvasSwitcher(), nullptr);
        canvas = canvasSwitcher()->GetMainCanvas();
        ASSERT_NE(canvas, nullptr);
    }

    void TearDown() override
    {
        if (testWindow()) {
            testProject()->projectSaved = true;
            testWindow()->Destroy();
            flushPendingDeletes();
        }
#if !QV_EDITION_TOOL
        setUserDefaultsReader(nullptr);
#endif
        tovaResourceBundle::clearTable();
        if (hadHome)
            setenv("HOME", savedHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

    // A mouse event at a view pixel of the canvas (h to the right, v
    // upwards), through its mouse dispatch, as the pointer would send it.
    static void mouseAtPixel(DrawCanvasBase *target, wxEventType type, int h, int v, bool leftHeld = false)
    {
        wxMouseEvent event(type);
        event.m_x = h;
        event.m_y = target->ParentHeight() - v;
        event.m_leftDown = leftHeld || type == wxEVT_LEFT_DOWN;
        event.m_rightDown = type == wxEVT_RIGHT_DOWN;
        event.SetEventObject(target);
        target->OnMouseEvent(event);
    }

    // The same at a model point of any 2D canvas; h and v are the view's
    // horizontal and vertical model axes (top: x, y; right: y, z; front: x, z).
    static void mouseOn(DrawCanvasBase *target, wxEventType type, double h, double v, bool leftHeld = false)
    {
        const bool right = target->ViewKind() == VIEW_RIGHT;
        const int px = right ? target->MmToPixelY(h) : target->MmToPixelX(h);
        const int py = target->ViewKind() == VIEW_TOP ? target->MmToPixelY(v) : target->MmToPixelZ(v);
        mouseAtPixel(target, type, px, py, leftHeld);
    }

    // The point tolerance a paint gives at 4 pixels per millimetre with the
    // default pen (2 x its spot or tool radius in pixels + 3).
#if QV_EDITION_TOOL
    static constexpr int PAINTED_DOT_TOLERANCE = 5;
#else
    static constexpr int PAINTED_DOT_TOLERANCE = 4;
#endif

    // Draws the view off screen as its paint handler does, the first fit
    // already done so that the view keeps its scale. A paint is what sets
    // the view's point tolerance, from the pens of the elements it draws.
    static void paintView(DrawCanvasBase *view)
    {
        view->Document()->firstFit().initialFitPending = false;
        const wxSize size = view->GetClientSize();
        wxBitmap target(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1));
        wxMemoryDC dc(target);
        view->PreparePaintDC(dc);
        view->Draw(dc);
    }

    // Unlike windowTestSupport.h's runMenu, this one leaves the toolkit's
    // events that follow the command unrun: the commands tests read the
    // window's geometry as the command left it, before the window manager
    // answers.
    void runMenu(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        testWindow()->OnMenu(command);
    }

    // A primary element of two points in the root group with a tree item;
    // the project is then changed and not empty, as after drawing it.
    entityPrimary *addLine(const char *name, double x0, double y0, double x1, double y1)
    {
        static entityDescriptor lineKind(0);
        *lineKind.name = "Line";
        auto *element = new entityPrimary(testProject(), testProject()->rootGroup);
        element->name = name;
        element->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
        element->points = vado_geom_realloc(nullptr, 2);
        element->points[0] = geometryPoint{};
        element->points[1] = geometryPoint{};
        element->points[0].x = x0;
        element->points[0].y = y0;
        element->points[1].x = x1;
        element->points[1].y = y1;
        element->pointCount = 2;
        element->updateGeometry(true);
        testProject()->rootGroup->addChild(element, &lineKind, true, false);
        testProject()->projectEmpty = false;
        markProjectChanged(testProject());
        return element;
    }

    int elementCount() const
    {
        return testProject()->rootGroup->getChildCount();
    }

    // The project files; no other files appear here.
    scratchDir dir;
    // The user's home during the test (the default configuration, and
    // whatever the toolkit keeps there).
    scratchDir home;
    // The project folder without a trailing separator.
    wxString folder() const
    {
        return wxString::FromUTF8(dir.path.string());
    }
    DrawCanvas *canvas = nullptr;

private:
    std::string savedHome;
    bool hadHome = false;
};
