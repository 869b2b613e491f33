#pragma once

// The outline that the pilot-laser preview traces: a temporary element,
// never part of the project, whose transformed points hold the outline in
// mm. It covers exactly what a mark job on the same elements marks: the
// elements the job walk reaches (groups, reference copies with their
// offsets, additional geometry), not those it leaves out (geometry not
// processed, output by a group, no geometry of its own, light-table
// images), and empty groups add nothing. Every element's part ends with a
// jump, so the preview never draws a line between two elements.
//
// Reads the element tree without writing to it (the modal mark dialog
// keeps it unchanged), so it may run on the pilot thread.

#include "vado.h"

class entityBase;
class projectData;

enum : int {
    OUTLINE_TOTAL = 0, // one rectangle around everything ("Use total projects outline")
    OUTLINE_ELEMENTS = 1, // a rectangle per element, or its 1 to 3 points ("Use individual element outlines")
    OUTLINE_SHAPES = 2 // the elements' own points ("Use real element shapes")
};

// One element's outline at a copy offset (mm), appended to *points
// (*count points, a libvado array): an element with 1 to 3 points adds
// them, any other its bounding rectangle (upper left, upper right, lower
// right, lower left, upper left, at its largest Z). False when memory ran
// out; the array is then as it was.
bool appendOutline(geometryPoint **points, int *count, const entityBase *element, double dx, double dy, double dz);
// One element's own points at a copy offset, their flags kept; a scanner
// bitmap adds its rectangle. The last point added jumps.
bool appendShape(geometryPoint **points, int *count, const entityBase *element, double dx, double dy, double dz);
// A closed rectangle of five points at height z, the last one jumping.
bool appendRectangle(geometryPoint **points, int *count, double minX, double minY, double maxX, double maxY, double z);

// Moves every point of the outline by the project's pilot correction about
// the working area's centre C: x' = (x - C.x) * factorX / 1e6 + offsetX /
// 1000 + C.x, the same in y; z stays.
void applyPilotCorrection(geometryPoint *points, int count, const projectData *project);

// Builds the outline of everything a job on `source` marks, for an outline
// mode, with the pilot correction applied, into target's transformed
// points (replacing what it held). RESULT_OK, RESULT_NO_MEMORY, or
// RESULT_INVALID_DATA for a tree the job walk would refuse (nesting or
// copies beyond its limits); target then holds no points.
int buildPilotOutline(entityBase *target, entityBase *source, int mode, const projectData *project);
