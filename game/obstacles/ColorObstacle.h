#pragma once
// Breaks an obstacle's mesh into loose pieces: DestroyMesh cuts the mesh with random
// planes in CutCascades passes (every pass splits every piece in two), closes every
// cut with a flat cap, turns every final piece into a scene object of its own with the
// obstacle's pose, scale and materials and a rigid body, pushes each piece away from
// the obstacle and destroys the obstacle's scene object.
//
// All geometry stays in the mesh's own coordinates; the pieces are placed with the
// obstacle's transform, so they appear exactly where the obstacle was.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "game/obstacles/Plane.h"

namespace engine {
class SceneObject;
}

class ColorObstacle : public engine::Component {
public:
    class PartMesh;

    // Slices the obstacle and destroys its scene object. Only the first call on an
    // obstacle does anything.
    void DestroyMesh();

    // The part of `original` on one side of `plane`, with its cut closed by a cap:
    // `left` true keeps the front side (f > 0), false the back side (f <= 0). Triangles with
    // two corners at one point (where a corner lies on the plane, and the cap's fan triangle
    // over a segment that ends at its anchor) are left out: they have no area and their
    // neighbours already give every edge they have, so the half stays closed.
    PartMesh GenerateMesh(const PartMesh& original, const Plane& plane, bool left);

    // One step of the cap builder: the first call after a reset sets the fan's anchor,
    // every later call adds the fan triangle over the cut segment (vertex1, vertex2),
    // ordered so that its face normal points along `normal`, unless two of its corners are one
    // point.
    void AddEdge(int subMesh, PartMesh& partMesh, engine::Vec3 normal, engine::Vec3 vertex1,
                 engine::Vec3 vertex2, engine::Vec2 uv1, engine::Vec2 uv2);

    // The most cutting passes one obstacle makes (2^10 = 1,024 pieces); asset data beyond it is
    // an error, a larger value set in code is used as this.
    static constexpr int kMaxCutCascades = 10;

    int GetCutCascades() const { return CutCascades; }
    void SetCutCascades(int n) { CutCascades = n; }
    float GetExplodeForce() const { return ExplodeForce; }
    void SetExplodeForce(float f) { ExplodeForce = f; }

    static void Describe(engine::TypeBuilder<ColorObstacle>& t);

private:
    struct Corner;
    struct Halves;

    // Cuts `original` once and builds both halves in the same pass (either may be null): the
    // corners' sides and the cut points are worked out once for the two. GenerateMesh is this
    // with one half. The steps: MeasureCorners, ReserveHalves, then for every triangle of every
    // sub-mesh (the cap builder reset at each sub-mesh) a copy into the half that holds all its
    // corners or CutTriangle, then FillArrays.
    void Split(const PartMesh& original, const Plane& plane, PartMesh* front, PartMesh* back);
    // f of every vertex of `original`, into m_distances.
    void MeasureCorners(const PartMesh& original, const Plane& plane);
    // Room in each half for the most it can receive from `original`.
    void ReserveHalves(const PartMesh& original, const Halves& halves);
    // A triangle the plane crosses: each half's part added and the cut segment given to each
    // half's cap.
    void CutTriangle(int subMesh, const Corner (&corner)[3], const Halves& halves);

    // Cap builder scratch state, reset at the start of every sub-mesh of every cut.
    bool edgeSet = false;
    engine::Vec3 edgeVertex{0.0f};
    engine::Vec2 edgeUV{0.0f};
    Plane edgePlane;

    int CutCascades = 5;
    float ExplodeForce = 500.0f;

    bool m_broken = false;                        // DestroyMesh has run
    std::vector<float> m_distances;               // scratch: f of every vertex of the piece being cut
    std::vector<size_t> m_frontRoom, m_backRoom;  // scratch: the most each half takes, per sub-mesh
};

#include "game/obstacles/PartMesh.h"
