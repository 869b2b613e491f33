#pragma once

// Fixtures of the import and export tests: recording services for the
// element model and the import's windows, a project with the built-in
// defaults, temporary files, and readers of the elements that an import
// made.

#include <gtest/gtest.h>

#include "exchange/importHelpers.h"
#include "exchange/importUi.h"
#include "model/entityGroup.h"
#include "model/hostServices.h"
#include "model/penData.h"
#include "model/projectData.h"
#include "support/headlessHost.h"

#include <wx/string.h>

#include <string>
#include <vector>

// Answers the dialogs with fixed settings and records every call.
class recordingImportUi : public importUi {
public:
    hpglImportSettings hpgl;
    csvImportSettings csv;
    bool csvFromDefaults = true; // start from the dialog's values for the file kind
    dxfImportSettings dxf;
    sliceableImportSettings sliceable;
    bool sliceableFromDefaults = true; // keep the dialog's start values
    bool sliceableThreeD = false; // what the last mesh dialog was told
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    int pensRemovedFrom = -1;

    void askHPGLImport(hpglImportSettings &settings) override;
    void askCSVImport(csvImportSettings &settings, bool xyz) override;
    void askDXFImport(dxfImportSettings &settings) override;
    void askSliceableImport(sliceableImportSettings &settings, bool threeD) override;
    void showErrorText(const wxString &message) override;
    void clearCanvasSelection() override { calls.push_back("clearCanvasSelection"); }
    void clearTreeSelection() override { calls.push_back("clearTreeSelection"); }
    void pensRemoved(int firstIndex) override;

    int count(const std::string &call) const;
};

// A project with the built-in defaults and the recording host installed;
// the project flags are reset before each test.
class importTest : public ::testing::Test {
protected:
    headlessHost hostCalls;
    recordingImportUi ui;
    projectData project;
    importList list; // the test's import list, destroyed after the test
    std::string folder; // a fresh temporary folder of the test

    void SetUp() override;
    void TearDown() override;

    // Writes the bytes to folder/name and returns the path.
    std::string writeFile(const std::string &name, const std::string &contents);
    // Empties the list and puts the default pen's element in, as the driver
    // starts it.
    void startList();
};

// What the tests compare: one point with its jump bit.
struct pointRecord {
    double x, y, z;
    bool jump;
};

std::vector<pointRecord> pointsOf(const entityBase *element);
// The element of the list that carries the project's pen with that index;
// null when none does.
entityBase *elementOfPen(const importList &list, const projectData &project, int penIndex);
// The leaf elements below the group, depth first.
std::vector<entityBase *> leavesOf(entityGroup *group);

// Reads a whole file.
std::string readFileText(const std::string &path);
// The names in a folder ("." and ".." left out), sorted.
std::vector<std::string> folderEntries(const std::string &folder);

// A binary DXF drawing of one line from the origin to (x, 0): one-byte
// group codes, NUL-terminated texts and little-endian doubles.
std::string binaryDxfLine(double x);

// Compares point lists to the tolerance (mm).
void expectPoints(const std::vector<pointRecord> &actual, const std::vector<pointRecord> &expected, const char *what,
                  double tolerance = 1e-9);
