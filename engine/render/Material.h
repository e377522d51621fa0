#pragma once
// A material: main colour, main texture and named texture properties ("_MaskTex").
// A material asset is shared by every renderer that names it; Renderer::material()
// gives a renderer its own copy on first use.
#include <map>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace engine {

// How a material draws: lit by the scene's one light, unlit, or as a flat sprite (unlit too).
enum class ShaderKind { Lit, Unlit, Sprite };

class Material : public Asset {
public:
    Material() = default;

    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    const std::shared_ptr<Texture2D>& mainTexture() const { return m_mainTexture; }
    void SetMainTexture(std::shared_ptr<Texture2D> t) { m_mainTexture = std::move(t); }
    std::shared_ptr<Texture2D> GetTexture(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture2D> t);
    bool HasProperty(const std::string& property) const;
    // The drawing style: "Lit" (one light), "Unlit", "Sprite".
    const std::string& shader() const { return m_shader; }
    void SetShader(std::string s) { m_shader = std::move(s); }
    // The style shader() names; a name the engine does not know draws unlit.
    ShaderKind shaderKind() const;
    const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }

    // A new material with the same values (not an asset of its own).
    std::shared_ptr<Material> Copy() const;

    static void Describe(TypeBuilder<Material>& t);

private:
    std::string m_name;
    std::string m_shader = "Lit";
    Color m_color{1, 1, 1, 1};
    std::shared_ptr<Texture2D> m_mainTexture;
    std::shared_ptr<Texture2D> m_maskTexture;  // "_MaskTex"
    std::map<std::string, std::shared_ptr<Texture2D>> m_textures;
};

}  // namespace engine
