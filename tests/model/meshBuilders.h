#pragma once

// Triangle meshes built in the tests, as the slice group holds them: every
// triangle a closed run of four points (corners 1, 2, 3, 1), the fourth
// flagged VADO_PT_JUMP. Shared vertices are computed once, so neighbouring
// triangles hold bit-identical corners, as a mesh file gives them.

#include "vado.h"

#include <cmath>
#include <vector>

struct meshVertex {
    double x, y, z;
};

inline void addTriangle(std::vector<geometryPoint> &mesh, const meshVertex &a, const meshVertex &b, const meshVertex &c)
{
    for (const meshVertex *v : {&a, &b, &c, &a}) {
        geometryPoint p{};
        p.x = v->x;
        p.y = v->y;
        p.z = v->z;
        mesh.push_back(p);
    }
    mesh.back().flags = VADO_PT_JUMP;
}

inline void addQuad(std::vector<geometryPoint> &mesh, const meshVertex &a, const meshVertex &b, const meshVertex &c,
                    const meshVertex &d)
{
    addTriangle(mesh, a, b, c);
    addTriangle(mesh, a, c, d);
}

// An axis-aligned box; leaving out faces (bit 0 -x, 1 +x, 2 -y, 3 +y, 4
// bottom, 5 top) makes it open.
inline std::vector<geometryPoint> boxMesh(double x0, double y0, double z0, double x1, double y1, double z1,
                                          unsigned skipFaces = 0)
{
    std::vector<geometryPoint> mesh;
    const meshVertex v[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                             {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    if (!(skipFaces & 1))
        addQuad(mesh, v[0], v[4], v[7], v[3]);
    if (!(skipFaces & 2))
        addQuad(mesh, v[1], v[2], v[6], v[5]);
    if (!(skipFaces & 4))
        addQuad(mesh, v[0], v[1], v[5], v[4]);
    if (!(skipFaces & 8))
        addQuad(mesh, v[3], v[7], v[6], v[2]);
    if (!(skipFaces & 16))
        addQuad(mesh, v[0], v[3], v[2], v[1]);
    if (!(skipFaces & 32))
        addQuad(mesh, v[4], v[5], v[6], v[7]);
    return mesh;
}

// A sphere about (cx, cy, cz): stacks rings of slices quads, the poles
// closed with triangles.
inline std::vector<geometryPoint> sphereMesh(double radius, int stacks, int slices, double cx = 0, double cy = 0,
                                             double cz = 0)
{
    std::vector<meshVertex> grid;
    const double pi = std::acos(-1.0);
    for (int i = 0; i <= stacks; ++i) {
        const double phi = pi * i / stacks;
        for (int j = 0; j < slices; ++j) {
            const double theta = 2 * pi * j / slices;
            grid.push_back({cx + radius * std::sin(phi) * std::cos(theta),
                            cy + radius * std::sin(phi) * std::sin(theta), cz + radius * std::cos(phi)});
        }
    }
    auto at = [&](int i, int j) -> const meshVertex & { return grid[static_cast<size_t>(i * slices + (j % slices))]; };
    std::vector<geometryPoint> mesh;
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            if (i == 0)
                addTriangle(mesh, at(0, 0), at(1, j), at(1, j + 1));
            else if (i == stacks - 1)
                addTriangle(mesh, at(i, j), at(stacks, 0), at(i, j + 1));
            else
                addQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return mesh;
}

// A torus about the z axis: ring radius R, tube radius r.
inline std::vector<geometryPoint> torusMesh(double R, double r, int around, int tube)
{
    std::vector<meshVertex> grid;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < around; ++i) {
        const double u = 2 * pi * i / around;
        for (int j = 0; j < tube; ++j) {
            const double v = 2 * pi * j / tube;
            grid.push_back({(R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v)});
        }
    }
    auto at = [&](int i, int j) -> const meshVertex & {
        return grid[static_cast<size_t>((i % around) * tube + (j % tube))];
    };
    std::vector<geometryPoint> mesh;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j)
            addQuad(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return mesh;
}
