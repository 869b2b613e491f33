#pragma once

// The set-up of the tests that drive the element plug-in tools and the
// canvas with the mouse: the main window at a known scale, the tests'
// copies of our plug-ins and their call transcripts, tool clicks and mouse
// events sent through a canvas's mouse dispatch.

#include "commandsTestSupport.h"

#include "app/MainWin.h"
#include "model/entityGroup.h"
#include "model/entityPrimary.h"
#include "model/vadoExternalIOLib.h"

#include <wx/toolbar.h>

#include <string>

namespace {

class addElementsTest : public windowCommandsTest {
protected:
    void SetUp() override
    {
        windowCommandsTest::SetUp();
        windowCreation().interactivePlugin = nullptr;
        windowCreation().creationPending = false;
        windowCreation().interactiveElement = nullptr;
        windowCreation().pointDragMode = false;
        // A known scale: 4 pixels per millimetre, model 0 at pixel 200.
        {
            canvasViewState shown = canvas->GetViewState();
            shown.zoom = 4;
            shown.offsetX = shown.offsetY = shown.offsetZ = 200;
            canvas->SetViewState(shown);
        }
    }

    void TearDown() override
    {
        if (testWindow()) {
            windowCreation().interactivePlugin = nullptr;
            windowCreation().creationPending = false;
            windowCreation().interactiveElement = nullptr;
        }
        if (testWindow())
            windowSelection().clearList();
        windowCommandsTest::TearDown();
    }

    static vadoExternalIOLib *library(vadoExternalIOLibs *list, const char *file)
    {
        if (!list)
            return nullptr;
        for (vadoExternalIOLib *lib : list->libs)
            if (lib->path.EndsWith(wxString("/") + file))
                return lib;
        return nullptr;
    }

    // The library; a failure when our plug-ins are not staged beside the tests.
    vadoExternalIOLib *need(vadoExternalIOLibs *list, const char *file)
    {
        vadoExternalIOLib *lib = library(list, file);
        EXPECT_NE(lib, nullptr) << file << " is not loaded";
        return lib;
    }

    static void hook(vadoExternalIOLib *lib, const char *name, int value)
    {
        auto fn = reinterpret_cast<void (*)(int)>(tova_dlib_get_symbol(lib->handle, name));
        ASSERT_NE(fn, nullptr) << name;
        fn(value);
    }

    static std::string callLog(vadoExternalIOLib *lib)
    {
        using logFn = size_t (*)(char *, size_t);
        auto log = reinterpret_cast<logFn>(tova_dlib_get_symbol(lib->handle, "qv_plugin_call_log"));
        if (!log)
            return std::string();
        std::string text(log(nullptr, 0) + 1, '\0');
        log(text.data(), text.size());
        text.resize(text.size() - 1);
        return text;
    }

    static void record(vadoExternalIOLib *lib, bool on)
    {
        if (auto fn = reinterpret_cast<void (*)(int)>(tova_dlib_get_symbol(lib->handle, "qv_plugin_record_calls")))
            fn(on ? 1 : 0);
        if (auto clear = reinterpret_cast<void (*)()>(tova_dlib_get_symbol(lib->handle, "qv_plugin_clear_call_log")))
            clear();
    }

    // A click on the tool as the toolbar delivers it to the main window.
    void clickTool(vadoExternalIOLib *lib, bool checked)
    {
        wxCommandEvent click(wxEVT_MENU, lib->toolId);
        click.SetInt(checked ? 1 : 0);
        testWindow()->GetEventHandler()->ProcessEvent(click);
    }

    // A mouse event at a model point of the top view, through the canvas's
    // mouse dispatch.
    void mouse(wxEventType type, double x, double y, bool leftHeld = false) { mouseOn(canvas, type, x, y, leftHeld); }

    bool toggled(vadoExternalIOLib *lib) const { return windowToolBar()->GetToolState(lib->toolId); }
    bool idle() const
    {
        return !windowCreation().interactivePlugin && !windowCreation().creationPending &&
               !windowCreation().interactiveElement;
    }
    entityBase *lastElement() const
    {
        return testProject()->rootGroup->children.empty() ? nullptr : testProject()->rootGroup->children.back();
    }
    entityBase *selectedOnly() const
    {
        return windowSelection().getChildCount() == 1 ? windowSelection().getChild(true) : nullptr;
    }
};

} // namespace
