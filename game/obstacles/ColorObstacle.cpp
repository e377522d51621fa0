#include "game/obstacles/ColorObstacle.h"

#include <algorithm>
#include <memory>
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

// One corner of a triangle being cut: its vertex's data and which side of the plane it is on.
struct ColorObstacle::Corner {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    float f;     // the plane's f at the corner
    bool front;  // f > 0
};

// The halves being built (either may be null) and the normals of their caps: each cap faces
// out of its half, against the side it keeps.
struct ColorObstacle::Halves {
    PartMesh* front;
    PartMesh* back;
    Vec3 frontCap;
    Vec3 backCap;
};

namespace {

// Where the plane crosses an edge, with the normal and texture coordinate interpolated
// along it.
struct CutPoint {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// The cut of the edge between a corner behind the plane (f <= 0) and one in front of it
// (f > 0). It is always worked out from the back corner, whichever triangle asks, so the two
// triangles on either side of an edge get the same point to the bit and the halves close
// without cracks. t = fb / (fb - ff) lies in 0..1 by construction (the denominator is never
// smaller in size than fb), so the cut stays on its edge however nearly parallel the plane
// is, and its ends are the corners exactly.
template <class C>
CutPoint Cut(const C& back, const C& front) {
    const float t = back.f / (back.f - front.f);
    if (!(t > 0.0f)) return {back.position, back.normal, back.uv};
    if (!(t < 1.0f)) return {front.position, front.normal, front.uv};
    return {back.position + (front.position - back.position) * t, glm::mix(back.normal, front.normal, t),
            glm::mix(back.uv, front.uv, t)};
}

// A triangle with two corners at the same point has no area and no edge that its
// neighbours do not already give: it is left out.
const Vec3 kNoNormal{0.0f};
const Vec2 kNoUV{0.0f};

bool Degenerate(Vec3 a, Vec3 b, Vec3 c) {
    return a == b || b == c || a == c;
}

// AddTriangle unless the triangle is degenerate.
void AddIfArea(ColorObstacle::PartMesh& part, int subMesh, const Vec3& a, const Vec3& b, const Vec3& c,
               const Vec3& na, const Vec3& nb, const Vec3& nc, const Vec2& ta, const Vec2& tb,
               const Vec2& tc) {
    if (!Degenerate(a, b, c)) part.AddTriangle(subMesh, a, b, c, na, nb, nc, ta, tb, tc);
}

}  // namespace

// ---- PartMesh ----

void ColorObstacle::PartMesh::AddTriangle(int submesh, const Vec3& vert1, const Vec3& vert2,
                                          const Vec3& vert3, const Vec3& normal1, const Vec3& normal2,
                                          const Vec3& normal3, const Vec2& uv1, const Vec2& uv2,
                                          const Vec2& uv3) {
    if (submesh < 0) return;
    const auto sub = static_cast<size_t>(submesh);
    if (_Triangles.size() <= sub) {
        const size_t before = _Triangles.size();
        _Triangles.resize(sub + 1);
        for (size_t j = before; j < _Triangles.size() && j < m_listRoom.size(); ++j)
            _Triangles[j].reserve(m_listRoom[j] * 3);
    }
    std::vector<uint32_t>& list = _Triangles[sub];
    const auto first = static_cast<uint32_t>(_Verticies.size());
    list.push_back(first);
    list.push_back(first + 1);
    list.push_back(first + 2);
    _Verticies.push_back(vert1);
    _Verticies.push_back(vert2);
    _Verticies.push_back(vert3);
    _Normals.push_back(normal1);
    _Normals.push_back(normal2);
    _Normals.push_back(normal3);
    _UVs.push_back(uv1);
    _UVs.push_back(uv2);
    _UVs.push_back(uv3);
    m_min = glm::min(m_min, glm::min(vert1, glm::min(vert2, vert3)));
    m_max = glm::max(m_max, glm::max(vert1, glm::max(vert2, vert3)));
}

void ColorObstacle::PartMesh::Reserve(const std::vector<size_t>& trianglesPerSubMesh) {
    size_t triangles = 0;
    for (size_t n : trianglesPerSubMesh) triangles += n;
    _Verticies.reserve(_Verticies.size() + triangles * 3);
    _Normals.reserve(_Normals.size() + triangles * 3);
    _UVs.reserve(_UVs.size() + triangles * 3);
    for (size_t j = 0; j < _Triangles.size() && j < trianglesPerSubMesh.size(); ++j)
        _Triangles[j].reserve(_Triangles[j].size() + trianglesPerSubMesh[j] * 3);
    m_listRoom = trianglesPerSubMesh;
}

void ColorObstacle::PartMesh::FillArrays() {
    m_vertices = std::move(_Verticies);
    m_normals = std::move(_Normals);
    m_uv = std::move(_UVs);
    m_triangles = std::move(_Triangles);
    _Verticies.clear();
    _Normals.clear();
    _UVs.clear();
    _Triangles.clear();
    m_listRoom.clear();
}

void ColorObstacle::PartMesh::SetArrays(std::vector<Vec3> vertices, std::vector<Vec3> normals,
                                        std::vector<Vec2> uv, std::vector<std::vector<uint32_t>> triangles) {
    m_vertices = std::move(vertices);
    m_normals = std::move(normals);
    m_uv = std::move(uv);
    m_triangles = std::move(triangles);
}

engine::Rigidbody* ColorObstacle::PartMesh::MakeSceneObject(engine::SceneObject& original) {
    engine::Scene* scene = original.scene();
    if (!scene) return nullptr;
    engine::SceneObject* object = scene->CreateObject(original.name());
    object->transform().SetPositionAndRotation(original.transform().position(),
                                               original.transform().rotation());
    object->transform().SetLocalScale(original.transform().localScale());

    auto mesh = std::make_shared<engine::Mesh>();
    if (auto* filter = original.GetComponent<engine::MeshFilter>(); filter && filter->sharedMesh())
        mesh->SetName(filter->sharedMesh()->name());
    const int subMeshes = static_cast<int>(m_triangles.size());
    mesh->SetVertices(std::move(m_vertices));  // computes the mesh's box
    mesh->SetNormals(std::move(m_normals));
    mesh->SetUVs(std::move(m_uv));
    mesh->SetSubMeshCount(subMeshes);
    for (int i = 0; i < subMeshes; ++i) mesh->SetTriangles(std::move(m_triangles[static_cast<size_t>(i)]), i);
    m_vertices.clear();
    m_normals.clear();
    m_uv.clear();
    m_triangles.clear();
    SetBounds(mesh->bounds());

    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    if (auto* source = original.GetComponent<engine::MeshRenderer>())
        renderer->SetSharedMaterials(source->sharedMaterials());
    object->AddComponent<engine::MeshFilter>()->SetMesh(std::move(mesh));
    // The project's layer table names "Wall"; Add returns that layer (or names it if a table
    // was built without it).
    object->SetLayer(scene->engine().layers().Add("Wall"));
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
            // The front half first, then the back half, as GenerateMesh(part, plane, true) and
            // GenerateMesh(part, plane, false) would give them.
            next.emplace_back();
            next.emplace_back();
            Split(part, plane, &next[next.size() - 2], &next.back());
        }
        parts = std::move(next);
    }

    const Vec3 origin = self.transform().position();
    for (PartMesh& part : parts) {
        // The box centre is in the obstacle's mesh space and is used as a world direction.
        if (engine::Rigidbody* body = part.MakeSceneObject(self))
            body->AddForceAtPosition(part.Bounds().center * ExplodeForce, origin);
    }

    engine::Destroy(&self);
}

ColorObstacle::PartMesh ColorObstacle::GenerateMesh(const PartMesh& original, const Plane& plane, bool left) {
    PartMesh part;
    Split(original, plane, left ? &part : nullptr, left ? nullptr : &part);
    return part;
}

void ColorObstacle::Split(const PartMesh& original, const Plane& plane, PartMesh* front, PartMesh* back) {
    const Halves halves{front, back, -plane.normal, plane.normal};
    MeasureCorners(original, plane);
    ReserveHalves(original, halves);

    const Vec3* vertices = original.Vertices().data();
    const size_t vertexCount = original.Vertices().size();
    const std::vector<Vec3>& normals = original.Normals();
    const std::vector<Vec2>& uvs = original.UV();
    const float* f = m_distances.data();
    const std::vector<std::vector<uint32_t>>& triangles = original.Triangles();
    for (size_t i = 0; i < triangles.size(); ++i) {
        edgeSet = false;
        const uint32_t* list = triangles[i].data();
        const size_t listSize = triangles[i].size();
        // A trailing partial triangle is ignored, and so is one with an index beyond the vertices.
        for (size_t k = 0; k + 2 < listSize; k += 3) {
            if (list[k] >= vertexCount || list[k + 1] >= vertexCount || list[k + 2] >= vertexCount) continue;
            const uint32_t v0 = list[k], v1 = list[k + 1], v2 = list[k + 2];
            // A mesh without a normal or a coordinate for a vertex reads zero there.
            auto normal = [&](uint32_t v) -> const Vec3& {
                return v < normals.size() ? normals[v] : kNoNormal;
            };
            auto uv = [&](uint32_t v) -> const Vec2& { return v < uvs.size() ? uvs[v] : kNoUV; };
            const int inFront = (f[v0] > 0.0f) + (f[v1] > 0.0f) + (f[v2] > 0.0f);
            if (inFront == 0 || inFront == 3) {
                // Wholly on one side: copied into that half.
                if (PartMesh* whole = inFront == 3 ? front : back)
                    AddIfArea(*whole, static_cast<int>(i), vertices[v0], vertices[v1], vertices[v2],
                              normal(v0), normal(v1), normal(v2), uv(v0), uv(v1), uv(v2));
                continue;
            }
            const Corner corner[3] = {{vertices[v0], normal(v0), uv(v0), f[v0], f[v0] > 0.0f},
                                      {vertices[v1], normal(v1), uv(v1), f[v1], f[v1] > 0.0f},
                                      {vertices[v2], normal(v2), uv(v2), f[v2], f[v2] > 0.0f}};
            CutTriangle(static_cast<int>(i), corner, halves);
        }
    }
    if (front) front->FillArrays();
    if (back) back->FillArrays();
}

void ColorObstacle::MeasureCorners(const PartMesh& original, const Plane& plane) {
    // Once per vertex: a vertex shared by several triangles is measured once, and the same
    // position always gets the same value.
    const std::vector<Vec3>& vertices = original.Vertices();
    m_distances.resize(vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) m_distances[v] = plane.GetDistanceToPoint(vertices[v]);
}

void ColorObstacle::ReserveHalves(const PartMesh& original, const Halves& halves) {
    // A kept triangle, one or two pieces of a crossed one and at most one cap triangle per
    // crossed one, counted per sub-mesh.
    static constexpr size_t kMost[4] = {0, 2, 3, 1};  // by corners kept
    const std::vector<std::vector<uint32_t>>& triangles = original.Triangles();
    const size_t vertexCount = original.Vertices().size();
    const float* f = m_distances.data();
    m_frontRoom.assign(triangles.size(), 0);
    m_backRoom.assign(triangles.size(), 0);
    for (size_t i = 0; i < triangles.size(); ++i) {
        const std::vector<uint32_t>& list = triangles[i];
        for (size_t k = 0; k + 2 < list.size(); k += 3) {
            if (list[k] >= vertexCount || list[k + 1] >= vertexCount || list[k + 2] >= vertexCount) continue;
            const int inFront = (f[list[k]] > 0.0f) + (f[list[k + 1]] > 0.0f) + (f[list[k + 2]] > 0.0f);
            m_frontRoom[i] += kMost[inFront];
            m_backRoom[i] += kMost[3 - inFront];
        }
    }
    if (halves.front) halves.front->Reserve(m_frontRoom);
    if (halves.back) halves.back->Reserve(m_backRoom);
}

void ColorObstacle::CutTriangle(int subMesh, const Corner (&c)[3], const Halves& halves) {
    // The corner alone on its side, and the two after it in winding order; the cut points on
    // the edges from it to them.
    const int s = c[1].front == c[2].front ? 0 : (c[0].front == c[2].front ? 1 : 2);
    const Corner& alone = c[s];
    const Corner& a = c[(s + 1) % 3];
    const Corner& b = c[(s + 2) % 3];
    const CutPoint c1 = alone.front ? Cut(a, alone) : Cut(alone, a);
    const CutPoint c2 = alone.front ? Cut(b, alone) : Cut(alone, b);

    // Each half's cap. The two share the fan's anchor: on the first segment of a sub-mesh the
    // first call sets it, and the second call's fan triangle has two corners at the anchor, so
    // it adds nothing.
    if (halves.front)
        AddEdge(subMesh, *halves.front, halves.frontCap, c1.position, c2.position, c1.uv, c2.uv);
    if (halves.back) AddEdge(subMesh, *halves.back, halves.backCap, c1.position, c2.position, c1.uv, c2.uv);

    // The half that keeps corner s only gets one triangle; the one that keeps a and b, two.
    if (PartMesh* one = alone.front ? halves.front : halves.back)
        AddIfArea(*one, subMesh, alone.position, c1.position, c2.position, alone.normal, c1.normal, c2.normal,
                  alone.uv, c1.uv, c2.uv);
    if (PartMesh* two = alone.front ? halves.back : halves.front) {
        AddIfArea(*two, subMesh, c1.position, a.position, b.position, c1.normal, a.normal, b.normal, c1.uv,
                  a.uv, b.uv);
        AddIfArea(*two, subMesh, c1.position, b.position, c2.position, c1.normal, b.normal, c2.normal, c1.uv,
                  b.uv, c2.uv);
    }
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
