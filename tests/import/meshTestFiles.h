#pragma once

// Small mesh and layer files that the STL, RWX and CLI tests build: binary
// STL records and little-endian CLI commands.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct meshTriangle {
    float corner[3][3];
};

inline void appendLittleEndian(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void appendFloat32(std::string &out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendLittleEndian(out, bits, 4);
}

// An 80-byte header (the text, padded with zero bytes), the count (the
// number of triangles unless given) and one 50-byte record per triangle.
inline std::string binaryStl(const std::string &header, const std::vector<meshTriangle> &triangles, int64_t count = -1)
{
    std::string out = header.substr(0, 80);
    out.resize(80, '\0');
    appendLittleEndian(out, count < 0 ? static_cast<uint32_t>(triangles.size()) : static_cast<uint32_t>(count), 4);
    for (const meshTriangle &t : triangles) {
        for (int k = 0; k < 3; ++k)
            appendFloat32(out, 0.0f); // the normal
        for (const auto &corner : t.corner)
            for (float v : corner)
                appendFloat32(out, v);
        appendLittleEndian(out, 0, 2);
    }
    return out;
}
