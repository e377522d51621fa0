// Shared materials recolour every user; Renderer::material() gives one renderer a copy of its own.
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

using namespace engine;

namespace {

// The material is taken by value and moved into the renderer, so a caller that passes its own
// shared_ptr goes on sharing the same object.
MeshRenderer* AddQuad(Scene& s, Vec3 pos, std::shared_ptr<Material> m) {
    auto* o = s.CreateObject("Quad");
    o->transform().SetPosition(pos);
    o->transform().SetLocalScale({2, 2, 1});
    o->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::Quad());
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(m));
    return r;
}

}  // namespace

TEST(MaterialSharing, CopyIsIndependentAndSharedWritesRecolourEveryUser) {
    support::Harness h;
    auto shared = std::make_shared<Material>();
    shared->SetColor({1, 0, 0, 1});
    MeshRenderer* a = AddQuad(h.scene(), {-1, 0, 0}, shared);
    MeshRenderer* b = AddQuad(h.scene(), {1, 0, 0}, shared);

    shared->SetColor({0, 1, 0, 1});
    EXPECT_EQ(a->sharedMaterial()->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(b->sharedMaterial()->color(), Color(0, 1, 0, 1));

    // The first call to material() gives this renderer its own copy in place of the shared one.
    // Calling it just to read a colour would therefore also cut the renderer off from later shared
    // writes.
    std::shared_ptr<Material> own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->color(), Color(0, 1, 0, 1)) << "the copy starts with the shared values";
    EXPECT_EQ(a->material(), own) << "one copy, made on first use";
    own->SetColor({0, 0, 1, 1});
    EXPECT_EQ(shared->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(b->sharedMaterial(), shared);

    shared->SetColor({1, 1, 0, 1});
    EXPECT_EQ(own->color(), Color(0, 0, 1, 1)) << "a copy no longer follows the shared material";
    EXPECT_EQ(b->sharedMaterial()->color(), Color(1, 1, 0, 1));
}

TEST(MaterialSharing, PixelsFollowSharedWritesAndOwnCopies) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene());
    auto shared = std::make_shared<Material>();
    // Unlit makes the pixel equal the material's colour, with no light to account for.
    shared->SetShader("Unlit");
    shared->SetColor({1, 0, 0, 1});
    MeshRenderer* a = AddQuad(h.scene(), {-1.2f, 0, 0}, shared);
    AddQuad(h.scene(), {1.2f, 0, 0}, shared);
    // Each call reads the device's pixels anew, so a Step must come between a change and its
    // check. The 115 pixels are the quads' 1.2 units at 96 per unit, which puts the samples at
    // their centres.
    auto left = [&] { return gl.device().ReadPixels().At(270 - 115, 480); };
    auto right = [&] { return gl.device().ReadPixels().At(270 + 115, 480); };

    h.Step();
    EXPECT_TRUE(support::Near(left(), {255, 0, 0, 255}));
    shared->SetColor({0, 1, 0, 1});
    h.Step();
    EXPECT_TRUE(support::Near(left(), {0, 255, 0, 255}));
    EXPECT_TRUE(support::Near(right(), {0, 255, 0, 255}));
    // From here the left quad has its own material, so blue must appear there alone while the
    // right one stays shared green.
    a->material()->SetColor({0, 0, 1, 1});
    h.Step();
    EXPECT_TRUE(support::Near(left(), {0, 0, 255, 255}));
    EXPECT_TRUE(support::Near(right(), {0, 255, 0, 255}));
}

TEST(MaterialSharing, MaskTextureHidesWhereItIsBlack) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h;
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    support::AddOrthoCamera(h.scene());
    auto m = std::make_shared<Material>();
    m->SetShader("Unlit");
    m->SetColor({1, 1, 1, 1});
    auto mask = std::make_shared<Texture2D>(2, 1);
    // Only the left texel is written. The right one keeps the value the texture started with,
    // which has to leave that half visible.
    mask->SetPixel32(0, 0, {0, 0, 0, 255});  // left half erased
    mask->SetFilterMode(FilterMode::Point);
    mask->Apply();
    // The material refers to this same texture object, so later edits reach it without setting the
    // texture again.
    m->SetTexture("_MaskTex", mask);
    AddQuad(h.scene(), {0, 0, 0}, m);
    h.Step();
    FrameImage img = gl.device().ReadPixels();
    EXPECT_TRUE(support::Near(img.At(270 - 50, 480), {0, 0, 0, 255}));
    EXPECT_TRUE(support::Near(img.At(270 + 50, 480), {255, 255, 255, 255}));
    // Painting the mask and applying it shows at the next frame.
    mask->SetPixel32(0, 0, {255, 255, 255, 255});
    mask->Apply();
    h.Step();
    EXPECT_TRUE(support::Near(gl.device().ReadPixels().At(270 - 50, 480), {255, 255, 255, 255}));
}

// Names match by exact case: "lit" is not "Lit" and falls back to Unlit, as "Toon" does.
TEST(MaterialShader, TheNamedShaderIsOneKindAndUnknownNamesDrawUnlit) {
    const std::pair<const char*, ShaderKind> cases[] = {
        {"Lit", ShaderKind::Lit},   {"Unlit", ShaderKind::Unlit}, {"Sprite", ShaderKind::Sprite},
        {"lit", ShaderKind::Unlit}, {"", ShaderKind::Unlit},      {"Toon", ShaderKind::Unlit},
    };
    for (const auto& [name, kind] : cases) {
        // Each case starts from a new material, which is Lit by default, so an Unlit result shows
        // that an unknown name replaces the kind instead of being ignored.
        Material m;
        m.SetShader(name);
        EXPECT_EQ(m.shaderKind(), kind) << '"' << name << '"';
    }
    EXPECT_EQ(Material().shaderKind(), ShaderKind::Lit) << "the default";
}
