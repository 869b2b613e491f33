#pragma once

// Cuts a facet mesh with horizontal planes into layer outlines. Headless:
// the slice group and the benchmark call it; it touches no element.
//
// The mesh is a point list in which every facet is a run of consecutive
// points ended by a point with VADO_PT_JUMP (or the end of the list); the
// consecutive points of a run are its edges, so a closed triangle is four
// points, the first repeated.
//
// Plane k lies at z0 - k*s (from the top) or z0 + k*s (from the bottom),
// computed from k each time, never by repeated addition, with
//   z0 = zmax - 1e-7 - offset   or   z0 = zmin + 1e-7 + offset.
//
// One tie rule decides every crossing: a vertex lies above plane z when
// its z >= z, else below. An edge crosses when its ends lie on different
// sides, so each crossing is found once, an edge lying in the plane gives
// nothing, and a vertex on the plane is the crossing point itself (taken
// exactly). The crossing of a shared edge is computed from its lower end to
// its upper end, so the facets on both sides get the same point. Segments
// shorter than the coordinate resolution (0.0001 mm) are not made.
//
// Facets are bucketed by their z range: the work is linear in facets plus
// crossings, never facets times planes.

#include "vado.h"

#include <cstdint>
#include <vector>

struct meshSliceSettings {
    bool fromTop = false;
    bool real3D = false; // keep the plane height as z, else z = 0
    double distance = 1.0; // mm between planes, > 0
    double offset = 0.0; // mm from the starting end of the mesh, >= 0
    uint32_t maxLayers = 1000000;
};

struct meshSliceLayer {
    double z = 0; // height of the plane
    geometryPoint *points = nullptr; // libvado array; polylines ended by VADO_PT_JUMP
    int count = 0;
};

// The planes that slicing would make: their number, or -1 when slicing is
// refused (no finite mesh, distance not above 0, offset beyond the mesh,
// more than maxLayers). zmin and zmax are reported when not null, and so
// is the estimate: the span from the first plane to the far end of the
// mesh in whole distances (truncated), one less than the planes as a rule.
int64_t meshSliceLayerCount(const geometryPoint *mesh, uint32_t count, const meshSliceSettings &settings,
                            double *zmin = nullptr, double *zmax = nullptr, int64_t *estimate = nullptr);

// Fills layers (cleared first) with one outline per plane, nearest to the
// starting end first. Returns 0, RESULT_NOT_FOUND when refused or
// RESULT_NO_MEMORY; on failure layers is empty and nothing is left
// allocated.
int sliceMeshLayers(const geometryPoint *mesh, uint32_t count, const meshSliceSettings &settings,
                    std::vector<meshSliceLayer> &layers);

// Releases the arrays of the layers and clears the list.
void releaseMeshSliceLayers(std::vector<meshSliceLayer> &layers);
