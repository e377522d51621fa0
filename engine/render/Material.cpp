/*
 * Looks textures up by property name: "_MainTex" and "_MaskTex" live in fields of their own, other
 * names in a map. GetTexture, SetTexture and HasProperty must agree on that split, or a texture
 * would be stored in one place and sought in another.
 */
#include "engine/render/Material.h"

namespace engine {

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& p) const {
    if (p == "_MainTex") return m_mainTexture;
    if (p == "_MaskTex") return m_maskTexture;
    auto it = m_textures.find(p);
    return it == m_textures.end() ? nullptr : it->second;
}

void Material::SetTexture(const std::string& p, std::shared_ptr<Texture2D> t) {
    if (p == "_MainTex")
        m_mainTexture = std::move(t);
    else if (p == "_MaskTex")
        m_maskTexture = std::move(t);
    else
        m_textures[p] = std::move(t);
}

bool Material::HasProperty(const std::string& p) const {
    // The fixed names count even while their texture is null, and so does a map entry set to null.
    return p == "_MainTex" || p == "_MaskTex" || p == "_Color" || m_textures.count(p);
}

// The copy shares the texture objects. A new member must be added here by hand to be carried over.
std::shared_ptr<Material> Material::Copy() const {
    auto m = std::make_shared<Material>();
    m->SetTypeInfo(type());
    m->m_name = m_name;
    m->m_shader = m_shader;
    m->m_color = m_color;
    m->m_mainTexture = m_mainTexture;
    m->m_maskTexture = m_maskTexture;
    m->m_textures = m_textures;
    return m;
}

ShaderKind Material::shaderKind() const {
    if (m_shader == "Lit") return ShaderKind::Lit;
    if (m_shader == "Sprite") return ShaderKind::Sprite;
    return ShaderKind::Unlit;
}

void Material::Describe(TypeBuilder<Material>& t) {
    t.Field("m_name", &Material::m_name);
    t.Field("m_shader", &Material::m_shader);
    t.Field("m_color", &Material::m_color);
    t.Field("m_mainTexture", &Material::m_mainTexture);
    t.Field("m_maskTexture", &Material::m_maskTexture);
}

}  // namespace engine
