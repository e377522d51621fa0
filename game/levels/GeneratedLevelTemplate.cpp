/*
 * Turns a LevelDesign and its palette into the JSON tree of a whole level. Text and Value both run
 * Tree::Root, only with different JSON types, so the written form and the form the game loads
 * cannot drift apart. Root works down from the sky to the finish, converting the design's integer
 * millimetres to world units and rounding what it derives. The only random draws come from a
 * generator seeded with the level number, so a design gives the same text each time.
 * GeneratedLevels hashes that text, so a change to key order, rounding or draw order changes the
 * fingerprints.
 */
#include "game/levels/GeneratedLevelTemplate.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "game/levels/LevelGenerator.h"
#include "game/levels/LevelPalettes.h"
#include "game/levels/LevelRandom.h"

namespace {

// The ground of each kind of section: lighter sand where the diamonds lie, clay by the
// crates, grey stone where they are hard.
std::array<double, 3> KindTint(const LevelSection* s) {
    // Null stands for ground without a section, which keeps the palette's own colour.
    if (!s) return {1.0, 1.0, 1.0};
    switch (s->kind) {
        case LevelSection::Kind::DiamondField:
            return {1.12, 1.09, 0.98};
        case LevelSection::Kind::Slalom:
            return {0.93, 0.88, 0.86};
        case LevelSection::Kind::HardRock:
            return {0.7, 0.74, 0.84};
    }
    return {1.0, 1.0, 1.0};
}

constexpr double kCell = 0.4, kHalfWidth = 3.2, kTop = -0.6;
constexpr int kPoolRows = 35, kColumns = 17;  // as tools/make_levels.py derives them from the view
constexpr double kMargin = 2.0;               // the ground reaches past the field on each side
constexpr double kStrataTile[2] = {6.0, 8.0}, kTunnelTile = 4.0, kLipTile[2] = {4.0, 2.0};
constexpr double kPpu = 16.0;

// Three decimals, so 1.23456 becomes 1.235; this keeps the noise of double arithmetic out of the
// text and its hash.
double R3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}
double Mm(int mm) {
    return mm / 1000.0;
}
// The part above the floor, so negative values wrap upwards: -0.25 gives 0.75. Rounding comes
// last, so 0.9996 gives 1.
double Frac(double v) {
    return R3(v - std::floor(v));
}

// The template as a JSON value of type J: ordered (in the order the text is written) for the
// text, the loader's own for laying the level out; the two hold the same values.
template <class J>
struct Tree {
    static J Vec(double x, double y, double z) { return J::array({R3(x), R3(y), R3(z)}); }
    // Tints above 1 can push a channel out of range, so each is clamped before rounding; alpha is
    // fixed at 1.
    static J Colour(std::array<double, 3> c) {
        return J::array({R3(std::clamp(c[0], 0.0, 1.0)), R3(std::clamp(c[1], 0.0, 1.0)),
                         R3(std::clamp(c[2], 0.0, 1.0)), 1});
    }
    // A complete components array holding one SpriteRenderer, so a node that needs a second
    // component has to build its array itself, as the finish does.
    static J Sprite(J fields) {
        return J::array({J{{"type", "SpriteRenderer"}, {"fields", std::move(fields)}}});
    }

    // {"template": path, "position": p}, the node of most of a level's objects: keys set one by
    // one (an initializer list makes a pair array of each and copies it again).
    static J Instance(const char* path, J position) {
        J node = J::object();
        node["template"] = path;
        node["position"] = std::move(position);
        return node;
    }

    static J ItemNode(const LevelItem& it) {
        // Indexed by the numeric value of LevelItem::Kind, so the paths must stay in the enum's
        // order, and a new kind needs its path here or the lookup runs past the end.
        static constexpr const char* kTemplates[] = {"Prefabs/Pickups/Diamond", "Prefabs/Obstacles/Crate",
                                                     "Prefabs/Obstacles/Rock", "Prefabs/Obstacles/Spinner"};
        J node = Instance(kTemplates[static_cast<int>(it.kind)], Vec(Mm(it.xMm), Mm(it.yMm), 0));
        // Only crates carry hit points of their own; the other kinds are plain instances of their
        // templates.
        if (it.kind == LevelItem::Kind::Crate)
            node["components"] = J{{"DestructibleObstacle", J{{"m_hp", it.hp}}}};
        return node;
    }

    static J Group(const std::string& id, const std::string& name, const std::vector<LevelItem>& items) {
        J children = J::array();
        for (const LevelItem& it : items) children.push_back(ItemNode(it));
        return J{{"id", id}, {"name", name}, {"children", std::move(children)}};
    }

    static J Root(const LevelDesign& d, const LevelPalette& pal) {
        const double depth = Mm(d.depthMm);
        // The field runs from 0.2 above zero to 13.8 below the finish. At a depth of 50 it is 64
        // high and centred on -31.8, so groundTop is 0.2 and groundBottom -63.8.
        const double fieldHeight = depth + 14.0;
        const double centreY = -fieldHeight / 2 + 0.2;
        const double groundTop = centreY + fieldHeight / 2, groundBottom = centreY - fieldHeight / 2;
        const double width = 2 * kHalfWidth + 2 * kMargin;
        // The art of a level number stays put whatever seed lays out its sections.
        LevelRandom art(d.level, 0xa27u);

        J clouds = J::array();
        for (int i = 0; i < 3; ++i) {
            // Each cloud takes its draws in the order x, y, size. One more draw in between would
            // move every later cloud and change the level's fingerprint.
            double x = -2.6 + i * 2.6 + (art.Unit() * 1.2 - 0.6);
            double y = 1.6 + art.Unit() * 1.8;
            double s = 0.8 + art.Unit() * 0.5;
            clouds.push_back(
                J{{"id", fmt::format("cloud{}", i)},
                  {"name", fmt::format("Cloud{}", i)},
                  {"position", J::array({std::round(x * 100) / 100, std::round(y * 100) / 100, 1.9})},
                  {"components",
                   Sprite(J{{"m_sprite", J{{"asset", "Textures/Cloud"}}},
                            {"m_color", J::array({1, 1, 1, 0.92})},
                            {"m_size", J::array({std::round(180 * s) / 100, std::round(90 * s) / 100})},
                            {"m_sortingOrder", -3}})}});
        }
        J art_nodes = J::array();
        // Centred on 8 and 16 high, the sky reaches down to 0, which is 0.2 under the ground's top
        // edge, so no gap opens between them. The clouds are its children and their positions are
        // relative to it.
        art_nodes.push_back(
            J{{"id", "sky"},
              {"name", "Sky"},
              {"position", Vec(0, 8, 2)},
              {"components",
               Sprite(J{{"m_sprite", J{{"asset", fmt::format("Textures/Levels/Sky{}", d.palette)}}},
                        {"m_color", "#ffffff"},
                        {"m_size", J::array({40, 16})},
                        {"m_roundness", 0},
                        {"m_sortingOrder", -4}})},
              {"children", std::move(clouds)}});
        // The shape shared by the rim and the tunnel, which both cover the full field; each block
        // works on its own copy of these fields.
        J whole{{"m_roundness", 0}, {"m_size", J::array({R3(width), R3(fieldHeight)})}};
        {
            J f = whole;
            f["m_color"] = pal.rim;
            f["m_maskInteraction"] = 3;
            f["m_sortingOrder"] = -3;
            art_nodes.push_back(J{{"id", "tunnelRim"},
                                  {"name", "TunnelRim"},
                                  {"position", Vec(0, centreY, 1.5)},
                                  {"components", Sprite(f)}});
        }
        {
            J f{{"m_sprite", J{{"asset", "Textures/Levels/TunnelGrain"}}},
                {"m_color", Colour({pal.tunnel[0] * 1.06, pal.tunnel[1] * 1.06, pal.tunnel[2] * 1.06})}};
            // Merges in the shared size and roundness. In the ordered type they land after the
            // sprite and colour, which fixes their place in the text.
            f.update(whole);
            // Repeats are counted from the size, so the grain keeps its scale at any depth: a
            // width of 10.4 over a tile of 4 gives 2.6.
            f["m_tiling"] = J::array({R3(width / kTunnelTile), R3(fieldHeight / kTunnelTile)});
            f["m_maskInteraction"] = 1;
            f["m_sortingOrder"] = -2;
            art_nodes.push_back(J{{"id", "tunnel"},
                                  {"name", "Tunnel"},
                                  {"position", Vec(0, centreY, 1)},
                                  {"components", Sprite(f)}});
        }
        // The ground in bands, one for each section (from the middle of the plain ground above it to
        // the middle of the plain ground below), tinted by its kind, darkening with depth as one
        // picture would, the strata running on across the bands.
        {
            // With n sections there are n + 1 edges, listed downwards. If one section ends at -12
            // m and the next begins at -16 m, their bands meet at -14. Without sections, only the
            // top and bottom remain and make a single band.
            std::vector<double> edges{groundTop};
            for (size_t i = 0; i + 1 < d.sections.size(); ++i)
                edges.push_back(Mm((d.sections[i].bottomMm + d.sections[i + 1].topMm) / 2));
            edges.push_back(groundBottom);
            // The band above the first section is the plain top of the ground; it joins the first.
            J bands = J::array();
            // Falls in a straight line from 1 at the ground's top to the palette's groundBottom at
            // its foot: with 0.6 there, halfway down gives 0.8.
            auto darkening = [&](double y) {
                return 1.0 + (pal.groundBottom - 1.0) * (groundTop - y) / fieldHeight;
            };
            for (size_t b = 0; b + 1 < edges.size(); ++b) {
                // Null only when the design has no sections, as otherwise there are as many bands
                // as sections.
                const LevelSection* s = b < d.sections.size() ? &d.sections[b] : nullptr;
                double top = edges[b], bottom = edges[b + 1], h = top - bottom;
                std::array<double, 3> tint = KindTint(s);
                double k = darkening(top);
                std::array<double, 3> colour{pal.ground[0] * tint[0] * k, pal.ground[1] * tint[1] * k,
                                             pal.ground[2] * tint[2] * k};
                // The bottom tint is relative to the band's top colour, so the brightness at its
                // foot equals the k of the next band and no step shows. With groundBottom 0.6, a
                // band from a quarter to half way down has k 0.9 and a tint of 0.8 / 0.9, about
                // 0.889.
                double bt = darkening(bottom) / k;
                // The tile offset is measured from the foot of the whole ground, not of the band,
                // which is what lets the strata run on. A band whose bottom is 20 units above that
                // foot is 20 / 8 = 2.5 tiles up, so it adds a phase of 0.5 to the palette's
                // offset.
                J f{{"m_sprite", J{{"asset", "Textures/Levels/Strata"}}},
                    {"m_color", Colour(colour)},
                    {"m_bottomTint", Colour({bt, bt, bt})},
                    {"m_roundness", 0},
                    {"m_size", J::array({R3(width), R3(h)})},
                    {"m_tiling", J::array({R3(width / kStrataTile[0]), R3(h / kStrataTile[1])})},
                    {"m_tileOffset",
                     J::array({pal.strataOffset[0],
                               Frac(pal.strataOffset[1] + (bottom - groundBottom) / kStrataTile[1])})},
                    {"m_maskInteraction", 2},
                    {"m_sortingOrder", -1}};
                std::string name = s ? fmt::format("Ground{} ({})", b + 1, s->name) : "Ground";
                // The bands are children of the ground node, which itself sits at centreY, so that
                // height is taken off again here.
                bands.push_back(J{{"id", fmt::format("ground{}", b + 1)},
                                  {"name", name},
                                  {"position", Vec(0, (top + bottom) / 2 - centreY, 0)},
                                  {"components", Sprite(f)}});
            }
            art_nodes.push_back(J{{"id", "ground"},
                                  {"name", "Ground"},
                                  {"position", Vec(0, centreY, 1)},
                                  {"children", std::move(bands)}});
        }
        // The lip's upper edge stands 4 / 16 = 0.25 above the ground's top: centred on -0.55 and 2
        // high, it covers 0.45 down to -1.55. Palettes share three lip pictures, so palette 7 uses
        // Lip1.
        art_nodes.push_back(
            J{{"id", "groundLip"},
              {"name", "GroundLip"},
              {"position", Vec(0, groundTop + 4 / kPpu - kLipTile[1] / 2, 0.9)},
              {"components",
               Sprite(J{{"m_sprite", J{{"asset", fmt::format("Textures/Levels/Lip{}", d.palette % 3)}}},
                        {"m_color", "#ffffff"},
                        {"m_roundness", 0},
                        {"m_size", J::array({R3(width), kLipTile[1]})},
                        {"m_tiling", J::array({R3(width / kLipTile[0]), 1})},
                        {"m_maskInteraction", 2},
                        {"m_sortingOrder", -1}})}});

        // The pool of diggable cells: 35 distinct rows and one extra bottom row (see MaskManager).
        J cells = J::array();
        // Makes room for all 36 * 17 = 612 cells at once. The JSON type has no reserve of its own,
        // so its underlying array is reached directly.
        cells.template get_ref<typename J::array_t&>().reserve(
            static_cast<size_t>((kPoolRows + 1) * kColumns));
        // Row by row, left to right, from -0.6 down to -14.6. The count does not depend on the
        // level's depth.
        for (int r = 0; r < kPoolRows + 1; ++r)
            for (int c = 0; c < kColumns; ++c)
                cells.push_back(
                    Instance("Prefabs/Terrain/Cell", Vec(-kHalfWidth + c * kCell, kTop - r * kCell, 0)));

        J items = J::array();
        for (size_t i = 0; i < d.sections.size(); ++i) {
            const LevelSection& s = d.sections[i];
            // Numbered from 1 like the ground bands, so section3 holds the items that lie on
            // ground3.
            items.push_back(Group(fmt::format("section{}", i + 1),
                                  fmt::format("Section{} {}: {}", i + 1, DrillShapeName(s.shape), s.name),
                                  s.items));
        }
        // The markers group is left out when empty, while the bot lane is written even without
        // items.
        if (!d.markers.empty()) items.push_back(Group("markers", "Spinners between sections", d.markers));
        items.push_back(Group("botLane", "Bot lane", d.botLane));

        // The box stands on the finish line and reaches up to 3 above zero: at a depth of 50 it is
        // 53 high, centred 26.5 above the line. Vehicles are thus inside it during the race and
        // arrive by leaving through its bottom.
        const double triggerHeight = depth + 3;
        J finish{
            {"id", "finish"},
            {"name", "Finish"},
            {"position", Vec(0, -depth, 0)},
            {"components", J::array({J{{"type", "BoxCollider"},
                                       {"fields", J{{"m_isTrigger", true},
                                                    {"m_center", Vec(0, triggerHeight / 2, 0)},
                                                    {"m_size", Vec(2 * kHalfWidth + 2, triggerHeight, 4)}}}},
                                     J{{"type", "Finish"}}})},
            {"children", J::array({J{{"id", "finishLine"},
                                     {"name", "FinishLine"},
                                     {"position", Vec(0, 0, -0.5)},
                                     {"components", Sprite(J{{"m_sprite", J{{"asset", "Textures/Finish"}}},
                                                             {"m_color", "#ffffff"},
                                                             {"m_size", J::array({7.525, 0.35})},
                                                             {"m_roundness", 0},
                                                             {"m_sortingOrder", 2}})}}})}};

        // The art nodes are moved, not copied, and art_nodes must not be used after this. The
        // children's order is art, cells, items, finish.
        J children = std::move(art_nodes);
        children.push_back(J{{"id", "cells"},
                             {"name", "Cells"},
                             {"components", J::array({J{{"type", "MaskManager"}}})},
                             {"children", std::move(cells)}});
        children.push_back(J{{"id", "items"}, {"name", "Items"}, {"children", std::move(items)}});
        children.push_back(std::move(finish));
        // The design holds the bot's speed in thousandths; dividing by a double keeps the
        // fraction, so 2350 becomes 2.35.
        J root{{"id", "level"},
               {"name", fmt::format("Level{}", d.level)},
               {"components",
                J::array({J{{"type", "LevelTuning"}, {"fields", J{{"m_botSpeed", d.botSpeed / 1000.0}}}}})},
               {"children", std::move(children)}};
        return root;
    }
};

}  // namespace

std::string GeneratedLevelTemplate::Name(int level) {
    return fmt::format("Generated/Level{}", level);
}

// The ordered type writes keys as they were inserted, which keeps the text readable and its hash
// steady.
std::string GeneratedLevelTemplate::Text(const LevelDesign& design, int indent) {
    return Tree<nlohmann::ordered_json>::Root(design, LevelPalettes::Get(design.palette)).dump(indent);
}

// Plain json sorts its keys, so a dump of this value would differ from Text in order though not in
// content.
nlohmann::json GeneratedLevelTemplate::Value(const LevelDesign& design) {
    return Tree<nlohmann::json>::Root(design, LevelPalettes::Get(design.palette));
}
