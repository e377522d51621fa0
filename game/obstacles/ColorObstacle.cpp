#include "game/obstacles/ColorObstacle.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Where the plane crosses an edge, with the normal and texture coordinate interpolated
// along it.
struct CutPoint {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// The cut of the edge between a corner behind the plane (b, fb = f(b) <= 0) and one in
// front of it (f, ff = f(f) > 0). It is always worked out from the back corner, whichever
// triangle asks, so the two triangles on either side of an edge get the same point to the
// bit and the halves close without cracks. t = fb / (fb - ff) lies in 0..1 by construction
// (the denominator is never smaller in size than fb), so the cut stays on its edge however
// nearly parallel the plane is, and its ends are the corners exactly.
CutPoint Cut(Vec3 pb, Vec3 pf, float fb, float ff, Vec3 nb, Vec3 nf, Vec2 tb, Vec2 tf) {
    const float t = fb / (fb - ff);
    if (!(t > 0.0f)) return {pb, nb, tb};
    if (!(t < 1.0f)) return {pf, nf, tf};
    return {pb + (pf - pb) * t, glm::mix(nb, nf, t), glm::mix(tb, tf, t)};
}

// A triangle with two corners at the same point has no area and no edge that its
// neighbours do not already give: it is left out.
bool Degenerate(Vec3 a, Vec3 b, Vec3 c) {
    return a == b || b == c || a == c;
}

}  // namespace

// ---- PartMesh ----

void ColorObstacle::PartMesh::AddTriangle(int submesh, Vec3 vert1, Vec3 vert2, Vec3 vert3, Vec3 normal1,
                                          Vec3 normal2, Vec3 normal3, Vec2 uv1, Vec2 uv2, Vec2 uv3) {
    if (submesh < 0) return;
    if (_Triangles.size() <= static_cast<size_t>(submesh))
        _Triangles.resize(static_cast<size_t>(submesh) + 1);
    std::vector<uint32_t>& list = _Triangles[static_cast<size_t>(submesh)];
    const Vec3 corners[3] = {vert1, vert2, vert3};
    for (const Vec3& p : corners) {
        list.push_back(static_cast<uint32_t>(_Verticies.size()));
        _Verticies.push_back(p);
    }
    _Normals.push_back(normal1);
    _Normals.push_back(normal2);
    _Normals.push_back(normal3);
    _UVs.push_back(uv1);
    _UVs.push_back(uv2);
    _UVs.push_back(uv3);
    for (const Vec3& p : corners) {
        m_min = glm::min(m_min, p);
        m_max = glm::max(m_max, p);
    }
}

void ColorObstacle::PartMesh::FillArrays() {
    m_vertices = _Verticies;
    m_normals = _Normals;
    m_uv = _UVs;
    m_triangles = _Triangles;
}

void ColorObstacle::PartMesh::SetArrays(std::vector<Vec3> vertices, std::vector<Vec3> normals,
                                        std::vector<Vec2> uv, std::vector<std::vector<uint32_t>> triangles) {
    m_vertices = std::move(vertices);
    m_normals = std::move(normals);
    m_uv = std::move(uv);
    m_triangles = std::move(triangles);
}

void ColorObstacle::PartMesh::TakeLists(bool box) {
    float loX = 0.0f, loY = 0.0f, loZ = 0.0f, hiX = 0.0f, hiY = 0.0f, hiZ = 0.0f;
    if (box)
        for (const Vec3& p : _Verticies) {
            loX = std::min(loX, p.x), loY = std::min(loY, p.y), loZ = std::min(loZ, p.z);
            hiX = std::max(hiX, p.x), hiY = std::max(hiY, p.y), hiZ = std::max(hiZ, p.z);
        }
    m_min = Vec3(loX, loY, loZ);
    m_max = Vec3(hiX, hiY, hiZ);
    m_vertices = std::move(_Verticies);
    m_normals = std::move(_Normals);
    m_uv = std::move(_UVs);
    m_triangles = std::move(_Triangles);
    _Verticies.clear();
    _Normals.clear();
    _UVs.clear();
    _Triangles.clear();
}

ColorObstacle::PartMesh::Source ColorObstacle::PartMesh::SourceOf(engine::SceneObject& original) {
    Source source{&original};
    if (auto* filter = original.GetComponent<engine::MeshFilter>(); filter && filter->sharedMesh())
        source.meshName = &filter->sharedMesh()->name();
    if (auto* renderer = original.GetComponent<engine::MeshRenderer>())
        source.materials = &renderer->sharedMaterials();
    if (engine::Scene* scene = original.scene())
        // The project's layer table names "Wall"; Add returns that layer (or names it if a
        // table was built without it).
        source.layer = scene->engine().layers().Add("Wall");
    return source;
}

void ColorObstacle::PartMesh::MakeSceneObject(engine::SceneObject& original) {
    MakeSceneObject(SourceOf(original), false);
}

engine::Rigidbody* ColorObstacle::PartMesh::MakeSceneObject(const Source& source, bool handOver) {
    engine::SceneObject& original = *source.object;
    engine::Scene* scene = original.scene();
    if (!scene) return nullptr;
    engine::SceneObject* object = scene->CreateObject(original.name());
    object->transform().SetPositionAndRotation(original.transform().position(),
                                               original.transform().rotation());
    object->transform().SetLocalScale(original.transform().localScale());

    auto mesh = std::make_shared<engine::Mesh>();
    if (source.meshName) mesh->SetName(*source.meshName);
    const int subMeshes = static_cast<int>(m_triangles.size());
    if (handOver) {
        mesh->SetVertices(std::move(m_vertices));  // computes the mesh's box
        mesh->SetNormals(std::move(m_normals));
        mesh->SetUVs(std::move(m_uv));
        mesh->SetSubMeshCount(subMeshes);
        for (int i = 0; i < subMeshes; ++i) mesh->SetTriangles(std::move(m_triangles[static_cast<size_t>(i)]), i);
        m_vertices.clear();
        m_normals.clear();
        m_uv.clear();
        m_triangles.clear();
    } else {
        mesh->SetVertices(m_vertices);
        mesh->SetNormals(m_normals);
        mesh->SetUVs(m_uv);
        mesh->SetSubMeshCount(subMeshes);
        for (int i = 0; i < subMeshes; ++i) mesh->SetTriangles(m_triangles[static_cast<size_t>(i)], i);
    }
    SetBounds(mesh->bounds());

    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    if (source.materials) renderer->SetSharedMaterials(*source.materials);
    object->AddComponent<engine::MeshFilter>()->SetMesh(std::move(mesh));
    if (source.layer >= 0) object->SetLayer(source.layer);
    auto* body = object->AddComponent<engine::Rigidbody>();
    m_sceneObject = object;
    return body;
}

// ---- ColorObstacle ----

void ColorObstacle::DestroyMesh() {
    if (m_broken) return;
    m_broken = true;
    engine::SceneObject& self = sceneObject();

    auto* filter = GetComponent<engine::MeshFilter>();
    std::shared_ptr<engine::Mesh> mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh) {
        // Nothing to break: the obstacle just goes.
        engine::Destroy(&self);
        return;
    }
    mesh->RecalculateBounds();

    std::vector<PartMesh> parts(1);
    {
        std::vector<std::vector<uint32_t>> triangles;
        triangles.reserve(static_cast<size_t>(mesh->subMeshCount()));
        for (int i = 0; i < mesh->subMeshCount(); ++i) triangles.push_back(mesh->GetTriangles(i));
        parts[0].SetArrays(mesh->vertices(), mesh->normals(), mesh->uv(), std::move(triangles));
        parts[0].SetBounds(mesh->bounds());
    }

    // Every pass doubles the pieces: a value set in code is held to the same bound as asset data.
    const int cascades = std::clamp(CutCascades, 0, kMaxCutCascades);
    engine::RandomStream& rng = engine::Random::Stream("shatter");
    for (int pass = 0; pass < cascades; ++pass) {
        std::vector<PartMesh> next;
        next.reserve(parts.size() * 2);
        for (const PartMesh& part : parts) {
            engine::Bounds box = part.Bounds();
            box.extents += Vec3(0.25f);
            const Vec3 mn = box.min(), mx = box.max();
            // Draw order matters for a fixed seed: the normal, then x, y and z, from the run's
            // "shatter" stream (the race's streams, the bot's, never see these draws).
            const Vec3 normal = rng.onUnitSphere();
            const float x = rng.Range(mn.x, mx.x);
            const float y = rng.Range(mn.y, mx.y);
            const float z = rng.Range(mn.z, mx.z);
            const Plane plane(normal, Vec3(x, y, z));
            next.emplace_back();
            next.emplace_back();
            // The last pass's boxes come from the pieces' meshes.
            Split(part, plane, &next[next.size() - 2], &next.back(), pass + 1 < cascades);
        }
        parts = std::move(next);
    }

    const Vec3 origin = self.transform().position();
    const PartMesh::Source source = PartMesh::SourceOf(self);
    for (PartMesh& part : parts) {
        // The pieces' arrays are not needed once their meshes hold them. The box centre is in
        // the obstacle's mesh space and is used as a world direction.
        if (engine::Rigidbody* body = part.MakeSceneObject(source, true))
            body->AddForceAtPosition(part.Bounds().center * ExplodeForce, origin);
    }

    engine::Destroy(&self);
}

ColorObstacle::PartMesh ColorObstacle::GenerateMesh(const PartMesh& original, const Plane& plane, bool left) {
    PartMesh part;
    Split(original, plane, left ? &part : nullptr, left ? nullptr : &part);
    return part;
}

void ColorObstacle::Split(const PartMesh& original, const Plane& plane, PartMesh* front, PartMesh* back,
                          bool boxes) {
    const std::vector<Vec3>& vertices = original.Vertices();
    const std::vector<Vec3>& normals = original.Normals();
    const std::vector<Vec2>& uvs = original.UV();
    const std::vector<std::vector<uint32_t>>& triangles = original.Triangles();
    const size_t vertexCount = vertices.size();
    const Vec3 frontCap = -plane.normal, backCap = plane.normal;

    // f of every vertex once: a vertex shared by several triangles is measured once, and the
    // same position always gets the same value.
    m_distances.resize(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) m_distances[v] = plane.GetDistanceToPoint(vertices[v]);
    const float* f = m_distances.data();
    auto valid = [&](size_t k, const std::vector<uint32_t>& list) {
        return list[k] < vertexCount && list[k + 1] < vertexCount && list[k + 2] < vertexCount;
    };

    // Each half's lists get room once for the most it can receive (a kept triangle, one or
    // two pieces of a crossed one, and at most one cap triangle per crossed one), so appending
    // never moves them.
    struct Writer {
        PartMesh* part = nullptr;
        size_t count = 0;  // vertices written

        void Open(PartMesh* into, size_t triangles) {
            part = into;
            if (!part) return;
            count = part->_Verticies.size();
            part->_Verticies.reserve(count + triangles * 3);
            part->_Normals.reserve(count + triangles * 3);
            part->_UVs.reserve(count + triangles * 3);
        }
        // By reference: the nine corners are not copied for every call.
        void Add(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& na, const Vec3& nb, const Vec3& nc,
                 const Vec2& ta, const Vec2& tb, const Vec2& tc) {
            if (Degenerate(a, b, c)) return;
            std::vector<Vec3>& p = part->_Verticies;
            std::vector<Vec3>& n = part->_Normals;
            std::vector<Vec2>& t = part->_UVs;
            p.push_back(a), p.push_back(b), p.push_back(c);
            n.push_back(na), n.push_back(nb), n.push_back(nc);
            t.push_back(ta), t.push_back(tb), t.push_back(tc);
            count += 3;
        }
        // The triangles of one sub-mesh are written one after another, so its index list is
        // the run of vertex numbers it added.
        void CloseSubMesh(size_t subMesh, size_t firstVertex) {
            if (!part || count == firstVertex) return;
            if (part->_Triangles.size() <= subMesh) part->_Triangles.resize(subMesh + 1);
            std::vector<uint32_t>& list = part->_Triangles[subMesh];
            const size_t before = list.size();
            list.resize(before + count - firstVertex);
            std::iota(list.begin() + static_cast<std::ptrdiff_t>(before), list.end(),
                      static_cast<uint32_t>(firstVertex));
        }
        void Close(bool box) {
            if (part) part->TakeLists(box);
        }
    };
    Writer frontOut, backOut;
    {
        size_t frontMost = 0, backMost = 0;
        for (const auto& list : triangles)
            for (size_t k = 0; k + 2 < list.size(); k += 3) {
                if (!valid(k, list)) continue;
                const int inFront = (f[list[k]] > 0.0f) + (f[list[k + 1]] > 0.0f) + (f[list[k + 2]] > 0.0f);
                static constexpr int kMost[4] = {0, 2, 3, 1};  // by corners kept
                frontMost += static_cast<size_t>(kMost[inFront]);
                backMost += static_cast<size_t>(kMost[3 - inFront]);
            }
        frontOut.Open(front, frontMost);
        backOut.Open(back, backMost);
    }

    for (size_t i = 0; i < triangles.size(); ++i) {
        edgeSet = false;
        const size_t frontStart = frontOut.count, backStart = backOut.count;
        const std::vector<uint32_t>& list = triangles[i];
        // A trailing partial triangle is ignored.
        for (size_t k = 0; k + 2 < list.size(); k += 3) {
            if (!valid(k, list)) continue;
            const uint32_t index[3] = {list[k], list[k + 1], list[k + 2]};
            Vec3 p[3], n[3];
            Vec2 t[3];
            float d[3];
            bool side[3];
            int inFront = 0;
            for (int j = 0; j < 3; ++j) {
                p[j] = vertices[index[j]];
                // A mesh without a normal or a coordinate for a vertex reads zero there.
                n[j] = index[j] < normals.size() ? normals[index[j]] : Vec3(0.0f);
                t[j] = index[j] < uvs.size() ? uvs[index[j]] : Vec2(0.0f);
                d[j] = f[index[j]];
                side[j] = d[j] > 0.0f;
                inFront += side[j];
            }
            if (inFront == 0 || inFront == 3) {
                Writer& whole = inFront == 3 ? frontOut : backOut;
                if (whole.part) whole.Add(p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1], t[2]);
                continue;
            }

            // The corner alone on its side, and the two after it in winding order.
            const int s = side[1] == side[2] ? 0 : (side[0] == side[2] ? 1 : 2);
            const int a = (s + 1) % 3, b = (s + 2) % 3;
            auto cut = [&](int c) {
                return side[s] ? Cut(p[c], p[s], d[c], d[s], n[c], n[s], t[c], t[s])
                               : Cut(p[s], p[c], d[s], d[c], n[s], n[c], t[s], t[c]);
            };
            const CutPoint c1 = cut(a), c2 = cut(b);

            // The cap: a fan from the first cut point of the sub-mesh over every later segment,
            // wound along each half's cap normal.
            if (!edgeSet) {
                edgeSet = true;
                edgeVertex = c1.position;
                edgeUV = c1.uv;
            } else if (!Degenerate(edgeVertex, c1.position, c2.position)) {
                edgePlane = Plane(edgeVertex, c1.position, c2.position);
                auto cap = [&](Writer& half, Vec3 normal) {
                    if (!half.part) return;
                    if (edgePlane.GetSide(edgeVertex + normal))
                        half.Add(edgeVertex, c1.position, c2.position, normal, normal, normal, edgeUV, c1.uv, c2.uv);
                    else
                        half.Add(edgeVertex, c2.position, c1.position, normal, normal, normal, edgeUV, c2.uv, c1.uv);
                };
                cap(frontOut, frontCap);
                cap(backOut, backCap);
            }

            Writer& alone = side[s] ? frontOut : backOut;  // the half that keeps corner s only
            Writer& pair = side[s] ? backOut : frontOut;   // the half that keeps corners a and b
            if (alone.part)
                alone.Add(p[s], c1.position, c2.position, n[s], c1.normal, c2.normal, t[s], c1.uv, c2.uv);
            if (pair.part) {
                pair.Add(c1.position, p[a], p[b], c1.normal, n[a], n[b], c1.uv, t[a], t[b]);
                pair.Add(c1.position, p[b], c2.position, c1.normal, n[b], c2.normal, c1.uv, t[b], c2.uv);
            }
        }
        frontOut.CloseSubMesh(i, frontStart);
        backOut.CloseSubMesh(i, backStart);
    }
    frontOut.Close(boxes);
    backOut.Close(boxes);
}

void ColorObstacle::AddEdge(int subMesh, PartMesh& partMesh, Vec3 normal, Vec3 vertex1, Vec3 vertex2,
                            Vec2 uv1, Vec2 uv2) {
    if (!edgeSet) {
        edgeSet = true;
        edgeVertex = vertex1;
        edgeUV = uv1;
        return;
    }
    if (Degenerate(edgeVertex, vertex1, vertex2)) return;  // a segment at the anchor, or of no length
    edgePlane = Plane(edgeVertex, vertex1, vertex2);
    if (edgePlane.GetSide(edgeVertex + normal))
        partMesh.AddTriangle(subMesh, edgeVertex, vertex1, vertex2, normal, normal, normal, edgeUV, uv1, uv2);
    else
        partMesh.AddTriangle(subMesh, edgeVertex, vertex2, vertex1, normal, normal, normal, edgeUV, uv2, uv1);
}

void ColorObstacle::Describe(engine::TypeBuilder<ColorObstacle>& t) {
    t.Field("CutCascades", &ColorObstacle::CutCascades).Range(0, kMaxCutCascades);
    t.Field("ExplodeForce", &ColorObstacle::ExplodeForce);
}
