// Opaque sub-meshes whose materials draw alike share one draw: checked on the commands the frame
// builder makes and on the pixels of an offscreen frame against the same scene drawn one
// sub-mesh at a time.
#include <gtest/gtest.h>

#include <algorithm>

#include "OffscreenGl.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

std::shared_ptr<Material> Colored(Color c, const char* shader = "Lit") {
    auto m = std::make_shared<Material>();
    m->SetColor(c);
    m->SetShader(shader);
    return m;
}

MeshRenderer* AddMesh(Scene& s, std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> mats,
                      Vec3 at, Vec3 euler = Vec3(0.0f), Vec3 scale = Vec3(1.0f)) {
    auto* o = s.CreateObject("Mesh");
    o->transform().SetPosition(at);
    o->transform().SetLocalEulerAngles(euler);
    o->transform().SetLocalScale(scale);
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterials(std::move(mats));
    return r;
}

// A cube whose two halves of triangles are two sub-meshes.
std::shared_ptr<Mesh> TwoPartCube() {
    auto cube = Primitives::Cube();
    auto m = std::make_shared<Mesh>();
    m->SetVertices(cube->vertices());
    m->SetNormals(cube->normals());
    m->SetUVs(cube->uv());
    auto tris = cube->triangles();
    size_t half = tris.size() / 6 * 3;
    m->SetSubMeshCount(2);
    m->SetTriangles(std::vector<uint32_t>(tris.begin(), tris.begin() + static_cast<long>(half)), 0);
    m->SetTriangles(std::vector<uint32_t>(tris.begin() + static_cast<long>(half), tris.end()), 1);
    return m;
}

// Meshes overlapping in depth, turned and scaled (their normals light them), two materials
// drawn alike as separate copies, a material that differs only in being unlit, sub-meshes with
// their own materials, a masked material between them and a see-through one.
// Returns the first (a red cube).
MeshRenderer* AddMixedScene(Scene& s) {
    auto red = Colored({0.9f, 0.2f, 0.1f, 1}), redCopy = Colored({0.9f, 0.2f, 0.1f, 1});
    auto redUnlit = Colored({0.9f, 0.2f, 0.1f, 1}, "Unlit"), blue = Colored({0.1f, 0.3f, 0.9f, 1});
    auto masked = Colored({0.2f, 0.9f, 0.3f, 1});
    auto mask = std::make_shared<Texture2D>(2, 2);
    mask->SetPixel32(0, 0, {255, 255, 255, 255});
    mask->Apply();
    masked->SetTexture("_MaskTex", mask);
    MeshRenderer* first = AddMesh(s, Primitives::Cube(), {red}, {-2, 2, 0}, {20, 30, 0}, Vec3(1.5f));
    AddMesh(s, Primitives::Sphere(), {blue}, {-1.5f, 1.8f, -0.5f});
    AddMesh(s, Primitives::Sphere(), {redCopy}, {-1, 2.2f, 0.3f}, {0, 0, 45}, {1.2f, 0.6f, 1});
    AddMesh(s, TwoPartCube(), {blue, red}, {1, 1, 0}, {-30, 10, 5}, Vec3(2.0f));
    AddMesh(s, Primitives::Cube(), {masked}, {0.5f, 0, -1}, {0, 0, 10}, Vec3(2.5f));
    AddMesh(s, Primitives::Cylinder(), {redUnlit}, {0, -1, 0.5f}, {70, 0, 0});
    AddMesh(s, Primitives::Cube(), {red}, {0.8f, -0.5f, 0.2f}, {10, 40, 0});
    AddMesh(s, Primitives::Sphere(), {Colored({1, 1, 1, 0.5f})}, {0, 0, -2}, {}, Vec3(3.0f));
    for (int i = 0; i < 30; ++i)
        AddMesh(s, Primitives::Cube(), {blue},
                {-4.0f + 0.27f * static_cast<float>(i), -3.0f + 0.05f * static_cast<float>(i),
                 0.1f * static_cast<float>(i % 3)},
                {0, static_cast<float>(i) * 12.0f, 0}, Vec3(0.4f));
    return first;
}

}  // namespace

TEST(MeshBatch, AlikeMaterialsShareCommandsAndMaskedOnesKeepTheirPlace) {
    support::Harness h;
    support::AddOrthoCamera(h.scene());
    AddMixedScene(h.scene());
    FrameBuilder b;
    FrameData f;
    b.Build(h.scene(), nullptr, Vec2(0.0f), f);
    // Commands as (colour red, lit, parts); the see-through sphere last.
    struct Want {
        float red;
        bool lit;
        uint32_t parts;
    };
    // Before the masked cube: red (cube, sphere copy, second half of the two-part cube), blue
    // (sphere, first half). The masked cube. After it: red lit, red unlit, blue in 24 + 6.
    const Want want[] = {{0.9f, true, 3}, {0.1f, true, 2},  {0.2f, true, 1}, {0.9f, false, 1},
                         {0.9f, true, 1}, {0.1f, true, 24}, {0.1f, true, 6}, {1.0f, true, 1}};
    std::vector<const DrawCommand*> meshes;
    for (const DrawCommand& c : f.commands)
        if (c.kind == DrawCommand::Kind::Mesh) meshes.push_back(&c);
    ASSERT_EQ(meshes.size(), std::size(want));
    uint32_t next = 0;
    for (size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(i);
        const DrawCommand& c = *meshes[i];
        ASSERT_NE(c.material, nullptr);
        EXPECT_FLOAT_EQ(c.material->color().r, want[i].red);
        EXPECT_EQ(c.material->shaderKind() == ShaderKind::Lit, want[i].lit);
        EXPECT_EQ(c.partCount, want[i].parts);
        EXPECT_EQ(c.firstPart, next);  // parts in command order, none shared or lost
        next += c.partCount;
    }
    EXPECT_EQ(next, f.meshParts.size());
    EXPECT_TRUE(meshes.back()->blend);
}

TEST(MeshBatch, BatchedFrameHasThePixelsOfOneDrawPerSubMesh) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene(), {0.1f, 0.1f, 0.1f, 1});
    MeshRenderer* first = AddMixedScene(h.scene());
    auto draw = [&](bool batch) {
        gl.device().SetBatchMeshes(batch);
        h.Step();
        return std::make_pair(gl.device().ReadPixels(), gl.device().stats().drawCalls);
    };
    auto [single, singleCalls] = draw(false);
    auto [batched, batchedCalls] = draw(true);
    EXPECT_EQ(singleCalls, 39);
    EXPECT_EQ(batchedCalls, 8);
    ASSERT_EQ(single.rgba.size(), batched.rgba.size());
    size_t differing = 0, background = 0;
    for (size_t i = 0; i < single.rgba.size(); i += 4) {
        if (!std::equal(&single.rgba[i], &single.rgba[i] + 4, &batched.rgba[i])) ++differing;
        if (single.rgba[i] == batched.rgba[i] && single.rgba[i] == 26) ++background;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(background, single.rgba.size() / 4 * 9 / 10);  // the meshes are on screen
    // Moving one batched mesh moves it in the batched frame too (its matrices are not cached).
    first->transform().SetPosition({3, -3, 0});
    auto [movedSingle, c1] = draw(false);
    auto [movedBatched, c2] = draw(true);
    EXPECT_TRUE(movedSingle.rgba == movedBatched.rgba);
    EXPECT_FALSE(movedBatched.rgba == batched.rgba);
}
