// The frame builder keeps the masks' stencil writes from one frame to the next while nothing
// they are made from changes: every frame must be what a builder making them anew gives.
#include <gtest/gtest.h>

#include <cstring>

#include "OffscreenGl.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameBuilder.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "support/Harness.h"

using namespace engine;

namespace {

// The sizes are compared first, so memcmp never reads past the shorter array. The comparison is
// bit for bit: positions that are merely close count as different.
bool SameQuads(const FrameData& a, const FrameData& b) {
    return a.quads.size() == b.quads.size() &&
           std::memcmp(a.quads.data(), b.quads.data(), a.quads.size() * sizeof(QuadVertex)) == 0;
}

// Compares the fields that describe quad drawing. Mesh fields such as material and firstPart are
// left out, as the scene below holds only sprites and masks.
bool SameCommands(const FrameData& a, const FrameData& b) {
    if (a.commands.size() != b.commands.size()) return false;
    for (size_t i = 0; i < a.commands.size(); ++i) {
        const DrawCommand &x = a.commands[i], &y = b.commands[i];
        if (x.kind != y.kind || x.firstQuad != y.firstQuad || x.quadCount != y.quadCount ||
            x.texture != y.texture || x.stencil != y.stencil || x.cutout != y.cutout ||
            x.blendQuads != y.blendQuads || x.shaped != y.shaped)
            return false;
    }
    return true;
}

}  // namespace

TEST(MaskPassReuse, EveryFrameIsTheFrameMadeAnew) {
    support::Harness h;
    Scene& s = h.scene();
    Camera* camera = support::AddOrthoCamera(s);
    auto* ground = s.CreateObject("Ground")->AddComponent<SpriteRenderer>();
    ground->SetSize({20, 20});
    ground->SetMaskInteraction(SpriteMaskInteraction::VisibleOutsideMask);
    auto* rim = s.CreateObject("Rim")->AddComponent<SpriteRenderer>();
    rim->SetSize({20, 20});
    rim->SetMaskInteraction(SpriteMaskInteraction::VisibleOnMaskRim);
    std::vector<SpriteMask*> masks;
    // Twelve columns by five rows, 0.5 apart and 0.62 wide, so neighbouring masks overlap. Every
    // third one starts enabled: mask 4 is off until a change switches it on, while 3, 6, 9 and 12
    // are on and changing them matters.
    for (int i = 0; i < 60; ++i) {
        SceneObject* o = s.CreateObject("Cell");
        o->transform().SetPosition(
            {-3.0f + 0.5f * static_cast<float>(i % 12), -2.0f + 0.5f * static_cast<float>(i / 12), 0});
        SpriteMask* m = o->AddComponent<SpriteMask>();
        m->SetSize({0.62f, 0.62f});
        m->SetRoundness(1.0f);
        m->SetRimWidth(0.12f);
        m->SetEnabled(i % 3 == 0);
        masks.push_back(m);
    }
    h.Step();
    FrameBuilder kept, fresh;
    FrameData keptFrame, freshFrame;
    fresh.SetReuseMaskPass(false);
    // What changes between frames: nothing, a mask switched on, a mask moved, the view moved,
    // a mask resized, an object switched off, the merge setting.
    const std::function<void()> changes[] = {
        [] {},
        [] {},
        [&] { masks[4]->SetEnabled(true); },
        [] {},
        [&] {
            masks[3]->transform().SetPosition({0.1f, 0.2f, 0});
        },
        [&] {
            camera->transform().SetPosition({0.05f, -0.3f, -10});
        },
        [] {},
        [&] {
            masks[6]->SetSize({0.8f, 0.8f});
        },
        [&] { masks[9]->sceneObject().SetActive(false); },
        [&] { masks[12]->SetRimWidth(0.3f); },
        [&] {
            // Both builders take the setting, otherwise their frames would differ for a reason
            // other than reuse.
            kept.SetMergeMasks(false);
            fresh.SetMergeMasks(false);
        },
        [] {},
    };
    int reused = 0;
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        // The same FrameData goes into every kept build, so its maskPass still names the previous
        // frame's pass; an unchanged value after Build means the pass was reused.
        const uint64_t before = keptFrame.maskPass;
        kept.Build(s, camera, Vec2(0.0f), keptFrame);
        fresh.Build(s, camera, Vec2(0.0f), freshFrame);
        reused += keptFrame.maskPass == before;
        EXPECT_TRUE(SameQuads(keptFrame, freshFrame)) << "frame " << i;
        EXPECT_TRUE(SameCommands(keptFrame, freshFrame)) << "frame " << i;
        EXPECT_EQ(keptFrame.maskCount, freshFrame.maskCount) << "frame " << i;
        // Guards against an empty success: two frames without mask quads would also compare equal.
        EXPECT_GT(keptFrame.maskQuadEnd, 0u);
    }
    // Five of the twelve entries change nothing, but the first has no earlier frame to reuse,
    // which leaves four.
    EXPECT_EQ(reused, 4);  // the frames after which nothing changed
}
