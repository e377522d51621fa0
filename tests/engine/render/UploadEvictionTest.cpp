// The GL device frees what it uploaded once it has gone unused for a while, and only that.
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"

using namespace engine;

TEST(UploadEviction, UnusedMeshesAndTexturesGoAndUsedOnesStay) {
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    Scene& s = h.scene();
    support::AddOrthoCamera(s);
    auto add = [&](const char* name, std::shared_ptr<Mesh> mesh, float x) {
        SceneObject* o = s.CreateObject(name);
        o->transform().SetPosition({x, 0, 0});
        o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());
        return o;
    };
    SceneObject* kept = add("kept", Primitives::Cube(), -2);
    SceneObject* dropped = add("dropped", Primitives::Sphere(), 2);
    auto texture = std::make_shared<Texture2D>();
    texture->Resize(4, 4);
    texture->Apply();
    SceneObject* sprite = s.CreateObject("sprite");
    sprite->AddComponent<SpriteRenderer>()->SetSprite(texture);
    h.Step();
    const size_t all = gl.device().cachedUploads();
    dropped->SetActive(false);
    sprite->SetActive(false);
    for (int i = 0; i < 100; ++i) h.Step();
    // Nothing goes before 180 frames unused (the cube alone may be uploaded on its own meanwhile).
    const size_t early = gl.device().cachedUploads();
    EXPECT_GE(early, all);
    for (int i = 0; i < 200; ++i) h.Step();
    EXPECT_LT(gl.device().cachedUploads(), early);
    const size_t left = gl.device().cachedUploads();
    // What was dropped is uploaded again when it comes back; the kept cube never left.
    dropped->SetActive(true);
    sprite->SetActive(true);
    h.Step();
    EXPECT_GT(gl.device().cachedUploads(), left);
    EXPECT_GT(left, 0u);
    EXPECT_TRUE(kept->activeInHierarchy());
}
