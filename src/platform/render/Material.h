#pragma once
// Materials: a shader and its properties by name — colours, floats and textures. A material is
// shared: every renderer that holds it draws with its current values, so writing a property
// changes all of them at once (the hero's aura settings rely on that). Materials come from
// assets/materials/<name>.json or are made in code.
//
//   {"shader": "lit",                       "lit" (default), "unlit", "aura" or "fresnel"
//    "color": [1, 0, 0],                     the main colour, "_Color"
//    "colors": {"_EmissionColor": [0, 0, 0]},
//    "floats": {"_Shininess": 32},
//    "textures": {"_MainTex": "Bricks"},     texture asset names (assets/textures/<name>.png)
//    "transparent": false,                   alpha-blended, drawn after everything opaque
//    "blend": "opaque",                      "opaque", "alpha" (= "transparent": true) or "additive"
//    "doubleSided": false}                   both faces drawn
//
// Properties each shader reads (others may be set and read back; the shader ignores them):
//   all:   "_Color" (white), "_MainTex" (white), "_EmissionColor" (black),
//          "_TileWidth"/"_TileHeight" metres of surface one repeat of the textures covers along
//          u and v (0: the mesh's own uvs). With them a stretched built-in shape repeats its
//          textures by its size (a 30 m wall of a 6 m facade tile shows it five times), so that
//          boxes of every size share one material and one instanced draw. The repeats are
//          centred across each face and counted down from its top edge.
//          "_Anisotropy" 1..4: samples of the main texture along surfaces seen edge-on (painted
//          lines down a street stay sharp into the distance); where the GPU has no anisotropic
//          filtering, or at 0 or 1, plain trilinear filtering.
//   lit:   "_Specular" 0..1 (0.1), "_Shininess" Blinn exponent (32)
//   aura:  lit's, plus "_Color2" outline colour, "_ColorR" rim colour, "_NoiseTex",
//          "_Outline" outline width (tenths of a metre, 0 = none), "_OutlineZ" outline shift
//          along the view (metres, negative = away from the camera), "_Scale" noise scale
//          (texture repeats per screen pixel), "_SpeedX"/"_SpeedY" noise scroll (tenths of a
//          repeat per second), "_Opacity" outline opacity (tenths), "_Brightness" multiplier,
//          "_Edge" rim threshold 0..1, "_RimPower" rim falloff exponent.
//   fresnel: unlit; "_Color" (colour and opacity face-on) turns into "_ColorR" (colour and
//          opacity edge-on) by (1 − |cos view angle|) ^ "_RimPower" (2.5): a bubble, clear in the
//          middle and bright at its outline. "_PulseSpeed" pulses a second of game time (0),
//          "_PulseAmount" brightness swing 0..1 (0), "_PulseGrow" metres the surface swells out
//          along its normals at the pulse's peak (0). The surface fades out within 0.4..1.5 m of
//          the camera.

#include "platform/core/Math.h"
#include "platform/data/Registry.h"
#include "platform/render/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sc {
class AssetLibrary;
}

namespace sc::render {

enum class ShaderKind { Lit,
                        Unlit,
                        Aura,
                        Fresnel };

// How a surface's pixels meet what is already drawn. Alpha and additive surfaces are drawn after
// everything opaque, together and far to near, with the depth test on and depth writes off; they
// cast no shadows. Additive adds colour × alpha (fire, sparks, glows: the overlap grows brighter,
// never darker, so their order matters little).
enum class BlendMode { Opaque,
                       Alpha,
                       Additive };

class Material;
// Materials are held non-const: whoever holds one may change it for everyone who shares it.
using MaterialRef = std::shared_ptr<Material>;

class Material {
public:
    // Throws sc::DataError for a shader name it does not know.
    explicit Material(std::string name, std::string_view shader = "lit");
    // A material made in code, for objects without a material file.
    static MaterialRef create(std::string name, const Color& color, std::string_view shader = "lit");
    // From the JSON document above; `texture` finds a texture asset by name. Throws sc::DataError.
    static MaterialRef fromJson(std::string name, const Json& doc,
                                const std::function<TextureRef(std::string_view)>& texture);
    // assets/materials/<name>.json of `library` (textures from the same library). Throws sc::DataError.
    static MaterialRef load(AssetLibrary& library, std::string_view name);
    // An independent copy (changing it leaves this one alone).
    MaterialRef clone(std::string name) const;

    const std::string& name() const { return name_; }
    const std::string& shader() const { return shader_; }
    ShaderKind shaderKind() const { return kind_; }
    // Draws it with another shader from now on; the properties the new shader reads and the
    // material lacks get that shader's defaults, the others stay. Throws sc::DataError for a
    // shader name it does not know.
    void setShader(std::string_view shader);

    // ---- Properties by name. Reading one that was never set gives transparent black, 0 or null.
    bool hasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }
    bool hasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }
    bool hasTexture(std::string_view property) const { return textures_.find(property) != textures_.end(); }
    Color getColor(std::string_view property) const;
    float getFloat(std::string_view property) const;
    TextureRef getTexture(std::string_view property) const;
    void setColor(std::string_view property, const Color& value);
    void setFloat(std::string_view property, float value);
    void setTexture(std::string_view property, TextureRef value);

    // The main colour and texture ("_Color", "_MainTex").
    Color color() const { return getColor("_Color"); }
    void setColor(const Color& value) { setColor("_Color", value); }
    TextureRef mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(TextureRef value) { setTexture("_MainTex", std::move(value)); }

    // Alpha-blended or additive: drawn in the far-to-near pass after everything opaque.
    bool transparent() const { return blend_ != BlendMode::Opaque; }
    // On: alpha-blended; off: opaque.
    void setTransparent(bool on) { blend_ = on ? BlendMode::Alpha : BlendMode::Opaque; }
    BlendMode blend() const { return blend_; }
    void setBlend(BlendMode mode) { blend_ = mode; }
    bool doubleSided() const { return doubleSided_; }
    void setDoubleSided(bool on) { doubleSided_ = on; }

    // Every property, for the inspector.
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, TextureRef, std::less<>>& textures() const { return textures_; }

private:
    std::string name_;
    std::string shader_;
    ShaderKind kind_ = ShaderKind::Lit;
    BlendMode blend_ = BlendMode::Opaque;
    bool doubleSided_ = false;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, TextureRef, std::less<>> textures_;
};

}  // namespace sc::render

namespace sc {

// Material fields in scenes and templates hold the material asset by name; the asset library
// keeps one instance per name, so every field naming it shares it.
template <>
struct FieldCodec<render::MaterialRef> {
    static void read(const Json& j, render::MaterialRef& v, ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) throw DataError("expected a material name, found " + jsonTypeName(j));
        if (!ctx.findAsset) throw DataError("assets cannot be referenced here");
        v = std::const_pointer_cast<render::Material>(
            std::static_pointer_cast<const render::Material>(ctx.findAsset(typeid(render::Material), j.get<std::string>())));
    }
    static Json write(const render::MaterialRef& v) { return v ? Json(v->name()) : Json(); }
};

}  // namespace sc
