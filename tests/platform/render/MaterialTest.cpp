/*
 * Checks materials and textures from three sides: set directly in code, read from JSON and PNG
 * files through the asset library, and named by mesh renderers in a scene. A test first writes its
 * files into a temporary asset folder, then starts a game on that folder and asks it for assets by
 * name. Materials are shared by name, so a change made through one holder shows in the others,
 * while a clone stands apart. Bad files are reported as DataError when an asset is requested
 * directly, and as a failed load when a scene names them.
 */
#include "platform/render/Components.h"
#include "platform/render/Material.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

namespace {

using sc::Color;
using sc::render::Material;
using sc::render::MeshRenderer;
using sc::render::Texture;

class RenderMaterial : public ::testing::Test {
protected:
    void SetUp() override {
        // The PNG writer opens a file but does not create its folder, so the folders must exist
        // before a test writes into them.
        std::filesystem::create_directories(assets.root() / "materials");
        std::filesystem::create_directories(assets.root() / "textures");
    }
    // Call this after the test has written its files. No scene is loaded here; tests that need one
    // load it themselves.
    std::unique_ptr<sc::Game> start() {
        auto g = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        return g;
    }
    void writePng(const std::string& name, int w, int h) {
        // Four bytes a pixel, all 200, so any byte read back from the texture has a known value.
        std::vector<uint8_t> px(size_t(w * h * 4), 200);
        // A failed ASSERT returns from this helper only; the test is marked failed but carries on.
        ASSERT_TRUE(stbi_write_png((assets.root() / "textures" / (name + ".png")).c_str(), w, h, 4, px.data(), w * 4));
    }
    // Catches DataError alone, so an exception of another type still fails the test. A material
    // that loads by mistake gives "(loaded)", which matches none of the expected messages.
    std::string loadError(sc::Game& game, const std::string& name) {
        try {
            game.assets().asset<Material>(name);
        } catch (const sc::DataError& e) {
            return e.what();
        }
        return "(loaded)";
    }
    sc::test::TempAssets assets;
};

TEST_F(RenderMaterial, PropertiesByNameReadBackWhatWasWritten) {
    Material m("Hero", "aura");
    // These values are there before anything is written: the "aura" shader supplies defaults, and
    // _Color2 starts green rather than the transparent black of an unknown name.
    EXPECT_EQ(m.color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(m.getColor("_Color2"), (Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(m.getFloat("_Outline"), 0.0f);

    m.setColor("_Color2", {1, 0, 0, 0.5f});
    m.setFloat("_Outline", 0.3f);
    m.setFloat("_Custom", 7);  // any name may be stored, drawn or not
    const auto noise = Texture::builtIn("Noise");
    m.setTexture("_NoiseTex", noise);
    EXPECT_EQ(m.getColor("_Color2"), (Color{1, 0, 0, 0.5f}));
    EXPECT_FLOAT_EQ(m.getFloat("_Outline"), 0.3f);
    EXPECT_FLOAT_EQ(m.getFloat("_Custom"), 7.0f);
    // Compares the texture handle, so the same texture object must come back, not just one with
    // equal pixels.
    EXPECT_EQ(m.getTexture("_NoiseTex"), noise);

    // Never written: transparent black, zero, none.
    EXPECT_FALSE(m.hasFloat("_Nothing"));
    EXPECT_EQ(m.getColor("_Nothing"), (Color{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(m.getFloat("_Nothing"), 0.0f);
    EXPECT_EQ(m.getTexture("_Nothing"), nullptr);

    const auto copy = m.clone("Copy");
    copy->setFloat("_Outline", 0);
    EXPECT_FLOAT_EQ(m.getFloat("_Outline"), 0.3f) << "a clone is independent";
    // The constructor refuses an unknown shader name itself, so the rule also holds for materials
    // that do not come from a file.
    EXPECT_THROW(Material("X", "toon"), sc::DataError);
}

TEST_F(RenderMaterial, SceneFieldsNamingAMaterialShareOneInstance) {
    assets.rawFile("materials/Red.json",
                   R"({"shader": "lit", "color": [1, 0, 0], "floats": {"_Shininess": 8}, "colors": {"_EmissionColor": "#102030"}})");
    assets.scene("two", R"([
        {"name": "A", "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["Red"]}]},
        {"name": "B", "components": [{"type": "MeshFilter", "mesh": "Sphere"},
                                     {"type": "MeshRenderer", "materials": ["Red", null], "castShadows": false}]}])");
    auto game = start();
    ASSERT_TRUE(game->world().loadSceneNow(0)) << game->world().failure().value_or("");
    auto* a = game->world().findPath("A")->getComponent<MeshRenderer>();
    auto* b = game->world().findPath("B")->getComponent<MeshRenderer>();
    ASSERT_EQ(b->materials.size(), 2u);
    ASSERT_EQ(a->material(), b->material());
    // A null entry keeps its place in the list instead of being dropped, so the indices of the
    // other materials do not shift.
    EXPECT_EQ(b->materials[1], nullptr);
    EXPECT_FALSE(b->castShadows);
    // The file gives three numbers for the colour; the missing alpha becomes 1.
    EXPECT_EQ(a->material()->color(), (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(a->material()->getFloat("_Shininess"), 8.0f);
    // The hex digits are read in pairs as red, green and blue, so blue is 0x30 = 48, and 48 / 255
    // is about 0.188.
    EXPECT_NEAR(a->material()->getColor("_EmissionColor").b, 0x30 / 255.0f, 1e-6f);

    a->material()->setColor({0, 0, 1, 1});
    EXPECT_EQ(b->material()->color(), (Color{0, 0, 1, 1})) << "writing through one renderer changes the other";
    // The library hands back the instance it already holds rather than reading the file again, so
    // the written blue is seen here instead of the file's red.
    EXPECT_EQ(game->assets().asset<Material>("Red")->color(), (Color{0, 0, 1, 1}));
}

TEST_F(RenderMaterial, TexturesComeFromPngFilesOrTheBuiltInOnes) {
    // Width and height differ so that swapping them would show; the pixels come to 4 * 2 * 4 = 32
    // bytes.
    writePng("Bricks", 4, 2);
    assets.rawFile("materials/Wall.json", R"({"textures": {"_MainTex": "Bricks", "_NoiseTex": "Noise"}})");
    auto game = start();
    const auto wall = game->assets().asset<Material>("Wall");
    ASSERT_TRUE(wall->mainTexture());
    EXPECT_EQ(wall->mainTexture()->width(), 4);
    EXPECT_EQ(wall->mainTexture()->height(), 2);
    EXPECT_EQ(wall->mainTexture()->pixels().size(), 4u * 2u * 4u);
    EXPECT_EQ(wall->mainTexture()->pixels()[0], 200);
    EXPECT_EQ(wall->mainTexture()->error(), "");
    // Noise has no file in this test's textures folder, so the name resolves to the built-in
    // texture, through the same "textures" member that finds Bricks.
    EXPECT_EQ(wall->getTexture("_NoiseTex")->width(), 128);
    EXPECT_EQ(wall->mainTexture(), game->assets().asset<Texture>("Bricks"));
}

TEST_F(RenderMaterial, BlendModeComesFromBlendOrTheTransparentFlag) {
    assets.rawFile("materials/Solid.json", R"({})");
    assets.rawFile("materials/Glass.json", R"({"transparent": true})");
    assets.rawFile("materials/Smoke.json", R"({"blend": "alpha"})");
    assets.rawFile("materials/Fire.json", R"({"blend": "additive", "transparent": true})");
    assets.rawFile("materials/Wall.json", R"({"blend": "opaque", "transparent": false})");
    auto game = start();
    using sc::render::BlendMode;
    // With neither member the mode is opaque, and "transparent": true alone means alpha. When both
    // are given and agree, "blend" decides: Fire is additive, not alpha.
    const struct {
        const char* name;
        BlendMode blend;
    } cases[] = {{"Solid", BlendMode::Opaque}, {"Glass", BlendMode::Alpha}, {"Smoke", BlendMode::Alpha},
                 {"Fire", BlendMode::Additive}, {"Wall", BlendMode::Opaque}};
    for (const auto& c : cases) {
        const auto m = game->assets().asset<Material>(c.name);
        EXPECT_EQ(m->blend(), c.blend) << c.name;
        EXPECT_EQ(m->transparent(), c.blend != BlendMode::Opaque) << c.name;
    }
    Material m("Glow", "unlit");
    m.setBlend(BlendMode::Additive);
    EXPECT_EQ(m.clone("Copy")->blend(), BlendMode::Additive);
    // Clearing the flag drops whatever blend mode was set, here additive, and goes back to opaque.
    m.setTransparent(false);
    EXPECT_EQ(m.blend(), BlendMode::Opaque);
}

TEST_F(RenderMaterial, BadMaterialFilesNameTheFileAndTheMember) {
    assets.rawFile("materials/Toon.json", R"({"shader": "toon"})");
    assets.rawFile("materials/BadColor.json", R"({"colors": {"_Color2": [1, 0]}})");
    assets.rawFile("materials/BadFloat.json", R"({"floats": {"_Outline": "wide"}})");
    assets.rawFile("materials/Typo.json", R"({"colour": [1, 0, 0]})");
    assets.rawFile("materials/NoTexture.json", R"({"textures": {"_MainTex": "Missing"}})");
    assets.rawFile("materials/NotJson.json", "{");
    assets.rawFile("materials/Glow.json", R"({"blend": "glow"})");
    assets.rawFile("materials/BlendTrue.json", R"({"blend": true})");
    assets.rawFile("materials/Contradiction.json", R"({"blend": "additive", "transparent": false})");
    assets.rawFile("textures/Fake.png", "not a png");
    assets.rawFile("materials/FakeTexture.json", R"({"textures": {"_MainTex": "Fake"}})");
    // The game starts even with all these broken files in place; the errors appear when loadError
    // asks for a material.
    auto game = start();
    // Each message is a fragment to be found in the error, so the wording around it may change. A
    // missing texture is blamed on the material's member, but a damaged one on the texture file
    // itself. The name with ".." is refused as a name.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"Toon", "materials/Toon.json: unknown shader 'toon'"},
        {"BadColor", "materials/BadColor.json: colors._Color2: "},
        {"BadFloat", "materials/BadFloat.json: floats._Outline: expected a number"},
        {"Typo", "materials/Typo.json: unknown member 'colour'"},
        {"NoTexture", "materials/NoTexture.json: textures._MainTex: no texture 'Missing'"},
        {"NotJson", "materials/NotJson.json: not valid JSON"},
        {"Glow", "materials/Glow.json: blend: unknown mode 'glow' (known: opaque, alpha, additive)"},
        {"BlendTrue", "materials/BlendTrue.json: blend: expected \"opaque\", \"alpha\" or \"additive\""},
        {"Contradiction", "materials/Contradiction.json: blend: 'additive' contradicts \"transparent\": false"},
        {"FakeTexture", "textures/Fake.png: not a PNG image"},
        {"Absent", "no material 'Absent'"},
        {"../scenes/scenes", "is not a valid asset name"},
    };
    for (const auto& c : cases) {
        const std::string error = loadError(*game, c.name);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(RenderMaterial, ASceneNamingABadMaterialDoesNotLoad) {
    assets.rawFile("materials/Toon.json", R"({"shader": "toon"})");
    assets.scene("bad", R"([{"name": "Hero", "components": [{"type": "MeshRenderer", "materials": ["Toon"]}]}])");
    auto game = start();
    // Loading reports the error by returning false and leaving a text in failure(), where a direct
    // asset request throws. The text must lead from the object through the component field to the
    // cause.
    EXPECT_FALSE(game->world().loadSceneNow(0));
    const std::string failure = game->world().failure().value_or("");
    EXPECT_NE(failure.find("Hero"), std::string::npos) << failure;
    EXPECT_NE(failure.find("materials"), std::string::npos) << failure;
    EXPECT_NE(failure.find("unknown shader 'toon'"), std::string::npos) << failure;
}

}  // namespace
