#include "game/mesh/MeshGeneratorLine2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "game/mesh/MeshGeneratorSurface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using engine::Vec2;
using engine::Vec3;

namespace {

// Storage for `n` elements left as it is found: every element is written before it is read.
template <class T>
std::unique_ptr<T[]> Unwritten(size_t n) {
    return std::unique_ptr<T[]>(new T[n]);
}

// The up axis of the segment running from `from` to `to`.
inline Vec3 UpAxis(Vec3 from, Vec3 to) {
    const Vec3 d = engine::Normalized(to - from);
    return engine::Normalized(glm::cross(MeshGeneratorLine2D::RightAxis(), d));
}

// The section placed at an end of the path, `p`, with the up axis `u` of the one segment there:
// offset s lands at p + s.x * right + s.y * u. With the right axis (0, 0, -1) and an up axis that
// has no z (cross(right, d).z is 0), the section's x only lowers z and its y moves in the path's
// plane: that placement written out. The end rings coincide with their caps.
void PlaceEndRing(std::span<const SectionPoint> section, Vec3 p, Vec3 u, Vec3* ring) {
    for (size_t k = 0; k < section.size(); ++k) {
        const Vec2 s = section[k].localPosition;
        ring[k] = Vec3(p.x + s.y * u.x, p.y + s.y * u.y, p.z - s.x);
    }
}

#if defined(__SSE2__)
// Writes four points given as columns of x, y and z: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
inline void StorePoints(__m128 x, __m128 y, __m128 z, Vec3* points) {
    const __m128 xyLow = _mm_unpacklo_ps(x, y);   // x0 y0 x1 y1
    const __m128 xyHigh = _mm_unpackhi_ps(x, y);  // x2 y2 x3 y3
    const __m128 z0x1 = _mm_shuffle_ps(z, xyLow, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 y1z1 = _mm_shuffle_ps(xyLow, z, _MM_SHUFFLE(1, 1, 3, 3));
    const __m128 z2x3 = _mm_shuffle_ps(z, xyHigh, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 y3z3 = _mm_shuffle_ps(xyHigh, z, _MM_SHUFFLE(3, 3, 3, 3));
    float* out = &points->x;
    _mm_storeu_ps(out, _mm_shuffle_ps(xyLow, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y1z1, xyHigh, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
}
#endif

// The section's offsets as separate runs of x and y, for placing four points at a time.
struct SectionColumns {
    explicit SectionColumns(std::span<const SectionPoint> section)
        : size(section.size()), x(Unwritten<float>(section.size())), y(Unwritten<float>(section.size())) {
        for (size_t k = 0; k < size; ++k)
            x[k] = section[k].localPosition.x, y[k] = section[k].localPosition.y;
    }
    size_t size;
    std::unique_ptr<float[]> x, y;
};

// The section placed at an interior path point `p` where the segments with up axes `u` and `w`
// meet: the average of its placements under the two, without normalising, so it narrows by
// cos(angle / 2) across a turn. A ring is shared by the two segments, so it is placed once. Four
// points at a time where the target has four-wide floats (the same operations in the same order
// as one by one, so the same bits), the rest one by one.
void PlaceInteriorRing(const SectionColumns& section, Vec3 p, Vec3 u, Vec3 w, Vec3* ring) {
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z),
                 half = _mm_set1_ps(0.5f);
    const __m128 ux = _mm_set1_ps(u.x), uy = _mm_set1_ps(u.y), wx = _mm_set1_ps(w.x), wy = _mm_set1_ps(w.y);
    for (; k + 4 <= section.size; k += 4) {
        const __m128 sx = _mm_loadu_ps(section.x.get() + k), sy = _mm_loadu_ps(section.y.get() + k);
        const __m128 x = _mm_mul_ps(
            half, _mm_add_ps(_mm_add_ps(px, _mm_mul_ps(sy, ux)), _mm_add_ps(px, _mm_mul_ps(sy, wx))));
        const __m128 y = _mm_mul_ps(
            half, _mm_add_ps(_mm_add_ps(py, _mm_mul_ps(sy, uy)), _mm_add_ps(py, _mm_mul_ps(sy, wy))));
        const __m128 z = _mm_sub_ps(pz, sx);
        StorePoints(x, y, z, ring + k);
    }
#endif
    for (; k < section.size; ++k) {
        const float sx = section.x[k], sy = section.y[k];
        ring[k] = Vec3(0.5f * ((p.x + sy * u.x) + (p.x + sy * w.x)),
                       0.5f * ((p.y + sy * u.y) + (p.y + sy * w.y)), p.z - sx);
    }
}

// up[i] = UpAxis(p[i - 1], p[i]) for i = 1 .. n-1, to the bit: four segments at a time where
// the target has four-wide floats, performing UpAxis's own operations in the same order (the
// zero components of the right axis included, so signed zeros come out alike).
void UpAxes(std::span<const Vec3> p, Vec3* up) {
    const size_t n = p.size();
    size_t i = 1;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), minusOne = _mm_set1_ps(-1.0f);
    const __m128 epsilon = _mm_set1_ps(engine::kNormalizeEpsilon);
    // Normalized(v): v / |v| where |v| = sqrt((x*x + y*y) + z*z) > epsilon, else zero.
    auto normalize = [&](__m128& x, __m128& y, __m128& z) {
        const __m128 len =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        const __m128 keep = _mm_cmpgt_ps(len, epsilon);
        x = _mm_and_ps(keep, _mm_div_ps(x, len));
        y = _mm_and_ps(keep, _mm_div_ps(y, len));
        z = _mm_and_ps(keep, _mm_div_ps(z, len));
    };
    for (; i + 4 <= n; i += 4) {
        // The four segments' directions p[i + l] - p[i + l - 1], as columns.
        const Vec3 *from = &p[i - 1], *to = &p[i];
        auto column = [](const Vec3* q, int axis) {
            return _mm_setr_ps(q[0][axis], q[1][axis], q[2][axis], q[3][axis]);
        };
        __m128 dx = _mm_sub_ps(column(to, 0), column(from, 0));
        __m128 dy = _mm_sub_ps(column(to, 1), column(from, 1));
        __m128 dz = _mm_sub_ps(column(to, 2), column(from, 2));
        normalize(dx, dy, dz);
        // cross((0, 0, -1), d) = (0 * d.z - d.y * -1, -1 * d.x - d.z * 0, 0 * d.y - d.x * 0).
        __m128 ux = _mm_sub_ps(_mm_mul_ps(zero, dz), _mm_mul_ps(dy, minusOne));
        __m128 uy = _mm_sub_ps(_mm_mul_ps(minusOne, dx), _mm_mul_ps(dz, zero));
        __m128 uz = _mm_sub_ps(_mm_mul_ps(zero, dy), _mm_mul_ps(dx, zero));
        normalize(ux, uy, uz);
        StorePoints(ux, uy, uz, up + i);
    }
#endif
    for (; i < n; ++i) up[i] = UpAxis(p[i - 1], p[i]);
}

}  // namespace

size_t MeshGeneratorLine2D::VertexCount(size_t m, size_t n) {
    return 2 * m + (m >= 2 && n >= 2 ? 4 * (m - 1) * (n - 1) : 0);
}

size_t MeshGeneratorLine2D::TriangleCount(size_t m, size_t n) {
    const size_t caps = m >= 3 ? 2 * (m - 2) : 0;
    return caps + (m >= 2 && n >= 2 ? 2 * (m - 1) * (n - 1) : 0);
}

namespace {

// About this many bytes of vertices are assembled per append (well inside a first-level cache).
constexpr size_t kChunkBytes = 8 * 1024;

// Writes the whole sweep into the mesh's own storage: `vertices` and `normals` hold
// VertexCount(m, n) elements, `triangles` 3 TriangleCount(m, n), every one written here.
//
// The side band is most of the output (32 of every 34 vertices for the drill section). Each ring
// is placed once; a quad is two runs of consecutive ring points (A, B from the segment's start
// ring, C, D from its end ring), copied straight to their place; every segment's normals and
// triangles are one fixed block, the triangles shifted by the segment's first vertex. The up
// axes are computed in a pass of their own, so the band loop has no square roots or divisions.
// The bounds are measured on the caps and the rings: every band vertex is a copy of a ring
// point, so they hold the same values (in a quarter of the reads for the drill section).
void Sweep(std::span<const SectionPoint> section, std::span<const Vec3> p, Vec3* vertices, Vec3* normals,
           uint32_t* triangles, engine::BoundsBuilder& bounds) {
    const size_t n = p.size();
    const size_t m = section.size();
    if (n < 2) return;
    const Vec3 right = MeshGeneratorLine2D::RightAxis();

    // up[i] is U_i, the up axis of the segment from p[i-1] to p[i] (up[0] unused).
    const auto up = Unwritten<Vec3>(n);
    UpAxes(p, up.get());

    const Vec3 firstDirection = engine::Normalized(p[1] - p[0]);
    MeshGeneratorSurface::Generate(section, p[0], right, up[1], -firstDirection, 0, true, vertices, triangles,
                                   normals);
    bounds.Add({vertices, m});
    Vec3* v = vertices + m;
    Vec3* nv = normals + m;
    uint32_t* t = triangles + (m >= 3 ? 3 * (m - 2) : 0);

    if (m >= 2) {
        const size_t edges = m - 1;
        const size_t blockVertices = 4 * edges, blockIndices = 6 * edges;
        const size_t chunkSegments =
            std::min(n - 1, std::max<size_t>(1, kChunkBytes / (blockVertices * sizeof(Vec3))));

        // A chunk's rings (the first is the previous chunk's last) and a chunk of normals:
        // s, t, s, t per section edge, the same for every segment.
        const auto scratch = Unwritten<Vec3>((chunkSegments + 1) * m + chunkSegments * blockVertices);
        Vec3* rings = scratch.get();
        Vec3* normalChunk = rings + (chunkSegments + 1) * m;
        for (size_t j = 0; j < edges; ++j) {
            const Vec3 ns = engine::Widen(section[j].localNormal);
            const Vec3 nt = engine::Widen(section[j + 1].localNormal);
            normalChunk[4 * j] = ns;
            normalChunk[4 * j + 1] = nt;
            normalChunk[4 * j + 2] = ns;
            normalChunk[4 * j + 3] = nt;
        }
        for (size_t c = 1; c < chunkSegments; ++c)
            std::copy(normalChunk, normalChunk + blockVertices, normalChunk + c * blockVertices);

        // A chunk's triangles relative to its first vertex: (B, C, A), (B, D, C) per quad; each
        // segment's are the previous segment's moved on by its vertex count.
        const size_t chunkIndices = chunkSegments * blockIndices;
        const auto pattern = Unwritten<uint32_t>(chunkIndices);
        uint32_t* trianglePattern = pattern.get();
        for (size_t j = 0; j < edges; ++j) {
            const auto a = static_cast<uint32_t>(4 * j);  // A, relative to the segment
            const uint32_t tri[6] = {a + 1, a + 2, a, a + 1, a + 3, a + 2};
            std::copy(tri, tri + 6, trianglePattern + 6 * j);
        }
        for (size_t k = blockIndices; k < chunkIndices; ++k)
            trianglePattern[k] = trianglePattern[k - blockIndices] + static_cast<uint32_t>(blockVertices);

        const SectionColumns columns(section);
        PlaceEndRing(section, p[0], up[1], rings);
        bounds.Add({rings, m});
        for (size_t first = 1; first < n; first += chunkSegments) {
            const size_t segments = std::min(chunkSegments, n - first);
            // All of the chunk's rings first: a quad reads its ring points in wider pieces than
            // they are written in, which is slow while the writes are still on their way.
            for (size_t s = 1; s <= segments; ++s) {
                const size_t i = first + s - 1;
                if (i + 1 < n)
                    PlaceInteriorRing(columns, p[i], up[i], up[i + 1], rings + s * m);
                else
                    PlaceEndRing(section, p[i], up[i], rings + s * m);
            }
            const auto base = static_cast<uint32_t>(v - vertices);
            for (size_t s = 0; s < segments; ++s) {
                const Vec3* startRing = rings + s * m;
                const Vec3* endRing = startRing + m;
                for (size_t j = 0; j < edges; ++j) {
                    std::memcpy(v, startRing + j, 2 * sizeof(Vec3));    // A, B
                    std::memcpy(v + 2, endRing + j, 2 * sizeof(Vec3));  // C, D
                    v += 4;
                }
            }
            bounds.Add({rings + m, segments * m});
            const size_t chunkVertices = segments * blockVertices, indices = segments * blockIndices;
            std::memcpy(nv, normalChunk, chunkVertices * sizeof(Vec3));
            nv += chunkVertices;
            for (size_t k = 0; k < indices; ++k) t[k] = trianglePattern[k] + base;
            t += indices;
            std::copy(rings + segments * m, rings + (segments + 1) * m, rings);
        }
    }

    const Vec3 lastDirection = engine::Normalized(p[n - 1] - p[n - 2]);
    MeshGeneratorSurface::Generate(section, p[n - 1], right, up[n - 1], lastDirection,
                                   static_cast<int32_t>(v - vertices), false, v, t, nv);
    bounds.Add({v, m});
}

}  // namespace

void MeshGeneratorLine2D::TextureCoordinates(std::span<const SectionPoint> section, std::span<const Vec3> p,
                                             std::vector<Vec2>& uv) {
    uv.clear();
    if (p.size() < 2) return;
    uv.resize(VertexCount(section.size(), p.size()));
    TextureCoordinates(section, p, uv.data());
}

void MeshGeneratorLine2D::TextureCoordinates(std::span<const SectionPoint> section, std::span<const Vec3> p,
                                             Vec2* uv) {
    const size_t m = section.size(), n = p.size();
    if (n < 2) return;
    // u: the share of the section's outline walked up to each point.
    std::vector<float> u(m, 0.0f);
    float outline = 0.0f;
    for (size_t k = 1; k < m; ++k)
        u[k] = outline += glm::length(section[k].localPosition - section[k - 1].localPosition);
    for (size_t k = 0; k < m; ++k)
        u[k] = outline > 0.0f ? u[k] / outline
                              : (m > 1 ? static_cast<float>(k) / static_cast<float>(m - 1) : 0.0f);

    // v where the current segment starts. Quads share no vertices, so each segment may start
    // within the first repeat (whole repeats taken off): the same look, and v stays small enough
    // for float precision on however long a stroke.
    float along = 0.0f;
    Vec2* out = uv;
    for (size_t k = 0; k < m; ++k) *out++ = Vec2(u[k], along);
    for (size_t i = 1; i < n; ++i) {
        along -= std::floor(along);
        const float next = along + glm::length(p[i] - p[i - 1]) / kTextureLength;
        for (size_t j = 0; j + 1 < m; ++j) {
            out[0] = Vec2(u[j], along);      // A
            out[1] = Vec2(u[j + 1], along);  // B
            out[2] = Vec2(u[j], next);       // C
            out[3] = Vec2(u[j + 1], next);   // D
            out += 4;
        }
        along = next;
    }
    for (size_t k = 0; k < m; ++k) *out++ = Vec2(u[k], along);
}

std::shared_ptr<engine::Mesh> MeshGeneratorLine2D::Generate(std::span<const SectionPoint> sectionPoints,
                                                            std::span<const Vec3> pointsPositions,
                                                            std::shared_ptr<engine::Mesh> into) {
    std::shared_ptr<engine::Mesh> mesh = into ? std::move(into) : std::make_shared<engine::Mesh>();
    m_GeneratedMesh = mesh;
    const size_t m = sectionPoints.size(), n = pointsPositions.size();
    const size_t vertexCount = n >= 2 ? VertexCount(m, n) : 0,
                 indexCount = n >= 2 ? 3 * TriangleCount(m, n) : 0;
    // Positions, normals, triangles and texture coordinates all go straight into the mesh's
    // own storage: a rebuild of a drill of the same size allocates nothing.
    mesh->RebuildSizedWithUVs(vertexCount, indexCount,
                              [&](std::span<Vec3> vertices, std::span<Vec3> normals, std::span<Vec2> uv,
                                  std::span<uint32_t> triangles, engine::BoundsBuilder& bounds) {
                                  Sweep(sectionPoints, pointsPositions, vertices.data(), normals.data(),
                                        triangles.data(), bounds);
                                  TextureCoordinates(sectionPoints, pointsPositions, uv.data());
                              });
    return mesh;
}
