// The mesh slicer on meshes built here: every outline of a closed mesh is
// closed, areas and perimeters match the solids, no crossing is missed or
// found twice, no segment has zero length, and planes through vertices and
// along edges follow one rule.

#include <gtest/gtest.h>

#include "model/meshBuilders.h"
#include "model/meshSlicer.h"
#include "model/resultCodes.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

const double PI = std::acos(-1.0);

using polyline = std::vector<geometryPoint>;

std::vector<polyline> polylinesOf(const meshSliceLayer &layer)
{
    std::vector<polyline> lines;
    polyline current;
    for (int i = 0; i < layer.count; ++i) {
        current.push_back(layer.points[i]);
        if ((layer.points[i].flags & VADO_PT_JUMP) || i + 1 == layer.count) {
            lines.push_back(current);
            current.clear();
        }
    }
    return lines;
}

bool closed(const polyline &line)
{
    return line.size() >= 4 && std::fabs(line.front().x - line.back().x) <= 1e-4 &&
           std::fabs(line.front().y - line.back().y) <= 1e-4;
}

double length(const polyline &line)
{
    double sum = 0;
    for (size_t i = 1; i < line.size(); ++i)
        sum += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    return sum;
}

double area(const polyline &line)
{
    double twice = 0;
    for (size_t i = 1; i < line.size(); ++i)
        twice += line[i - 1].x * line[i].y - line[i].x * line[i - 1].y;
    return std::fabs(twice) / 2;
}

double shortestSegment(const meshSliceLayer &layer)
{
    double shortest = std::numeric_limits<double>::infinity();
    for (const polyline &line : polylinesOf(layer))
        for (size_t i = 1; i < line.size(); ++i)
            shortest = std::min(shortest, std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y));
    return shortest;
}

// The cut length of plane z found the slow way: every triangle against the
// plane, with the same rule (a vertex at the plane's height counts as
// above).
double bruteForceLength(const std::vector<geometryPoint> &mesh, double z)
{
    double sum = 0;
    for (size_t t = 0; t + 3 < mesh.size(); t += 4) {
        std::vector<geometryPoint> found;
        for (int e = 0; e < 3; ++e) {
            const geometryPoint &a = mesh[t + e], &b = mesh[t + e + 1];
            if ((a.z >= z) != (b.z >= z)) {
                const double s = (z - a.z) / (b.z - a.z);
                geometryPoint p{};
                p.x = a.x + s * (b.x - a.x);
                p.y = a.y + s * (b.y - a.y);
                found.push_back(p);
            }
        }
        if (found.size() == 2)
            sum += std::hypot(found[1].x - found[0].x, found[1].y - found[0].y);
    }
    return sum;
}

struct sliced {
    std::vector<meshSliceLayer> layers;
    int result = -1;
    sliced(const std::vector<geometryPoint> &mesh, const meshSliceSettings &settings)
    {
        result = sliceMeshLayers(mesh.data(), static_cast<uint32_t>(mesh.size()), settings, layers);
    }
    ~sliced() { releaseMeshSliceLayers(layers); }
};

meshSliceSettings settingsOf(bool fromTop, double distance, double offset = 0, bool real3D = false)
{
    meshSliceSettings s;
    s.fromTop = fromTop;
    s.distance = distance;
    s.offset = offset;
    s.real3D = real3D;
    return s;
}

TEST(meshSlicer, BoxGivesOneClosedSquarePerLayerFromEitherEnd)
{
    const auto mesh = boxMesh(0, 0, 0, 20, 10, 10);
    for (bool fromTop : {true, false}) {
        sliced cut(mesh, settingsOf(fromTop, 1.0, 0, true));
        ASSERT_EQ(cut.result, RESULT_OK);
        ASSERT_EQ(cut.layers.size(), 10u);
        for (size_t k = 0; k < cut.layers.size(); ++k) {
            const double expectedZ = fromTop ? 10 - 1e-7 - double(k) : 1e-7 + double(k);
            EXPECT_DOUBLE_EQ(cut.layers[k].z, expectedZ);
            const auto lines = polylinesOf(cut.layers[k]);
            ASSERT_EQ(lines.size(), 1u) << "layer " << k;
            EXPECT_TRUE(closed(lines[0]));
            // The first plane lies 1e-7 inside: the facets' diagonals cut it
            // 2e-7 from the corners, closer than the coordinate resolution,
            // so the corner may be cut by that much.
            EXPECT_NEAR(area(lines[0]), 200.0, 1e-5);
            EXPECT_NEAR(length(lines[0]), 60.0, 1e-5);
            EXPECT_DOUBLE_EQ(lines[0][0].z, expectedZ) << "real 3D keeps the height";
        }
    }
}

TEST(meshSlicer, SphereLayersMatchTheCircleAndNoCrossingIsMissed)
{
    const double R = 20;
    const auto mesh = sphereMesh(R, 90, 180);
    sliced cut(mesh, settingsOf(false, 0.7));
    ASSERT_EQ(cut.result, RESULT_OK);
    ASSERT_GT(cut.layers.size(), 50u);
    for (const meshSliceLayer &layer : cut.layers) {
        const auto lines = polylinesOf(layer);
        double total = 0;
        for (const polyline &line : lines) {
            EXPECT_TRUE(closed(line)) << "z " << layer.z;
            EXPECT_EQ(line[0].z, 0.0) << "flat layers lie at z 0";
            total += length(line);
        }
        // Segments shorter than the resolution are left out (at the poles);
        // a missed facet would lack a segment of about a millimetre.
        EXPECT_NEAR(total, bruteForceLength(mesh, layer.z), 1e-6 * total + 1e-3) << "z " << layer.z;
        EXPECT_GT(shortestSegment(layer), 0.5e-4);
        const double rho2 = R * R - layer.z * layer.z;
        if (rho2 > 4.0) {
            ASSERT_EQ(lines.size(), 1u) << "z " << layer.z;
            const double rho = std::sqrt(rho2);
            EXPECT_NEAR(length(lines[0]), 2 * PI * rho, 0.005 * 2 * PI * rho) << "z " << layer.z;
            EXPECT_NEAR(area(lines[0]), PI * rho2, 0.01 * PI * rho2) << "z " << layer.z;
        }
    }
}

TEST(meshSlicer, TorusMiddleLayerHasTwoClosedRings)
{
    const auto mesh = torusMesh(30, 10, 180, 72);
    sliced cut(mesh, settingsOf(false, 1.0));
    ASSERT_EQ(cut.result, RESULT_OK);
    // The plane nearest to the middle of the tube.
    const meshSliceLayer *middle = nullptr;
    for (const meshSliceLayer &layer : cut.layers)
        if (!middle || std::fabs(layer.z) < std::fabs(middle->z))
            middle = &layer;
    ASSERT_NE(middle, nullptr);
    auto lines = polylinesOf(*middle);
    ASSERT_EQ(lines.size(), 2u);
    if (area(lines[0]) < area(lines[1]))
        std::swap(lines[0], lines[1]);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(closed(lines[i]));
    const double outer = 40, inner = 20;
    EXPECT_NEAR(length(lines[0]), 2 * PI * outer, 0.005 * 2 * PI * outer);
    EXPECT_NEAR(length(lines[1]), 2 * PI * inner, 0.005 * 2 * PI * inner);
    EXPECT_NEAR(area(lines[0]), PI * outer * outer, 0.01 * PI * outer * outer);
    EXPECT_NEAR(area(lines[1]), PI * inner * inner, 0.01 * PI * inner * inner);
    // Every plane but the two that graze the tube 1e-7 from its bottom or top
    // (there the inner and outer rim lie closer together than the coordinate
    // resolution) gives closed rings.
    for (const meshSliceLayer &layer : cut.layers) {
        if (std::fabs(std::fabs(layer.z) - 10) < 1e-3)
            continue;
        for (const polyline &line : polylinesOf(layer))
            EXPECT_TRUE(closed(line)) << "z " << layer.z;
    }
}

// The mesh starts 1e-7 below 0, so the planes lie exactly at 0, 1, 2, ...:
// a diamond whose four middle corners and the edges between them lie in
// plane 2, and an apex that touches plane 4 in one point.
TEST(meshSlicer, PlanesThroughVerticesAndAlongEdgesCountEachCrossingOnce)
{
    std::vector<geometryPoint> mesh;
    const meshVertex bottom{0, 0, -1e-7}, top{0, 0, 4};
    const meshVertex ring[4] = {{5, 0, 2}, {0, 5, 2}, {-5, 0, 2}, {0, -5, 2}};
    for (int i = 0; i < 4; ++i) {
        addTriangle(mesh, bottom, ring[(i + 1) % 4], ring[i]);
        addTriangle(mesh, top, ring[i], ring[(i + 1) % 4]);
    }
    sliced cut(mesh, settingsOf(false, 1.0));
    ASSERT_EQ(cut.result, RESULT_OK);
    ASSERT_EQ(cut.layers.size(), 5u);
    EXPECT_EQ(cut.layers[2].z, 2.0);
    const auto through = polylinesOf(cut.layers[2]);
    ASSERT_EQ(through.size(), 1u);
    EXPECT_TRUE(closed(through[0]));
    EXPECT_NEAR(area(through[0]), 50.0, 1e-9);
    EXPECT_NEAR(length(through[0]), 4 * std::sqrt(50.0), 1e-9);
    EXPECT_EQ(through[0].size(), 5u) << "the corners and the closing point, nothing doubled";
    EXPECT_GT(shortestSegment(cut.layers[2]), 0.5e-4);
    // The apex alone on plane 4: no segment of zero length.
    EXPECT_EQ(cut.layers[4].count, 0);
    // Plane 0 runs 1e-7 above the bottom vertex: its diamond is smaller
    // than the coordinate resolution and gives no segment.
    EXPECT_EQ(cut.layers[0].count, 0);
}

TEST(meshSlicer, PlaneAlongATopFaceGivesItsOutlineOnce)
{
    // Top face exactly in plane 4.
    const auto mesh = boxMesh(0, 0, -1e-7, 8, 6, 4);
    sliced cut(mesh, settingsOf(false, 1.0));
    ASSERT_EQ(cut.result, RESULT_OK);
    ASSERT_EQ(cut.layers.size(), 5u);
    const auto lines = polylinesOf(cut.layers[4]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(closed(lines[0]));
    EXPECT_NEAR(length(lines[0]), 28.0, 1e-9);
    EXPECT_GT(shortestSegment(cut.layers[4]), 0.5e-4);
}

TEST(meshSlicer, OpenAndNonManifoldMeshesLoseNoSegment)
{
    // An open box (no +x side): each layer is one open polyline of three
    // sides.
    {
        const auto mesh = boxMesh(0, 0, 0, 10, 10, 10, 2);
        sliced cut(mesh, settingsOf(true, 2.5));
        ASSERT_EQ(cut.result, RESULT_OK);
        for (const meshSliceLayer &layer : cut.layers) {
            const auto lines = polylinesOf(layer);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_FALSE(closed(lines[0]));
            EXPECT_NEAR(length(lines[0]), 30.0, 1e-6);
        }
    }
    // Two boxes that share one vertical edge: four faces meet there.
    {
        auto mesh = boxMesh(0, 0, 0, 10, 10, 10);
        const auto other = boxMesh(10, 10, 0, 20, 20, 10);
        mesh.insert(mesh.end(), other.begin(), other.end());
        sliced cut(mesh, settingsOf(false, 1.0));
        ASSERT_EQ(cut.result, RESULT_OK);
        for (const meshSliceLayer &layer : cut.layers) {
            double total = 0;
            for (const polyline &line : polylinesOf(layer))
                total += length(line);
            EXPECT_NEAR(total, 80.0, 1e-6);
            EXPECT_GT(shortestSegment(layer), 0.5e-4);
        }
    }
}

TEST(meshSlicer, LayerHeightsAreComputedNotAccumulated)
{
    const auto mesh = boxMesh(0, 0, 0, 5, 5, 100);
    sliced cut(mesh, settingsOf(true, 0.1, 0.3, true));
    ASSERT_EQ(cut.result, RESULT_OK);
    const double z0 = 100 - 1e-7 - 0.3;
    ASSERT_EQ(cut.layers.size(), 997u);
    for (size_t k = 0; k < cut.layers.size(); ++k)
        ASSERT_EQ(cut.layers[k].z, z0 - double(k) * 0.1) << k;
}

TEST(meshSlicer, RefusedSettingsMakeNothing)
{
    const auto box = boxMesh(0, 0, 0, 10, 10, 10);
    auto broken = box;
    broken[5].z = std::numeric_limits<double>::quiet_NaN();
    const auto flat = boxMesh(0, 0, 0, 10, 10, 0);
    struct refusal {
        const char *what;
        const std::vector<geometryPoint> *mesh;
        meshSliceSettings settings;
    } cases[] = {
        {"zero distance", &box, settingsOf(true, 0)},
        {"negative distance", &box, settingsOf(false, -1)},
        {"offset beyond the mesh from the top", &box, settingsOf(true, 1, 10.5)},
        {"offset beyond the mesh from the bottom", &box, settingsOf(false, 1, 11)},
        {"more than a million layers", &box, settingsOf(false, 0.000001)},
        {"a coordinate that is not a number", &broken, settingsOf(false, 1)},
        {"a flat mesh from the top", &flat, settingsOf(true, 1)},
        {"infinite distance", &box, settingsOf(true, std::numeric_limits<double>::infinity())},
    };
    for (const refusal &c : cases) {
        sliced cut(*c.mesh, c.settings);
        EXPECT_EQ(cut.result, RESULT_NOT_FOUND) << c.what;
        EXPECT_TRUE(cut.layers.empty()) << c.what;
        EXPECT_EQ(meshSliceLayerCount(c.mesh->data(), uint32_t(c.mesh->size()), c.settings), -1) << c.what;
    }
    std::vector<meshSliceLayer> none;
    EXPECT_EQ(sliceMeshLayers(nullptr, 0, settingsOf(false, 1), none), RESULT_NOT_FOUND);
}

TEST(meshSlicer, RunsOfOneOrTwoPointsGiveEmptyLayers)
{
    std::vector<geometryPoint> mesh(2);
    mesh[0].z = 0;
    mesh[1].z = 3;
    mesh[1].flags = VADO_PT_JUMP;
    sliced cut(mesh, settingsOf(false, 1));
    ASSERT_EQ(cut.result, RESULT_OK);
    EXPECT_EQ(cut.layers.size(), 3u);
    for (const meshSliceLayer &layer : cut.layers)
        EXPECT_EQ(layer.count, 0) << "a lone crossing makes no segment";
}

} // namespace
