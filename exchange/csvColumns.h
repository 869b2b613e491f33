#pragma once

// The pen columns of the CSV point lists, shared by the reader and the
// export: after x, y (and z) and the ON column, one column per pen value, in
// this order, each optional from the right when read. The pen field holds
// the file's value times penUnits (power: the file has percent, the pen
// percent x 1000); values read are rounded half away from zero. Each edition
// has its own columns: the laser pen's speeds and delays, or the tool pen's
// speeds, delays and five custom parameters with two reserved columns that
// are written as 0 and ignored when read.

#include "model/penData.h"

#include <cstddef>
#include <cstdint>

struct csvPenColumn {
    const char *title; // the header's column title, without quotes
    int32_t *(*field)(penData &pen); // null: a reserved column
    double penUnits; // field = file value x penUnits
    bool decimals; // written with six decimals
};

#define QV_CSV_FIELD(expression) [](penData &pen) -> int32_t * { return &pen.expression; }

#if QV_EDITION_TOOL
inline const csvPenColumn CSV_PEN_COLUMNS[] = {
    {"Power [%]", QV_CSV_FIELD(power), 1000, true},
    {"Frequency [Hz]", QV_CSV_FIELD(frequency), 1, false},
    {"OffSpeed [um/s]", QV_CSV_FIELD(jumpSpeed), 1, false},
    {"OnSpeed [um/s]", QV_CSV_FIELD(markSpeed), 1, false},
    {"ToolOffDelay [usec]", QV_CSV_FIELD(toolOffDelay), 1, false},
    {"ToolOnDelay [usec]", QV_CSV_FIELD(toolOnDelay), 1, false},
    {"reserved", nullptr, 1, false},
    {"reserved", nullptr, 1, false},
    {"PolyDelay [usec]", QV_CSV_FIELD(inPolygonDelay), 1, false},
    {"Cust 1", QV_CSV_FIELD(customParams[0]), 1, false},
    {"Cust 2", QV_CSV_FIELD(customParams[1]), 1, false},
    {"Cust 3", QV_CSV_FIELD(customParams[2]), 1, false},
    {"Cust 4", QV_CSV_FIELD(customParams[3]), 1, false},
    {"Cust 5", QV_CSV_FIELD(customParams[4]), 1, false},
};
// The separators of the line under the titles, for formats 0 and 1.
constexpr size_t CSV_SEPARATOR_LINE[2] = {11, 12};
#else
inline const csvPenColumn CSV_PEN_COLUMNS[] = {
    {"Power [%]", QV_CSV_FIELD(power), 1000, true},
    {"Frequency [Hz]", QV_CSV_FIELD(frequency), 1, false},
    {"JumpSpeed [um/s]", QV_CSV_FIELD(jumpSpeed), 1, false},
    {"MarkSpeed [um/s]", QV_CSV_FIELD(markSpeed), 1, false},
    {"LaserOffDelay [usec]", QV_CSV_FIELD(laserOffDelay), 1, false},
    {"LaserOnDelay [usec]", QV_CSV_FIELD(laserOnDelay), 1, false},
    {"JumpDelay [usec]", QV_CSV_FIELD(jumpDelay), 1, false},
    {"MarkDelay [usec]", QV_CSV_FIELD(markDelay), 1, false},
    {"PolyDelay [usec]", QV_CSV_FIELD(inPolygonDelay), 1, false},
};
constexpr size_t CSV_SEPARATOR_LINE[2] = {6, 7};
#endif

#undef QV_CSV_FIELD

constexpr size_t CSV_PEN_COLUMN_COUNT = sizeof(CSV_PEN_COLUMNS) / sizeof(CSV_PEN_COLUMNS[0]);

// ON values of a row: the segment after the point is a jump (0) or marked
// (1), or the point is a single dot (2).
enum : int { CSV_ON_JUMP = 0, CSV_ON_MARK = 1, CSV_ON_DOT = 2 };
