#pragma once

// The settings each reader asks for in its parameter dialog, with the values
// the dialogs start from. The readers' cores take them as they are (and keep
// them inside the dialogs' ranges), so that tests, benchmarks and fuzzers run
// them without a display.

// HPGL: millimetres per plotter unit (0.0001 to 100) and whether single dots
// become the project's custom dot.
struct hpglImportSettings {
    double unitSize = 0.01;
    bool useCustomDot = false;
};

// CSV and XYZ point lists.
enum csvFormat : int {
    CSV_FORMAT_XY_PARAMETERS = 0, // x, y (um), ON, pen parameters
    CSV_FORMAT_XYZ_PARAMETERS = 1, // x, y, z (um), ON, pen parameters
    CSV_FORMAT_XY_CLOUD = 2, // x, y (mm): one connected path
    CSV_FORMAT_XYZ_CLOUD = 3, // x, y, z (mm): one dot per row
    CSV_FORMAT_XY_GEOMETRY = 4, // x, y (mm): one connected path
    CSV_FORMAT_XYZ_GEOMETRY = 5 // x, y, z (mm): one connected path
};
constexpr int CSV_FORMAT_COUNT = 6;

struct csvImportSettings {
    int format = CSV_FORMAT_XY_PARAMETERS;
    char separator = ';';
    bool useCustomDot = false;
    double scaleFactor = 1.0; // 0.001 to 500

    // What the dialog starts from: ".xyz" files start on "XYZ Geometry"
    // with the blank as separator.
    static csvImportSettings defaults(bool xyz)
    {
        csvImportSettings s;
        if (xyz) {
            s.format = CSV_FORMAT_XYZ_GEOMETRY;
            s.separator = ' ';
        }
        return s;
    }
};

// DXF: segments of a full circle (3 to 100) and whether POINT entities
// become the project's custom dot.
struct dxfImportSettings {
    int segmentCount = 24;
    bool useCustomDot = false;
};

// STL and RWX meshes: the factor on every coordinate read (0.001 to 250) and
// the slicing parameters of the slice group the import builds: distance
// (0.001 to 100 mm) and offset (0 to 100 mm) of the layers, the direction
// (from the top down, else from the bottom up) and whether the layers keep
// their height (else they lie at z = 0).
struct sliceableImportSettings {
    double importScale = 10.0;
    double sliceDistance = 1.0;
    double sliceOffset = 0.25;
    bool topToBottom = true;
    bool real3D = true;
};
