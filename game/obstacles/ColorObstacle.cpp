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

namespace {

// Where the plane crosses the edge from corner s to corner c, with the normal and
// texture coordinate interpolated along the edge.
struct CutPoint {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

CutPoint Cut(const Plane& plane, Vec3 ps, Vec3 pc, Vec3 ns, Vec3 nc, Vec2 ts, Vec2 tc) {
    Vec3 e = pc - ps;
    float length = glm::length(e);
    Vec3 u = engine::Normalized(e);
    float w = glm::dot(plane.normal, u);
    float d = w != 0.0f ? (-glm::dot(plane.normal, ps) - plane.distance) / w : 0.0f;
    // The plane crosses the edge, so the cut lies on it: a plane nearly parallel to the edge
    // makes the division unsteady (rounding can put d far beyond either end), so d is held
    // to the edge, and its ends are its corners exactly.
    if (!(d > 0.0f)) return {ps, ns, ts};
    if (!(d < length)) return {pc, nc, tc};
    // An edge of zero length cannot straddle the plane, but a zero division must never
    // reach the interpolation.
    float t = length > 0.0f ? d / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return {ps + u * d, glm::mix(ns, nc, t), glm::mix(ts, tc, t)};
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

void ColorObstacle::PartMesh::Reserve(size_t triangles) {
    _Verticies.reserve(_Verticies.size() + triangles * 3);
    _Normals.reserve(_Normals.size() + triangles * 3);
    _UVs.reserve(_UVs.size() + triangles * 3);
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

void ColorObstacle::PartMesh::MakeSceneObject(engine::SceneObject& original) {
    engine::Scene* scene = original.scene();
    if (!scene) return;
    engine::SceneObject* object = scene->CreateObject(original.name());
    object->transform().SetPositionAndRotation(original.transform().position(),
                                               original.transform().rotation());
    object->transform().SetLocalScale(original.transform().localScale());

    auto mesh = std::make_shared<engine::Mesh>();
    auto* originalFilter = original.GetComponent<engine::MeshFilter>();
    if (originalFilter && originalFilter->sharedMesh()) mesh->SetName(originalFilter->sharedMesh()->name());
    mesh->SetVertices(m_vertices);  // computes the mesh's box
    mesh->SetNormals(m_normals);
    mesh->SetUVs(m_uv);
    mesh->SetSubMeshCount(static_cast<int>(m_triangles.size()));
    for (size_t i = 0; i < m_triangles.size(); ++i) mesh->SetTriangles(m_triangles[i], static_cast<int>(i));
    SetBounds(mesh->bounds());

    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    if (auto* originalRenderer = original.GetComponent<engine::MeshRenderer>())
        renderer->SetSharedMaterials(originalRenderer->sharedMaterials());
    object->AddComponent<engine::MeshFilter>()->SetMesh(std::move(mesh));
    // The project's layer table names "Wall"; Add returns that layer (or names it if a
    // table was built without it).
    int wall = scene->engine().layers().Add("Wall");
    if (wall >= 0) object->SetLayer(wall);
    object->AddComponent<engine::Rigidbody>();
    m_sceneObject = object;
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
    for (int pass = 0; pass < cascades; ++pass) {
        std::vector<PartMesh> next;
        next.reserve(parts.size() * 2);
        for (const PartMesh& part : parts) {
            engine::Bounds box = part.Bounds();
            box.extents += Vec3(0.25f);
            const Vec3 mn = box.min(), mx = box.max();
            // Draw order matters for a fixed seed: the normal, then x, y and z.
            const Vec3 normal = engine::Random::onUnitSphere();
            const float x = engine::Random::Range(mn.x, mx.x);
            const float y = engine::Random::Range(mn.y, mx.y);
            const float z = engine::Random::Range(mn.z, mx.z);
            const Plane plane(normal, Vec3(x, y, z));
            next.push_back(GenerateMesh(part, plane, true));
            next.push_back(GenerateMesh(part, plane, false));
        }
        parts = std::move(next);
    }

    const Vec3 origin = self.transform().position();
    for (PartMesh& part : parts) {
        part.MakeSceneObject(self);
        engine::SceneObject* piece = part.SceneObject();
        if (!piece) continue;
        // The box centre is in the obstacle's mesh space and is used as a world direction.
        if (auto* body = piece->GetComponent<engine::Rigidbody>())
            body->AddForceAtPosition(part.Bounds().center * ExplodeForce, origin);
    }

    engine::Destroy(&self);
}

ColorObstacle::PartMesh ColorObstacle::GenerateMesh(const PartMesh& original, const Plane& plane, bool left) {
    PartMesh part;
    const std::vector<Vec3>& vertices = original.Vertices();
    const std::vector<Vec3>& normals = original.Normals();
    const std::vector<Vec2>& uvs = original.UV();
    const std::vector<std::vector<uint32_t>>& triangles = original.Triangles();
    const size_t vertexCount = vertices.size();
    const Vec3 capNormal = left ? -plane.normal : plane.normal;
    size_t sourceTriangles = 0;
    for (const auto& list : triangles) sourceTriangles += list.size() / 3;
    part.Reserve(sourceTriangles);

    for (size_t i = 0; i < triangles.size(); ++i) {
        const int subMesh = static_cast<int>(i);
        edgeSet = false;
        const std::vector<uint32_t>& list = triangles[i];
        // A trailing partial triangle is ignored.
        for (size_t k = 0; k + 2 < list.size(); k += 3) {
            const uint32_t index[3] = {list[k], list[k + 1], list[k + 2]};
            if (index[0] >= vertexCount || index[1] >= vertexCount || index[2] >= vertexCount) continue;
            Vec3 p[3], n[3];
            Vec2 t[3];
            bool side[3];
            int kept = 0;
            for (int j = 0; j < 3; ++j) {
                p[j] = vertices[index[j]];
                // A mesh without a normal or a coordinate for a vertex reads zero there.
                n[j] = index[j] < normals.size() ? normals[index[j]] : Vec3(0.0f);
                t[j] = index[j] < uvs.size() ? uvs[index[j]] : Vec2(0.0f);
                side[j] = plane.GetSide(p[j]);
                if (side[j] == left) ++kept;
            }
            if (kept == 0) continue;
            if (kept == 3) {
                part.AddTriangle(subMesh, p[0], p[1], p[2], n[0], n[1], n[2], t[0], t[1], t[2]);
                continue;
            }

            // The corner alone on its side, and the two after it in winding order.
            const int s = side[1] == side[2] ? 0 : (side[0] == side[2] ? 1 : 2);
            const int a = (s + 1) % 3, b = (s + 2) % 3;
            const CutPoint c1 = Cut(plane, p[s], p[a], n[s], n[a], t[s], t[a]);
            const CutPoint c2 = Cut(plane, p[s], p[b], n[s], n[b], t[s], t[b]);

            AddEdge(subMesh, part, capNormal, c1.position, c2.position, c1.uv, c2.uv);

            if (kept == 1) {
                part.AddTriangle(subMesh, p[s], c1.position, c2.position, n[s], c1.normal, c2.normal, t[s],
                                 c1.uv, c2.uv);
            } else {
                part.AddTriangle(subMesh, c1.position, p[a], p[b], c1.normal, n[a], n[b], c1.uv, t[a], t[b]);
                part.AddTriangle(subMesh, c1.position, p[b], c2.position, c1.normal, n[b], c2.normal, c1.uv,
                                 t[b], c2.uv);
            }
        }
    }
    part.FillArrays();
    return part;
}

void ColorObstacle::AddEdge(int subMesh, PartMesh& partMesh, Vec3 normal, Vec3 vertex1, Vec3 vertex2,
                            Vec2 uv1, Vec2 uv2) {
    if (!edgeSet) {
        edgeSet = true;
        edgeVertex = vertex1;
        edgeUV = uv1;
        return;
    }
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
