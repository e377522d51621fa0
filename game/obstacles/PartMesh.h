#pragma once
// One piece of a sliced obstacle: growing lists while it is being cut, the finished
// arrays once FillArrays has run, and the scene object built for it.
//
// Pieces made by cutting share no vertices: every triangle added gets three of its
// own. Only the first piece, taken straight from the obstacle's mesh, keeps the mesh's
// shared vertices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "game/obstacles/ColorObstacle.h"

namespace engine {
class Rigidbody;
}

class ColorObstacle::PartMesh {
public:
    // Appends one triangle (three new vertices) to sub-mesh `submesh`, adding empty
    // sub-meshes below it as needed, and grows Bounds to hold its corners.
    void AddTriangle(int submesh, const engine::Vec3& vert1, const engine::Vec3& vert2,
                     const engine::Vec3& vert3, const engine::Vec3& normal1, const engine::Vec3& normal2,
                     const engine::Vec3& normal3, const engine::Vec2& uv1, const engine::Vec2& uv2,
                     const engine::Vec2& uv3);

    // Makes the lists the finished arrays. The lists are moved, not copied: they are left
    // empty, and the next AddTriangle starts a new set.
    void FillArrays();

    // Builds this piece's scene object from the obstacle's: a root object with the
    // obstacle's name, world pose and local scale, a mesh of this piece's arrays (one
    // sub-mesh per triangle array), the obstacle's materials, the layer "Wall" and a
    // rigid body, without a collider. The arrays are handed over to the mesh (they are left
    // empty) and Bounds becomes the mesh's box. Returns the piece's rigid body (null, and no
    // object made, when the obstacle is in no scene).
    engine::Rigidbody* MakeSceneObject(engine::SceneObject& original);

    // Sets the finished arrays straight from a mesh's (the first piece).
    void SetArrays(std::vector<engine::Vec3> vertices, std::vector<engine::Vec3> normals,
                   std::vector<engine::Vec2> uv, std::vector<std::vector<uint32_t>> triangles);
    void SetBounds(const engine::Bounds& b) {
        m_min = b.min();
        m_max = b.max();
    }
    // Room in the lists for the given number of triangles more in each sub-mesh, so that adding
    // them never moves them (a sub-mesh's index list gets its room when it is made).
    void Reserve(const std::vector<size_t>& trianglesPerSubMesh);

    const std::vector<engine::Vec3>& Vertices() const { return m_vertices; }
    const std::vector<engine::Vec3>& Normals() const { return m_normals; }
    const std::vector<std::vector<uint32_t>>& Triangles() const { return m_triangles; }
    const std::vector<engine::Vec2>& UV() const { return m_uv; }
    engine::SceneObject* SceneObject() const { return m_sceneObject.get(); }
    engine::Bounds Bounds() const { return engine::Bounds::FromMinMax(m_min, m_max); }

private:
    std::vector<engine::Vec3> _Verticies;
    std::vector<engine::Vec3> _Normals;
    std::vector<std::vector<uint32_t>> _Triangles;
    std::vector<engine::Vec2> _UVs;

    std::vector<engine::Vec3> m_vertices;
    std::vector<engine::Vec3> m_normals;
    std::vector<std::vector<uint32_t>> m_triangles;
    std::vector<engine::Vec2> m_uv;
    engine::Ref<engine::SceneObject> m_sceneObject;
    std::vector<size_t> m_listRoom;  // Reserve's room per sub-mesh, for index lists made later
    // The box's corners; a new piece's box is the point at the origin.
    engine::Vec3 m_min{0.0f}, m_max{0.0f};
};
