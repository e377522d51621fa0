// Fuzzes the slicer: any small mesh (with broken indices too) and any plane give two halves
// without a crash, and every vertex of either half lies within the source's bounds (cut
// points sit on the edges they cut), with finite normals.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/GameTypes.h"
#include "game/obstacles/ColorObstacle.h"

namespace {

using engine::Vec2;
using engine::Vec3;

struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    int16_t Next() {
        int16_t v = 0;
        if (at + 2 <= size) std::memcpy(&v, data + at, 2);
        at += 2;
        return v;
    }
    // Coordinates from 1e-4 to 1e2 units, so tiny triangles and near-parallel planes arise.
    float Coordinate(float scale) { return static_cast<float>(Next()) * scale; }
    bool more() const { return at < size; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        engine::Log::SetConsole(false);
        RegisterGameTypes();
        return true;
    }();
    (void)once;
    if (size < 8) return 0;
    Reader r{data, size};
    const float scale = std::pow(10.0f, static_cast<float>(data[0] % 7) - 6.0f);
    const int vertexCount = 3 + data[1] % 29;
    r.at = 2;
    std::vector<Vec3> vertices, normals;
    std::vector<Vec2> uv;
    for (int i = 0; i < vertexCount; ++i) {
        vertices.emplace_back(r.Coordinate(scale), r.Coordinate(scale), r.Coordinate(scale));
        normals.emplace_back(r.Coordinate(1e-4f), r.Coordinate(1e-4f), r.Coordinate(1e-4f));
        uv.emplace_back(r.Coordinate(1e-4f), r.Coordinate(1e-4f));
    }
    Vec3 normal(r.Coordinate(1.0f), r.Coordinate(1.0f), r.Coordinate(1.0f));
    // A tilt of 2^-k off an axis makes nearly parallel planes common.
    if (data[2] & 1)
        normal = Vec3(1.0f, std::ldexp(normal.y, -(data[3] % 40)), std::ldexp(normal.z, -(data[3] % 40)));
    const Vec3 point =
        vertices[data[4] % vertexCount] +
        Vec3(r.Coordinate(scale * 1e-3f), r.Coordinate(scale * 1e-3f), r.Coordinate(scale * 1e-3f));
    std::vector<std::vector<uint32_t>> triangles(1 + data[5] % 3);
    while (r.more()) {
        uint16_t raw = static_cast<uint16_t>(r.Next());
        // Mostly valid indices, a few beyond the vertex list.
        uint32_t index = raw % 64 == 63 ? raw : raw % static_cast<uint32_t>(vertexCount);
        triangles[raw % triangles.size()].push_back(index);
    }
    ColorObstacle::PartMesh source;
    source.SetArrays(vertices, normals, uv, triangles);
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (const Vec3& v : vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    const float slack = 1e-5f * std::max(1e-3f, glm::length(hi - lo));

    ColorObstacle obstacle;
    const Plane plane(normal, point);
    for (bool left : {true, false}) {
        ColorObstacle::PartMesh half = obstacle.GenerateMesh(source, plane, left);
        if (half.Vertices().size() != half.Normals().size() || half.Vertices().size() != half.UV().size())
            std::abort();
        for (const Vec3& v : half.Vertices())
            for (int k = 0; k < 3; ++k)
                if (!(v[k] >= lo[k] - slack && v[k] <= hi[k] + slack)) std::abort();
        for (const Vec3& n : half.Normals())
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) std::abort();
        for (const auto& list : half.Triangles())
            for (uint32_t i : list)
                if (i >= half.Vertices().size()) std::abort();
    }
    return 0;
}
