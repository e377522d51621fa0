#pragma once
// Built-in meshes with normals and UVs, centred on the origin, one unit across:
// "Builtin/Cube", "Builtin/Quad" (in the xy plane, facing -z, towards a default camera),
// "Builtin/Cylinder" (axis along y) and "Builtin/Sphere"; and two flat-shaded cut stones
// facing -z: "Builtin/Rock" (a lumpy faceted boulder) and "Builtin/Gem" (a brilliant, drawn
// upright on an object turned 45 degrees about z).
#include <memory>

#include "engine/render/Mesh.h"

namespace engine {

class AssetStore;

struct Primitives {
    static std::shared_ptr<Mesh> Cube();
    static std::shared_ptr<Mesh> Quad();
    static std::shared_ptr<Mesh> Cylinder(int segments = 24);
    static std::shared_ptr<Mesh> Sphere(int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> Rock();
    static std::shared_ptr<Mesh> Gem();
};

}  // namespace engine
