#pragma once
// The game's palette: eleven flat colours, one per kind of object, kept in a settings
// asset (assets/Settings/Palette.json). MaterialChanger copies them onto the shared
// materials every frame. Nothing in the game writes these colours at run time; they are
// editor data, all components 0 until set.
#include "engine/assets/Assets.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

class MaterialColorStorage : public engine::Asset {
public:
    engine::Color MPlayerColor() const { return m_playerColor; }
    engine::Color MBotColor() const { return m_botColor; }
    engine::Color MDrillColor() const { return m_drillColor; }
    engine::Color MGroundColor() const { return m_groundColor; }
    engine::Color MMountColor() const { return m_mountColor; }
    engine::Color MDestructibleObstacleColor() const { return m_destructibleObstacleColor; }
    engine::Color MObstacleColor() const { return m_obstacleColor; }
    engine::Color MDestructibleGroundColor() const { return m_destructibleGroundColor; }
    engine::Color MNotDestructibleGroundColor() const { return m_notDestructibleGroundColor; }
    engine::Color MCloudsColor() const { return m_cloudsColor; }
    engine::Color MDiamondColor() const { return m_diamondColor; }

    static void Describe(engine::TypeBuilder<MaterialColorStorage>& t);

private:
    static constexpr engine::Color kUnset{0, 0, 0, 0};

    engine::Color m_playerColor = kUnset;
    engine::Color m_botColor = kUnset;
    engine::Color m_destructibleGroundColor = kUnset;
    engine::Color m_destructibleObstacleColor = kUnset;
    engine::Color m_drillColor = kUnset;
    engine::Color m_groundColor = kUnset;
    engine::Color m_mountColor = kUnset;
    engine::Color m_obstacleColor = kUnset;
    engine::Color m_cloudsColor = kUnset;
    engine::Color m_notDestructibleGroundColor = kUnset;
    engine::Color m_diamondColor = kUnset;
};
