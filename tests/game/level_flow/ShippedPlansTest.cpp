// Every level template ships its race plan, assets/Plans/Level<template>.plan (the plan autoplay
// and the level checker play), and every shipped plan belongs to a template the game loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "game/level_flow/LevelManager.h"
#include "support/Harness.h"

namespace fs = std::filesystem;

TEST(ShippedPlans, EveryLevelTemplateHasAPlanAndEveryPlanATemplate) {
    support::HarnessOptions o;
    o.assetsDir = DEEPLINE_SOURCE_ASSETS;
    support::Harness h(o);
    const int templates = h.assets().CountTemplates(LevelManager::kLevelFolder);
    ASSERT_GT(templates, 0);

    std::set<int> planned;
    const std::regex name(R"(Level(0|[1-9][0-9]*)\.plan)");
    for (const auto& e : fs::directory_iterator(fs::path(o.assetsDir) / "Plans")) {
        const std::string file = e.path().filename().string();
        std::smatch m;
        ASSERT_TRUE(std::regex_match(file, m, name)) << "Plans/" << file << " names no level template";
        const int level = std::stoi(m[1]);
        EXPECT_TRUE(h.assets().TemplateExists(LevelManager::kLevelPrefix + std::to_string(level)))
            << "Plans/" << file << " is the plan of a template that does not exist";
        planned.insert(level);
    }
    // The game plays the templates 0 .. count - 1 by number.
    for (int level = 0; level < templates; ++level) {
        EXPECT_TRUE(h.assets().TemplateExists(LevelManager::kLevelPrefix + std::to_string(level)))
            << "template " << level << " of " << templates << " is missing";
        EXPECT_TRUE(planned.count(level))
            << LevelManager::kLevelPrefix << level << " ships no Plans/Level" << level << ".plan";
    }
}
