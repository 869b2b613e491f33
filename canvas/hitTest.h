#pragma once

// Finding the element under the pointer on a 2D view. Pure functions of the
// element model, so the mouse handler, the tests and the bench share them.
//
// Distances are in model millimetres and measured only in the axes of the
// view's axis mask (bit 0 x, bit 1 y, bit 2 z): top view 3, right view 6,
// front view 5. Segments, single points and isolated dots are all compared
// in those axes, so a lone point is hit where each view draws it.

#include <functional>

class entityBase;
class entityGroup;

enum : int { HIT_AXIS_X = 1, HIT_AXIS_Y = 2, HIT_AXIS_Z = 4 };

// The axis mask of a view kind (VIEW_TOP 3, VIEW_RIGHT 6, VIEW_FRONT 5);
// 0 for any other view, which hits nothing.
int hitAxisMaskForView(int view);

// Whether the element's drawn geometry passes within tolerance of (x, y, z)
// in the masked axes (inclusive). A group is hit through any of its members,
// recursively (nesting is capped; deeper members are not tested). A segment
// whose start point has flag bit 0 (a jump follows) is not drawn and not
// hit; such a start point counts only as an isolated dot (first point, or
// the point before also ends in a jump). The last point always counts.
bool hitTestElement(const entityBase *element, const double p[3], double tolerance, int axisMask);

// Whether a layer's elements can be hit.
using hitLayerFilter = std::function<bool(int layer)>;

// The top-level element of root under the point, or null: in list order,
// the first child on a visible layer that is hit (light-table images are
// never found, scanner bitmaps only by their box); else the primary element of a hit additional-geometry
// attachment. Nothing found and includeBitmaps: the first scanner bitmap
// whose box holds the point in x and y. A null filter counts every layer
// as visible.
entityBase *findElementIn(entityGroup *root, const double p[3], double tolerance, int axisMask, bool includeBitmaps,
                          hitLayerFilter layerVisible);
