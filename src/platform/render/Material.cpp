/*
 * Keeps a material as a shader kind plus tables of colours, numbers and textures looked up by
 * property name. Construction fills in the defaults of the chosen shader, and later writes replace
 * or add entries. Reading from JSON follows the same path: it builds the material for the named
 * shader, then lays the file's values over the defaults. Bad input throws a DataError, and each
 * level that catches one puts its own place in front, so the message leads from the file to the
 * property.
 */
#include "platform/render/Material.h"

#include "platform/data/SceneFiles.h"
#include "platform/files/Files.h"

#include <algorithm>

namespace sc::render {

namespace {

// The match is exact, including case, and an unknown name throws, so no material is built without
// a known kind.
ShaderKind shaderKindOf(std::string_view shader) {
    if (shader == "lit") return ShaderKind::Lit;
    if (shader == "unlit") return ShaderKind::Unlit;
    if (shader == "aura") return ShaderKind::Aura;
    if (shader == "fresnel") return ShaderKind::Fresnel;
    throw DataError("unknown shader '" + std::string(shader) + "' (known: lit, unlit, aura, fresnel)");
}

template <class Map, class V>
void put(Map& map, std::string_view key, V value) {
    // Looks up by view first, so overwriting an existing property builds no key string.
    if (auto it = map.find(key); it != map.end()) it->second = std::move(value);
    else map.emplace(std::string(key), std::move(value));
}

}  // namespace

Material::Material(std::string name, std::string_view shader)
    : name_(std::move(name)), shader_(shader), kind_(shaderKindOf(shader)) {
    // White leaves whatever it multiplies unchanged, and black adds no emission.
    colors_["_Color"] = Color{1, 1, 1, 1};
    colors_["_EmissionColor"] = Color{0, 0, 0, 1};
    if (kind_ == ShaderKind::Fresnel) {
        // A pale blue outline, clear in the middle, still.
        colors_["_ColorR"] = Color{0.5f, 0.8f, 1, 1};
        floats_["_RimPower"] = 2.5f;
        floats_["_PulseSpeed"] = 0.0f;
        floats_["_PulseAmount"] = 0.0f;
        floats_["_PulseGrow"] = 0.0f;
    }
    // That leaves Lit and Aura, which share the highlight settings.
    if (kind_ != ShaderKind::Unlit && kind_ != ShaderKind::Fresnel) {
        floats_["_Specular"] = 0.1f;
        floats_["_Shininess"] = 32.0f;
    }
    if (kind_ == ShaderKind::Aura) {
        // The look before any aura settings are written: a green rim, no outline.
        colors_["_Color2"] = Color{0, 1, 0, 1};
        colors_["_ColorR"] = Color{0, 1, 0, 1};
        floats_["_Outline"] = 0.0f;
        floats_["_OutlineZ"] = -0.05f;
        floats_["_Scale"] = 0.01f;
        floats_["_SpeedX"] = 3.0f;
        floats_["_SpeedY"] = 3.0f;
        floats_["_Opacity"] = 10.0f;
        floats_["_Brightness"] = 2.0f;
        floats_["_Edge"] = 0.1f;
        floats_["_RimPower"] = 1.0f;
    }
}

void Material::setShader(std::string_view shader) {
    // Building a whole material first supplies the new defaults and lets an unknown name throw
    // before anything here has changed.
    const Material fresh(name_, shader);
    shader_ = fresh.shader_;
    kind_ = fresh.kind_;
    // emplace skips keys that exist, so values already held survive the switch, including defaults
    // of the old shader: going from fresnel to aura keeps _RimPower at 2.5 instead of 1 and gains
    // _Edge at 0.1.
    for (const auto& [k, v] : fresh.colors_) colors_.emplace(k, v);
    for (const auto& [k, v] : fresh.floats_) floats_.emplace(k, v);
}

MaterialRef Material::create(std::string name, const Color& color, std::string_view shader) {
    auto m = std::make_shared<Material>(std::move(name), shader);
    m->setColor(color);
    return m;
}

MaterialRef Material::clone(std::string name) const {
    // Copies the property tables, so a later colour or number set on one does not show on the
    // other.
    auto m = std::make_shared<Material>(*this);
    m->name_ = std::move(name);
    return m;
}

Color Material::getColor(std::string_view property) const {
    auto it = colors_.find(property);
    // A missing property reads as zero in all four channels, which a caller cannot tell from a
    // stored zero; numbers and textures likewise give 0 and null.
    return it != colors_.end() ? it->second : Color{0, 0, 0, 0};
}
float Material::getFloat(std::string_view property) const {
    auto it = floats_.find(property);
    return it != floats_.end() ? it->second : 0.0f;
}
TextureRef Material::getTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it != textures_.end() ? it->second : nullptr;
}
void Material::setColor(std::string_view property, const Color& value) { put(colors_, property, value); }
void Material::setFloat(std::string_view property, float value) { put(floats_, property, value); }
void Material::setTexture(std::string_view property, TextureRef value) { put(textures_, property, std::move(value)); }

MaterialRef Material::fromJson(std::string name, const Json& doc,
                               const std::function<TextureRef(std::string_view)>& texture) {
    // Checked first because the loop below asks for member keys, which only an object has.
    if (!doc.is_object()) throw DataError("expected an object, found " + jsonTypeName(doc));
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        static const char* known[] = {"shader", "color", "colors", "floats", "textures", "transparent", "blend", "doubleSided"};
        // A misspelt member such as "colour" stops the load instead of being silently ignored.
        if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known))
            throw DataError("unknown member '" + it.key() + "'");
    }
    std::string shader = "lit";
    if (doc.contains("shader")) {
        if (!doc["shader"].is_string()) throw DataError("shader: expected a text, found " + jsonTypeName(doc["shader"]));
        shader = doc["shader"].get<std::string>();
    }
    // Created before any value is read, so the shader's defaults are in place for the file to
    // override.
    auto m = std::make_shared<Material>(std::move(name), shader);

    // Colours use the scene files' notation; reading one needs no registry or objects.
    Registry noTypes;
    ReadContext ctx{noTypes, {}, {}, {}};
    auto readColor = [&](const Json& j, const std::string& where) {
        Color c;
        try {
            FieldCodec<Color>::read(j, c, ctx);
        } catch (const DataError& e) {
            // Adds the member's path, for instance "colors._Color: " before the codec's own
            // message.
            throw DataError(where + ": " + e.what());
        }
        return c;
    };
    auto section = [&](const char* key) -> const Json* {
        // An absent section is fine and gives null, which skips its loop; a section of the wrong
        // type is an error.
        if (!doc.contains(key)) return nullptr;
        const Json& s = doc[key];
        if (!s.is_object()) throw DataError(std::string(key) + ": expected an object of properties, found " + jsonTypeName(s));
        return &s;
    };
    auto flag = [&](const char* key) {
        if (!doc.contains(key)) return false;
        if (!doc[key].is_boolean()) throw DataError(std::string(key) + ": expected true or false");
        return doc[key].get<bool>();
    };

    // Applied before the "colors" section, so where both set the same property the section wins.
    if (doc.contains("color")) m->setColor(readColor(doc["color"], "color"));
    if (const Json* s = section("colors"))
        for (auto it = s->begin(); it != s->end(); ++it) m->setColor(it.key(), readColor(*it, "colors." + it.key()));
    if (const Json* s = section("floats"))
        for (auto it = s->begin(); it != s->end(); ++it) {
            if (!it->is_number()) throw DataError("floats." + it.key() + ": expected a number, found " + jsonTypeName(*it));
            m->setFloat(it.key(), it->get<float>());
        }
    if (const Json* s = section("textures"))
        for (auto it = s->begin(); it != s->end(); ++it) {
            if (it->is_null()) {
                // An explicit null stores an empty texture without calling the lookup.
                m->setTexture(it.key(), nullptr);
                continue;
            }
            if (!it->is_string()) throw DataError("textures." + it.key() + ": expected a texture name, found " + jsonTypeName(*it));
            try {
                m->setTexture(it.key(), texture(it->get<std::string>()));
            } catch (const DataError& e) {
                throw DataError("textures." + it.key() + ": " + e.what());
            }
        }
    // Set before "blend" is read, because the contradiction check below compares against it.
    m->setTransparent(flag("transparent"));
    if (doc.contains("blend")) {
        const Json& b = doc["blend"];
        if (!b.is_string()) throw DataError("blend: expected \"opaque\", \"alpha\" or \"additive\", found " + jsonTypeName(b));
        const std::string mode = b.get<std::string>();
        // Has no starting value: each branch below either sets it or throws.
        BlendMode blend;
        if (mode == "opaque") blend = BlendMode::Opaque;
        else if (mode == "alpha") blend = BlendMode::Alpha;
        else if (mode == "additive") blend = BlendMode::Additive;
        else throw DataError("blend: unknown mode '" + mode + "' (known: opaque, alpha, additive)");
        // "transparent" is the older spelling of alpha blending; a file giving both must mean the same.
        if (doc.contains("transparent") && m->transparent() != (blend != BlendMode::Opaque))
            throw DataError("blend: '" + mode + "' contradicts \"transparent\": " + (m->transparent() ? "true" : "false"));
        // "additive" with "transparent": true passes the check and ends here as Additive, while
        // "additive" with false has already thrown.
        m->setBlend(blend);
    }
    m->setDoubleSided(flag("doubleSided"));
    return m;
}

MaterialRef Material::load(AssetLibrary& library, std::string_view name) {
    const std::filesystem::path file = library.file("materials", name, ".json");
    // Tested before reading so that a wrong name is reported as a missing material, together with
    // the path that was tried.
    if (!files::exists(file)) throw DataError("no material '" + std::string(name) + "' (" + file.string() + ")");
    // Stays outside the try, so errors from reading the file pass on without the prefix added
    // below.
    const Json doc = readJsonFile(file);
    try {
        // The lookup holds the library by reference, which is enough because fromJson calls it
        // only before returning. It runs once for each named texture.
        return fromJson(std::string(name), doc,
                        [&library](std::string_view t) { return library.asset<Texture>(t); });
    } catch (const DataError& e) {
        throw DataError(file.string() + ": " + e.what());
    }
}

}  // namespace sc::render
