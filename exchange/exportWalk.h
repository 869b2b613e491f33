#pragma once

// The order in which the exports visit the project's elements (the
// exports' rule of the element walk, model/elementWalk.h): the root group's
// children in list order; a group's children (in list order, at any depth)
// in its place, then its attachments; a primary element's own points, then
// its attachments. Each element once: reference copies are not multiplied
// out, and reference groups are passed over, since the elements they refer
// to are visited where they belong.
//
// An element contributes points when it is a primary, additional-geometry
// or post-processing element with points, neither its "Process geometry" is
// off (flag bit 0) nor it is output through its group (flag bit 1). Its
// transformed points are brought up to date first when they are not.

#include <cstdint>
#include <functional>

class entityBase;
class projectData;

// Calls visit for every contributing element in export order; a non-zero
// result of visit ends the walk and is returned.
int forEachExportedElement(projectData *project, const std::function<int(entityBase *)> &visit);

// Rounds half away from zero into the 32-bit range; false when the value is
// not finite or lies beyond that range. An export never writes a clamped
// number: it fails with RESULT_INVALID_DATA instead.
bool exportRound(double value, int32_t &out);
