/*
 * Reads a POLYLINE with the VERTEX entities that follow it, and turns them into a line run or a
 * list of faces. takeRecord collects the header fields; readTail then sorts the vertices into
 * three lists that the other methods depend on: vertices_ holds the points to draw, faces_ the
 * records that index them, controlPoints_ the spline frame. tessellateInto picks between the line
 * walk and tessellateMesh by the polyline flags. Writing puts the header out first, then the lists
 * and a SEQEND, without which readTail would not find its end.
 */
#include "dxf/dxfrPolyline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dxf/dxfrInput.h"
#include "dxf/dxfrOutput.h"
#include "dxf/dxfrPolylineWalk.h"

bool dxfrPolyline::takeRecord(int32_t code, const dxfrValue &value, dxfrMemoryPool *pool)
{
    switch (code) {
    case 10:
        point_.x = value.asDouble();
        return true;
    case 20:
        point_.y = value.asDouble();
        return true;
    case 30:
        point_.z = value.asDouble();
        return true;
    // Only sets the flag: a later 66 with value 0 does not take it back. Without the flag readTail
    // reads no vertices and writeChildren writes none.
    case 66:
        if (value.asInteger() != 0)
            flags_ |= flagVerticesFollow;
        return true;
    case 70:
        polylineFlags_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 71:
        meshM_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 72:
        meshN_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 73:
        smoothM_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 74:
        smoothN_ = static_cast<int16_t>(value.asInteger());
        return true;
    case 75:
        surfaceType_ = static_cast<int16_t>(value.asInteger());
        return true;
    default:
        return dxfrExtrusionEntity::takeRecord(code, value, pool);
    }
}

bool dxfrPolyline::findValue(int32_t code, dxfrValue &out, int index) const
{
    if (index == 0) {
        switch (code) {
        case 10:
            return answerReal(point_.x, out);
        case 20:
            return answerReal(point_.y, out);
        case 30:
            return answerReal(point_.z, out);
        case 66:
            return answerInt((flags_ & flagVerticesFollow) ? 1 : 0, dxfrTypeInt16, out);
        case 70:
            return answerInt(polylineFlags_, dxfrTypeInt16, out);
        case 71:
            return answerInt(meshM_, dxfrTypeInt16, out);
        case 72:
            return answerInt(meshN_, dxfrTypeInt16, out);
        case 73:
            return answerInt(smoothM_, dxfrTypeInt16, out);
        case 74:
            return answerInt(smoothN_, dxfrTypeInt16, out);
        case 75:
            return answerInt(surfaceType_, dxfrTypeInt16, out);
        default:
            break;
        }
    }
    return dxfrExtrusionEntity::findValue(code, out, index);
}

void dxfrPolyline::setLayer(dxfrLayer *layer)
{
    dxfrExtrusionEntity::setLayer(layer);
    for (auto *list : {&vertices_, &faces_, &controlPoints_})
        for (const auto &vertex : *list)
            vertex->setLayer(layer);
}

// An entity other than VERTEX or SEQEND is a failure, as is input that ends first; vertices taken
// up to then stay in the lists.
bool dxfrPolyline::readTail(dxfrInput &in)
{
    if (!(flags_ & flagVerticesFollow))
        return true;
    for (;;) {
        int32_t code = 0;
        if (!in.nextGroupCode(code) || code != 0)
            return false;
        const char *name = in.readString();
        if (!name)
            return false;
        if (std::strcmp(name, "SEQEND") == 0) {
            seqEnd_ = dxfrEntity::create(name, in.pool());
            if (!seqEnd_ || !seqEnd_->read(in))
                return false;
            break;
        }
        if (std::strcmp(name, "VERTEX") != 0)
            return false;
        dxfrPtr<dxfrEntity> entity = dxfrEntity::create(name, in.pool());
        if (!entity || !entity->read(in))
            return false;
        // release leaves the deleter in place, and with it the pooled flag; a default deleter
        // would call delete on pool memory. The cast rests on create making a dxfrVertex for the
        // name VERTEX.
        dxfrPtr<dxfrVertex> vertex(static_cast<dxfrVertex *>(entity.release()), entity.get_deleter());
        vertex->setPolyline(this);
        if (vertex->vertexFlags() & dxfrVertex::splineFrameControlPoint)
            controlPoints_.push_back(std::move(vertex));
        else if (vertex->isFaceRecord())
            faces_.push_back(std::move(vertex));
        else
            vertices_.push_back(std::move(vertex));
    }
    vertices_.shrink_to_fit();
    faces_.shrink_to_fit();
    controlPoints_.shrink_to_fit();
    return true;
}

bool dxfrPolyline::visit(dxfrVisitState &state, dxfrVisitCallback callback, void *data)
{
    if (!isErased())
        invoke(state, callback, data);
    if (state.flags() & dxfrVisitState::visitVertices) {
        for (auto *list : {&controlPoints_, &vertices_, &faces_})
            for (const auto &vertex : *list)
                if (!vertex->visit(state, callback, data))
                    return false;
    }
    return true;
}

// Five per face matches the most that tessellateMesh adds for a face record, four corners and the
// -1. Three straight vertices and two faces give 1 + 10 + 3 = 14.
int64_t dxfrPolyline::estimatedPoints() const
{
    int64_t points = 1 + static_cast<int64_t>(faces_.size()) * 5;
    for (const auto &vertex : vertices_)
        points += std::fabs(vertex->bulge()) >= minimumBulge ? dxfrPolylineWalk::bulgeSegmentCount + 1 : 1;
    return points;
}

int dxfrPolyline::tessellateInto(dxfrVec3Array &vertices, std::vector<int32_t> &indices, dxfrVec3 &extrusion,
                                 double &thickness) const
{
    handOut(extrusion, thickness);
    // The 3D flag overrides the mesh flags. A polyline with fewer than two vertices also goes on
    // to tessellateMesh, which answers tessNothing when there are no face records.
    bool mesh = (polylineFlags_ & (polygonMesh | polyfaceMesh)) && !(polylineFlags_ & polyline3D);
    if (!mesh && vertices_.size() >= 2) {
        std::vector<dxfrBulgeVertex> walk;
        walk.reserve(vertices_.size());
        for (const auto &vertex : vertices_) {
            double b = vertex->bulge();
            if (std::fabs(b) < minimumBulge)
                b = 0;
            walk.push_back({vertex->location(), b});
        }
        dxfrPolylineWalk::walk(walk, (polylineFlags_ & closedM) != 0, true, vertices);
        return tessLines;
    }
    return tessellateMesh(vertices, indices);
}

// Fills indices with faces, each a run of zero-based corners closed by -1. They count from the
// start of vertices, and a failure clears that array, so it has to come in empty.
int dxfrPolyline::tessellateMesh(dxfrVec3Array &vertices, std::vector<int32_t> &indices) const
{
    const int64_t f = static_cast<int64_t>(vertices_.size());
    if (f > INT32_MAX)
        return tessNothing;
    vertices.reserve(vertices_.size());
    for (const auto &vertex : vertices_)
        vertices.push_back(vertex->location());

    auto face = [&](std::initializer_list<int64_t> corners) {
        for (int64_t c : corners)
            if (c < 0 || c >= f)
                return; // a count that does not match the vertices: no face beyond them
        for (int64_t c : corners)
            indices.push_back(static_cast<int32_t>(c));
        indices.push_back(-1);
    };

    if ((polylineFlags_ & polygonMesh) && f > 1) {
        int64_t M = meshM_, N = meshN_, a = 0, b = 0;
        // A smoothed surface can hold two grids in vertices_: a * b points first, then M * N.
        if (surfaceType_ != 0 && smoothM_ != 0 && smoothN_ != 0) {
            a = smoothM_;
            b = smoothN_;
        }
        bool fits = true;
        // The vertex count decides which grids are there. With M = N = 4, a = b = 6 and 36
        // vertices, a * b alone matches, so the M by N grid is dropped. With M = 4, N = 3, no
        // smoothing and 9 vertices, one row is missing and M becomes 3.
        if (a * b + M * N != f) {
            if (a * b + N * (M - 1) == f)
                M -= 1;
            else if (f == M * N)
                a = b = 0;
            else if (a * b == f)
                M = N = 0;
            else
                fits = false;
        }
        if (!fits) {
            std::fprintf(stderr, "vertices and faces do no add up: %d * %d + %d * %d != %d.\n", int(M), int(N), int(a),
                         int(b), int(f));
            std::fprintf(stderr, "polyline: %d %d\n", polylineFlags_, surfaceType_);
            vertices.clear();
            return tessNothing;
        }
        bool closedInM = (polylineFlags_ & closedM) != 0;
        bool closedInN = (polylineFlags_ & closedN) != 0;
        const int64_t ab = a * b;
        // Each quad joins row i to the next. With ab = 0, an open 3 by 3 grid gives 4 faces, the
        // first 0, 1, 4, 3; when closed in M, the last row wraps to the first and starts with 6,
        // 7, 1, 0.
        for (int64_t i = 1; i <= (closedInM ? M : M - 1); ++i) {
            int64_t v = ab + (i - 1) * N;
            int64_t w = i == M ? ab : ab + i * N;
            for (int64_t j = 1; j <= (closedInN ? N : N - 1); ++j) {
                int64_t C = j == N ? 0 : j;
                face({v + j - 1, v + C, w + C, w + j - 1});
            }
        }
        for (int64_t i = 1; i <= (closedInM ? a : a - 1); ++i) {
            int64_t t = (i - 1) * b;
            int64_t o = i == a ? 0 : b * i;
            for (int64_t j = 1; j <= (closedInN ? b : b - 1); ++j) {
                int64_t C = j == b ? 0 : j;
                face({t + j - 1, t + C, o + C, o + j - 1});
            }
        }
        return tessFaces;
    }

    if (faces_.empty() || vertices_.empty()) {
        vertices.clear();
        return tessNothing;
    }
    for (const auto &record : faces_) {
        if (record->isErased())
            continue;
        const int count = std::min(record->faceIndexCount(), 4);
        int64_t corners[4];
        bool inside = true;
        for (int k = 0; k < count; ++k) {
            // File indices start at 1 and may be negative, which in DXF hides an edge; the sign is
            // dropped here. So -3 becomes corner 2, while 0 becomes -1 and discards the whole
            // face.
            corners[k] = std::abs(static_cast<int32_t>(record->faceIndex(k))) - 1;
            if (corners[k] < 0 || corners[k] >= f)
                inside = false;
        }
        if (!inside)
            continue;
        for (int k = 0; k < count; ++k)
            indices.push_back(static_cast<int32_t>(corners[k]));
        indices.push_back(-1);
    }
    return tessFaces;
}

bool dxfrPolyline::writeOwnFields(dxfrOutput &out) const
{
    if ((flags_ & flagVerticesFollow) && !out.writeInteger(66, 1))
        return false;
    if (!(out.writePoint(10, point_) && out.writeInteger(70, polylineFlags_)))
        return false;
    // Position i is written as code 71 + i, so the order here has to match the cases in
    // takeRecord. Zeros are left out.
    const int16_t mesh[] = {meshM_, meshN_, smoothM_, smoothN_, surfaceType_};
    for (int i = 0; i < 5; ++i)
        if (mesh[i] != 0 && !out.writeInteger(71 + i, mesh[i]))
            return false;
    return true;
}

bool dxfrPolyline::writeChildren(dxfrOutput &out) const
{
    if (!(flags_ & flagVerticesFollow))
        return true;
    // The order within each list is kept, and face indices depend on it in vertices_. The mix
    // between lists is not, since readTail sorts by the vertex's own flags.
    for (auto *list : {&vertices_, &controlPoints_, &faces_})
        for (const auto &vertex : *list)
            if (!vertex->write(out))
                return false;
    return seqEnd_ ? seqEnd_->write(out) : out.writeText(0, "SEQEND");
}
