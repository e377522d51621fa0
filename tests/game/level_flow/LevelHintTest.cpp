// The start card's tips are listed by level template name: each shows on its own level only, a
// tip seen under the older builds' "HintShown<template>" key stays seen, and every listed name
// is a template the game loads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/ui/Text.h"
#include "game/GameSceneTest.h"
#include "game/level_flow/LevelHint.h"
#include "game/level_flow/LevelManager.h"

namespace {

// The tip on the start card after loading template `level` ("" when the card shows none).
std::string TipOn(support::Harness& h, int level) {
    h.settings().SetInt("Level", level);
    if (!h.LoadScene("Game")) return "(no scene)";
    h.Step(2);
    engine::SceneObject* card = support::Named(h.scene(), "StartMenuHint");
    if (!card) return "(no hint object)";
    return card->activeSelf() ? card->GetComponent<engine::Text>()->text() : "";
}

}  // namespace

TEST(LevelHintTest, EachTipShowsOnTheTemplateItNamesAndNoOther) {
    support::Harness h(support::GameAssets());
    ASSERT_TRUE(h.LoadScene("Game"));
    auto* hint = support::Named(h.scene(), "StartMenuHint")->GetComponent<LevelHint>();
    ASSERT_NE(hint, nullptr);
    const std::vector<LevelTip> tips = hint->hints();
    ASSERT_FALSE(tips.empty());

    std::set<std::string> named;
    for (const LevelTip& tip : tips) {
        EXPECT_TRUE(named.insert(tip.m_template).second) << tip.m_template << " is listed twice";
        EXPECT_FALSE(tip.m_text.empty()) << tip.m_template;
    }
    const int templates = h.assets().CountTemplates(LevelManager::kLevelFolder);
    int found = 0;
    for (int level = 0; level < templates; ++level) {
        SCOPED_TRACE(level);
        std::string expected;
        for (const LevelTip& tip : tips)
            if (tip.m_template == LevelHint::TemplateName(level)) expected = tip.m_text;
        found += !expected.empty();
        EXPECT_EQ(TipOn(h, level), expected);
    }
    EXPECT_EQ(found, static_cast<int>(tips.size())) << "a tip names a template the game does not have";
}

TEST(LevelHintTest, ATipSeenUnderTheStoredTemplateNumberStaysSeen) {
    support::Harness h(support::GameAssets());
    EXPECT_EQ(LevelHint::TemplateName(2), "Level2");
    ASSERT_NE(TipOn(h, 2), "");
    // A settings file written before the tips were listed by name keeps its key.
    h.settings().SetInt("HintShown2", 1);
    EXPECT_EQ(TipOn(h, 2), "");
    EXPECT_NE(TipOn(h, 3), "") << "another level's tip is not marked seen by it";
}
