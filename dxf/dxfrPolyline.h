// POLYLINE: a 2D or 3D polyline, polygon mesh or polyface mesh whose VERTEX
// entities follow it up to a SEQEND (when group code 66 is not 0). Flags
// (70): 1 closed (in M for meshes), 8 3D polyline, 16 polygon mesh, 32 mesh
// closed in N, 64 polyface mesh. Mesh M and N counts (71, 72), smooth
// densities (73, 74) and smooth surface type (75).
#ifndef DXFR_POLYLINE_H
#define DXFR_POLYLINE_H

#include <vector>

#include "dxf/dxfrExtrusionEntity.h"
#include "dxf/dxfrVertex.h"

class dxfrPolyline : public dxfrExtrusionEntity {
public:
    enum PolylineFlags : int16_t {
        closedM = 1,
        polyline3D = 8,
        polygonMesh = 16,
        closedN = 32,
        polyfaceMesh = 64,
    };
    // Bulges smaller than this are drawn straight.
    static constexpr double minimumBulge = 0.001;

    int32_t kind() const override { return dxfrKindPolyline; }
    bool isKindOf(int32_t k) const override { return k == dxfrKindPolyline || dxfrExtrusionEntity::isKindOf(k); }
    const char *dxfName() const override { return "POLYLINE"; }
    bool takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool) override;
    bool findValue(int32_t code, dxfrValue &out, int index = 0) const override;
    void setLayer(dxfrLayer *layer) override;
    // The callback for the polyline (its answer is not used); with
    // visitVertices the control points, vertices and face records.
    bool visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data) override;

    const dxfrVec3 &point() const { return point_; }
    int16_t polylineFlags() const { return polylineFlags_; }
    const std::vector<dxfrPtr<dxfrVertex>> &vertices() const { return vertices_; }
    const std::vector<dxfrPtr<dxfrVertex>> &faces() const { return faces_; }
    const std::vector<dxfrPtr<dxfrVertex>> &controlPoints() const { return controlPoints_; }

    int64_t estimatedPoints() const override;

protected:
    bool writeOwnFields(dxfrOutput &out) const override;
    // The vertices, spline frame control points and face records, then
    // the SEQEND, when vertices follow.
    bool writeChildren(dxfrOutput &out) const override;
    bool readTail(dxfrInput &in) override;
    // 2D/3D polylines: the vertex walk (result lines). Meshes: all vertices
    // and quads of four indices, each ended by -1; polyface meshes: the
    // vertices and each face record's indices (result faces). Faces whose
    // indices fall outside the vertices are left out.
    int tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                       double &thickness) const override;

private:
    int tessellateMesh(dxfrVec3Array &vertices, std::vector<int32_t> &indices) const;

    dxfrVec3 point_{0, 0, 0};
    int16_t polylineFlags_ = 0;
    int16_t meshM_ = 0;
    int16_t meshN_ = 0;
    int16_t smoothM_ = 0;
    int16_t smoothN_ = 0;
    int16_t surfaceType_ = 0;
    std::vector<dxfrPtr<dxfrVertex>> vertices_;
    std::vector<dxfrPtr<dxfrVertex>> faces_;
    std::vector<dxfrPtr<dxfrVertex>> controlPoints_;
    dxfrPtr<dxfrEntity> seqEnd_;
};

#endif
