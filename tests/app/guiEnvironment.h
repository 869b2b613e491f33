#pragma once

// The set-up shared by the window tests: a project record, the program's
// host with the test's answers (which records the end of the process
// instead of ending the run), a C locale for the translation choice, and a
// last-resort hook that dismisses any dialog no test expected.

#include "guiTestSupport.h"

#include "app/EntityPanel.h"
#include "app/MainApp.h"
#include "app/MainWin.h"
#include "app/guiHostServices.h"
#include "app/oemTexts.h"
#include "canvas/DrawCanvasSwitcher.h"
#include "document/projectDocument.h"
#include "exchange/importHelpers.h"
#include "model/entityPrimary.h"
#include "model/projectData.h"
#if !QV_EDITION_TOOL
#include "model/entityScannerBitmap.h"
#include "model/entitySliceGroup.h"
#endif
#include "model/resultCodes.h"
#include "support/guiTestHost.h"
#if !QV_EDITION_TOOL
#include "support/heldCallsJudge.h"
#endif
#include "widgets/tovaResourceBundle.h"

#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/modalhook.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>

inline exitRecord &recordedExit()
{
    return windowTestHost().exits;
}

// A German user's locale when the run asks for one (QV_TEST_GERMAN=1), in
// place before the toolkit starts: called in a static initialiser, as the
// test program's main starts the toolkit after static initialisation.
// Whether the program is a German user's.
inline bool germanUserIfAsked()
{
    const char *wanted = std::getenv("QV_TEST_GERMAN");
    if (!wanted || std::strcmp(wanted, "1") != 0)
        return false;
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", "de_DE.UTF-8", 1);
    return true;
}

// While it lives, file dialogs are shown for real instead of being
// dismissed: the test reads what GTK shows in them and answers them through
// the X server.
class fileDialogsShown {
public:
    fileDialogsShown() { on() = true; }
    ~fileDialogsShown() { on() = false; }
    fileDialogsShown(const fileDialogsShown &) = delete;
    fileDialogsShown &operator=(const fileDialogsShown &) = delete;
    static bool &on()
    {
        static bool shown = false;
        return shown;
    }
};

// The dialogs a test's own hook lets the program show for real (the
// toolkit's choosers, worked through the X server while they are modal).
inline std::set<const wxDialog *> &dialogsShownForReal()
{
    static std::set<const wxDialog *> shown;
    return shown;
}

class unexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog *dialog) override
    {
        if (fileDialogsShown::on() && dynamic_cast<wxFileDialog *>(dialog))
            return wxID_NONE;
        if (dialogsShownForReal().count(dialog))
            return wxID_NONE;
        ADD_FAILURE() << "unexpected modal dialog \"" << dialog->GetTitle().utf8_string() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog *) override {}
};

// A failed toolkit assertion fails the test instead of opening a box.
inline void reportAssertion(const wxString &file, int line, const wxString &function, const wxString &condition,
                            const wxString &message)
{
    ADD_FAILURE_AT(file.utf8_string().c_str(), line) << "wx assertion " << condition.utf8_string() << " in "
                                                     << function.utf8_string() << ": " << message.utf8_string();
}

class guiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        wxSetAssertHandler(reportAssertion);
        setenv("LC_ALL", "C", 1);
        wxInitAllImageHandlers();
        lastResort.Register();
        setHostServices(&windowTestHost());
    }
    void TearDown() override
    {
        setHostServices(nullptr);
        lastResort.Unregister();
    }

private:
    unexpectedDialogHook lastResort;
};

#if !QV_EDITION_TOOL
// No device chosen and no stored device configuration: the device choices
// survive the project defaults, so a test that depends on them starts
// without.
inline void forgetDeviceChoices(projectData *project)
{
    for (uint8_t *path : {project->scannerCardPath, project->motionController1Path, project->motionController2Path})
        std::memset(path, 0, DEVICE_PATH_FIELD_SIZE);
    project->cardBlock.clear();
    project->motion1Block.clear();
    project->motion2Block.clear();
}

// The built-in defaults without any device: no choice kept, no card set up.
inline void defaultsWithoutDevices(projectData *project)
{
    forgetDeviceChoices(project);
    project->cardConfig.deviceKind = DEVICE_KIND_NONE;
    setProjectDefaults(project);
}
#endif

// The main window the test opened (by start-up or newMainWindow()): the one
// the test host serves; null while none is open.
inline MainWin *testWindow()
{
    return windowTestHost().window();
}
// Its widgets; null while no window is open.
inline EntityPanel *windowTree()
{
    return testWindow() ? testWindow()->ElementTree() : nullptr;
}
inline wxStatusBar *windowStatusBar()
{
    return testWindow() ? testWindow()->StatusBar() : nullptr;
}
inline wxToolBar *windowToolBar()
{
    return testWindow() ? testWindow()->ToolBar() : nullptr;
}
inline wxDialog *windowPenDialog()
{
    return testWindow() ? testWindow()->PenSettingsDialog() : nullptr;
}

// The translation table of the test host (what start-up loads for the
// program); installs the given one for as long as the object lives.
class installedTranslations {
public:
    explicit installedTranslations(std::unique_ptr<tovaResourceBundle> table)
        : saved(windowTestHost().replaceTranslations(std::move(table)))
    {}
    ~installedTranslations() { windowTestHost().replaceTranslations(std::move(saved)); }
    installedTranslations(const installedTranslations &) = delete;
    installedTranslations &operator=(const installedTranslations &) = delete;

private:
    std::unique_ptr<tovaResourceBundle> saved;
};

// A table with the files of the named translation bases (relative to the
// run folder, wherever the test program was started) for the locale, loaded
// in that order.
inline std::unique_ptr<tovaResourceBundle> loadedTranslations(const wxString &locale,
                                                              std::initializer_list<const char *> bases)
{
    auto table = std::make_unique<tovaResourceBundle>("no/such/base");
    for (const char *base : bases)
        table->loadForLocale(wxString(QV_RUN_DIR) + "/" + base, locale);
    return table;
}

// The program's German tables installed while the result lives; none (the
// English texts stay) when german is false.
inline std::unique_ptr<installedTranslations> germanTablesIf(bool german)
{
    if (!german)
        return nullptr;
    return std::make_unique<installedTranslations>(
        loadedTranslations("de_DE", {"translations/corvane", "translations/common"}));
}

// Runs the check once in English and once in German, each traced.
inline void inEnglishAndGerman(const std::function<void(bool german)> &check)
{
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        const auto tables = germanTablesIf(german);
        check(german);
    }
}

// The selection of the main window's document.
inline entityGroup &windowSelection()
{
    return testWindow()->Document().selection();
}
// The main window's interactive creation.
inline interactiveCreationState &windowCreation()
{
    return testWindow()->Document().creation();
}

// The record the tests hand to the main windows they open: one for the test
// program, made on first use.
inline projectData *fixtureProject()
{
    static projectData *record = new projectData();
    return record;
}

// The project of the window tests: the main window's while there is one
// (start-up makes its own), else the fixture's.
inline projectData *testProject()
{
    return testWindow() ? testWindow()->Document().project() : fixtureProject();
}

#if !QV_EDITION_TOOL
// A slice group of one layer (a line of two points at height 1) added to the
// test's project, as the CLI export writes it.
inline entitySliceGroup *addOneLayerSliceGroup()
{
    auto *group = new entitySliceGroup(testProject(), testProject()->rootGroup);
    testProject()->rootGroup->addChild(group, nullptr, false, false);
    auto *layer = new entityPrimary(testProject(), group);
    appendPoint(layer, 0, 0, 1, true);
    appendPoint(layer, 5, 0, 1, true);
    layer->updateGeometry(true);
    group->addChild(layer, nullptr, false, false);
    group->params.layerCount = 1;
    return group;
}

// A scanner bitmap of a grey picture of 40 by 30 pixels, 40 mm wide and
// 30 mm high, drawn with the first pen, added to the test's project.
inline entityScannerBitmap *addScannerBitmap()
{
    auto *bitmap = new entityScannerBitmap(testProject(), testProject()->rootGroup);
    auto *picture = new wxImage(40, 30);
    picture->SetRGB(wxRect(0, 0, 40, 30), 90, 90, 90);
    EXPECT_EQ(bitmap->setImage(picture), RESULT_OK);
    bitmap->descriptor = new entityDescriptor(1);
    bitmap->pen = testProject()->pens.empty() ? nullptr : testProject()->pens[0];
    bitmap->points[1].x = 40;
    bitmap->points[1].y = -30;
    bitmap->updateGeometry(true);
    testProject()->rootGroup->addChild(bitmap, nullptr, false, false);
    return bitmap;
}
#endif

// The parts of the test's main window that the tests look at: its canvas
// switcher, its parameter notebook with the "None" page, and the property
// panel's parts that the canvases share; null without a main window (or
// before the main canvas built the panel).
inline DrawCanvasSwitcher *canvasSwitcher()
{
    return testWindow() ? testWindow()->CanvasSwitcher() : nullptr;
}
inline wxNotebook *parameterNotebook()
{
    return testWindow() ? testWindow()->ParameterNotebook() : nullptr;
}
inline wxWindow *emptyParameterPage()
{
    return testWindow() ? testWindow()->EmptyParameterPage() : nullptr;
}
inline wxWindow *geometryPage()
{
    return canvasSwitcher() ? canvasSwitcher()->PanelParts().geometryPage : nullptr;
}
inline wxGrid *coordinatesGrid()
{
    return canvasSwitcher() ? canvasSwitcher()->PanelParts().coordinatesGrid : nullptr;
}
// Layer n's visibility box (null without one).
inline wxCheckBox *layerVisibleBox(int layer)
{
    return canvasSwitcher() ? canvasSwitcher()->PanelParts().layerVisibleBoxes[layer] : nullptr;
}

// A main window over the fixture's project, as start-up builds it, serving
// the test host (and so the test's window from now on), showing the OEM
// texts given.
inline MainWin *newMainWindow(const oemTexts &branding = oemTexts())
{
    return new MainWin(std::make_unique<projectDocument>(fixtureProject()), windowTestHost(), branding);
}

// Each test starts from a saved, empty project and English texts; its
// windows show no OEM branding unless it gives them some.
class guiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testProject()->projectSaved = true;
        testProject()->projectEmpty = true;
        tovaResourceBundle::clearTable();
        recordedExit() = exitRecord();
    }
    void TearDown() override
    {
        if (MainWin *window = testWindow()) {
            testProject()->projectSaved = true;
            window->Destroy();
            flushPendingDeletes();
        }
        tovaResourceBundle::clearTable();
    }
#if !QV_EDITION_TOOL
    // Every wait for an IO plug-in ends when it answers, or when the test
    // holds one of its calls, never because the machine is slow.
    heldCallsJudge judge;
#endif
    // A main window as start-up builds it, shown, with the OEM texts given.
    MainWin *openMainWindow(const oemTexts &branding = oemTexts())
    {
        MainWin *window = newMainWindow(branding);
        window->Show();
        return window;
    }
};
