// Draws small scenes into a hidden 320 × 240 window and reads the pixels back, once with an
// OpenGL 3.3 core context and once with OpenGL ES 3.0 (every shader must compile for both).
// Skipped when no display can be opened.

#include "platform/model/ModelInstance.h"
#include "platform/render/BoxField.h"
#include "platform/render/Components.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/Window.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using sc::Color;
using sc::Vec3;
using namespace sc::render;

struct Pixel {
    int r, g, b;
};

class RenderPixels : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        sc::WindowOptions options;
        options.width = 320;
        options.height = 240;
        options.hidden = true;
        options.vsync = false;
        options.gles = GetParam();
        std::string error;
        window = sc::Window::open(options, &error);
        if (!window) GTEST_SKIP() << "no display for the pixel tests: " << error;
        renderer = Renderer::create(*window, &error);
        ASSERT_TRUE(renderer) << error;
        assets.scene("empty", "[]");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        ASSERT_TRUE(game->world().loadSceneNow(0));
    }
    void TearDown() override {
        renderer.reset();  // before its window's context goes
        window.reset();
    }
    sc::World& world() { return game->world(); }
    // Game time moves on by `seconds`, in frames of 1/20 s (a frame's step is capped).
    void advance(double seconds) {
        const double end = world().clock().time + seconds;
        while (world().clock().time + 1e-9 < end) game->frame(std::min(0.05, end - world().clock().time));
    }

    Camera& addCamera(const Vec3& position, const Vec3& lookAt, const Color& clear) {
        sc::GameObject& o = world().createObject("Camera");
        o.setTag("MainCamera");
        Camera& c = o.addComponent<Camera>();
        c.clearFlags = CameraClearFlags::SolidColor;
        c.clearColor = clear;
        o.transform().setPosition(position);
        o.transform().lookAt(lookAt);
        return c;
    }
    Light& addLight(const Vec3& euler) {
        sc::GameObject& o = world().createObject("Sun");
        o.transform().setEulerAngles(euler);
        return o.addComponent<Light>();
    }
    MeshRenderer& addMesh(const char* shape, const Vec3& position, const Vec3& scale, const Color& color) {
        sc::GameObject& o = world().createObject(shape);
        o.transform().setPosition(position);
        o.transform().setLocalScale(scale);
        o.addComponent<MeshFilter>().mesh = Mesh::builtIn(shape);
        MeshRenderer& r = o.addComponent<MeshRenderer>();
        r.color = color;
        return r;
    }

    // Draws one frame and keeps its pixels.
    void draw() {
        renderer->render(world());
        EXPECT_EQ(renderer->lastGlError(), 0u);
        pixels = window->readPixels(width, height);
        ASSERT_EQ(width, 320);
        ASSERT_EQ(height, 240);
    }
    // (x, y) from the top left.
    Pixel at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    Pixel atWorld(const Camera& cam, const Vec3& w) const {
        const Vec3 s = cam.worldToScreenPoint(w);
        return at(int(s.x), height - 1 - int(s.y));
    }
    static int brightness(Pixel p) { return p.r + p.g + p.b; }

    std::unique_ptr<sc::Window> window;
    std::unique_ptr<Renderer> renderer;
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

std::string contextName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "GLES30" : "GL33Core"; }

TEST_P(RenderPixels, RedBoxInTheCentreOnTheClearColour) {
    addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    addLight({50, -30, 0});
    addMesh("Box", {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1});
    draw();
    const Pixel centre = at(160, 120);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 60);
    EXPECT_LT(centre.b, 60);
    for (const Pixel corner : {at(2, 2), at(317, 237)}) {
        EXPECT_LT(corner.r, 10);
        EXPECT_LT(corner.g, 10);
        EXPECT_GT(corner.b, 245);
    }
}

// Behind a full-screen panel nothing is drawn, but screen-point maths still knows the window.
TEST_P(RenderPixels, ACoveredFrameDrawsNothingButSizesTheCameras) {
    Camera& cam = addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    addMesh("Box", {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1});
    draw();
    cam.clearColor = {0, 1, 0, 1};
    cam.setPixelSize({16, 16});
    renderer->renderCovered(world());
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    EXPECT_EQ(cam.pixelSize(), glm::ivec2(320, 240));
    pixels = window->readPixels(width, height);
    EXPECT_LT(at(2, 2).g, 10) << "the last drawn picture is left as it was";
    EXPECT_GT(at(2, 2).b, 245);
}

TEST_P(RenderPixels, SkyIsLighterAtTheHorizonThanOverhead) {
    Camera& cam = addCamera({0, 0, 0}, {0, 0.3f, 1}, {0, 0, 0, 1});
    cam.clearFlags = CameraClearFlags::Skybox;
    sc::GameObject& s = world().createObject("Settings");
    RenderSettings& settings = s.addComponent<RenderSettings>();
    settings.skyTop = {0, 0, 1, 1};
    settings.skyHorizon = {1, 1, 1, 1};
    draw();
    const Pixel top = at(160, 0), middle = at(160, 180);
    EXPECT_GT(top.b, 200);
    EXPECT_LT(top.r, middle.r);
    EXPECT_GT(middle.r, 150);
}

TEST_P(RenderPixels, RenderScaleDrawsTheSamePictureSmaller) {
    addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    addLight({50, -30, 0});
    addMesh("Sphere", {0, 0, 0}, {2, 2, 2}, {1, 0, 0, 1});
    renderer->options().renderScale = 0.5f;
    draw();
    EXPECT_GT(at(160, 120).r, 150);
    EXPECT_LT(at(160, 120).b, 60);
    EXPECT_GT(at(5, 5).b, 245);
}

TEST_P(RenderPixels, BoxBlocksTheLightFromTheGround) {
    // The sun falls 60° down towards +Z: the box's shadow lies on the ground beyond it.
    Camera& cam = addCamera({0, 8, 7}, {0, 0, 1}, {0, 0, 0, 1});
    addLight({60, 0, 0});
    addMesh("Plane", {0, 0, 0}, {20, 1, 20}, {0.8f, 0.8f, 0.8f, 1});
    addMesh("Box", {0, 1.5f, 0}, {1, 1, 1}, {1, 1, 1, 1});
    const Vec3 shadowed(0, 0, 1.5f / std::tan(glm::radians(60.0f)));
    draw();
    const int inShadow = brightness(atWorld(cam, shadowed));
    const int lit = brightness(atWorld(cam, shadowed + Vec3(3, 0, 0)));
    EXPECT_LT(inShadow * 10, lit * 7) << "shadow " << inShadow << ", lit ground " << lit;

    renderer->options().shadows = false;
    draw();
    EXPECT_NEAR(brightness(atWorld(cam, shadowed)), lit, 12) << "no shadow with shadows off";

    // Every quality level lights the ground alike; Medium and High (one and four shadow lookups)
    // still darken the shadow, Low (lit per vertex) has none.
    for (sc::GraphicsQuality q : {sc::GraphicsQuality::Low, sc::GraphicsQuality::Medium, sc::GraphicsQuality::High}) {
        applyGraphicsQuality(renderer->options(), q);
        renderer->options().renderScale = 1;  // the pixels compared stay where they are
        draw();
        const int qLit = brightness(atWorld(cam, shadowed + Vec3(3, 0, 0)));
        const int qShadow = brightness(atWorld(cam, shadowed));
        EXPECT_NEAR(qLit, lit, 24) << "quality " << int(q);
        if (q == sc::GraphicsQuality::Low) EXPECT_NEAR(qShadow, qLit, 12) << "no shadows at Low";
        else EXPECT_LT(qShadow * 10, qLit * 7) << "quality " << int(q) << ": shadow " << qShadow << ", lit " << qLit;
    }
}

TEST_P(RenderPixels, AModelOfManySubMeshesCastsItsShadowInOneDraw) {
    // Two boxes in one mesh, one sub-mesh each (as a model's parts, one per material): the shadow
    // pass draws the whole (coarse) mesh at once and both halves still cast. A renderer with a transparent
    // part casts by its opaque part alone.
    const auto box = Mesh::builtIn("Box");
    auto pair = std::make_shared<Mesh>("Pair");
    std::vector<Vec3> positions;
    for (float x : {-1.5f, 1.5f})
        for (const Vec3& p : box->vertices()) positions.push_back(p + Vec3(x, 0, 0));
    const uint32_t n = uint32_t(box->vertices().size());
    std::vector<uint32_t> indices(box->indices());
    for (uint32_t i : box->indices()) indices.push_back(i + n);
    const std::vector<Vec3> normals = [&] { auto v = box->normals(); v.insert(v.end(), box->normals().begin(), box->normals().end()); return v; }();
    pair->setVertices(positions);
    pair->setNormals(normals);
    const uint32_t half = uint32_t(box->indices().size());
    pair->setIndices(indices, {{0, half, 0, n, 0}, {half, half, n, n, 0}});
    pair->recalculateBounds();
    pair->setCoarse(pair->clustered(0.01f));  // as a model's mesh has: the shadow pass draws it

    Camera& cam = addCamera({0, 8, 7}, {0, 0, 1}, {0, 0, 0, 1});
    addLight({60, 0, 0});
    addMesh("Plane", {0, 0, 0}, {20, 1, 20}, {0.8f, 0.8f, 0.8f, 1});
    auto red = Material::create("Red", {1, 0, 0, 1}), blue = Material::create("Blue", {0, 0, 1, 1});
    auto glass = Material::create("Glass", {1, 1, 1, 0.3f});
    glass->setTransparent(true);
    MeshRenderer& whole = addMesh("Box", {0, 1.5f, 0}, {1, 1, 1}, {1, 1, 1, 1});
    whole.meshFilter()->mesh = pair;
    whole.materials = {red, blue};
    draw();
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 2) << "the ground and the whole pair";
    const float behind = 1.5f / std::tan(glm::radians(60.0f));
    const int lit = brightness(atWorld(cam, {0, 0, behind}));
    for (float x : {-1.5f, 1.5f})
        EXPECT_LT(brightness(atWorld(cam, {x, 0, behind})) * 10, lit * 7) << "the box at x = " << x << " casts";

    MeshRenderer& part = addMesh("Box", {0, 1.5f, -4}, {1, 1, 1}, {1, 1, 1, 1});
    part.meshFilter()->mesh = pair;
    part.materials = {red, glass};
    draw();
    EXPECT_LT(brightness(atWorld(cam, {-1.5f, 0, behind - 4})) * 10, lit * 7) << "its opaque box casts";
    EXPECT_NEAR(brightness(atWorld(cam, {1.5f, 0, behind - 4})), lit, 24) << "its glass box does not";
}

TEST_P(RenderPixels, SkyFillsOnlyWhatNothingCovers) {
    Camera& cam = addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    cam.clearFlags = CameraClearFlags::Skybox;
    MeshRenderer& quad = addMesh("Quad", {0, 0, 0}, {2, 2, 2}, {1, 1, 1, 1});
    quad.materials = {Material::create("Red", {1, 0, 0, 1}, "unlit")};
    draw();
    const Pixel centre = at(160, 120);
    EXPECT_GT(centre.r, 245);
    EXPECT_LT(centre.g + centre.b, 10) << "the sky is behind the quad";
    EXPECT_GT(at(5, 5).b, 100) << "and around it";
}

TEST_P(RenderPixels, TexturedSurfacesShowTheirTextureNearAndFar) {
    // A 4 × 4 texture, magnified and minified: every level of it must be there (an incomplete
    // chain of levels samples as black).
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i + 1] = 255;
        rgba[i + 3] = 255;
    }
    auto green = Material::create("Green", {1, 1, 1, 1}, "unlit");
    green->setTexture("_MainTex", std::make_shared<Texture>("Green", 4, 4, rgba));
    Camera& cam = addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    addMesh("Quad", {-1, 0, 0}, {1.5f, 1.5f, 1.5f}, {1, 1, 1, 1}).materials = {green};
    addMesh("Quad", {40, 0, 195}, {1, 1, 1}, {1, 1, 1, 1}).materials = {green};  // a few pixels wide
    draw();
    EXPECT_GT(atWorld(cam, {-1, 0, 0}).g, 245);
    EXPECT_LT(atWorld(cam, {-1, 0, 0}).b, 10);
    EXPECT_GT(atWorld(cam, {40, 0, 195}).g, 200);
}

TEST_P(RenderPixels, TiledMaterialsRepeatTheirTextureByTheSurfacesSize) {
    // Black on the left half, white on the right; one repeat a metre on a 4 m and a 2 m box,
    // which share the material and so one instanced draw.
    std::vector<uint8_t> rgba(8 * 2 * 4, 255);
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < 4; ++x)
            for (size_t c = 0; c < 3; ++c) rgba[(y * 8 + x) * 4 + c] = 0;
    auto tiled = Material::create("Tiled", {1, 1, 1, 1}, "unlit");
    tiled->setTexture("_MainTex", std::make_shared<Texture>("Halves", 8, 2, rgba));
    tiled->setFloat("_TileWidth", 1);
    tiled->setFloat("_TileHeight", 1);
    Camera& cam = addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    MeshRenderer& wide = addMesh("Box", {-1.5f, 0, 0}, {4, 1.5f, 1}, {1, 1, 1, 1});
    MeshRenderer& narrow = addMesh("Box", {2.5f, 0, 0}, {2, 1.5f, 1}, {1, 1, 1, 1});
    wide.materials = narrow.materials = {tiled};
    narrow.meshFilter()->mesh = wide.meshFilter()->mesh;  // one mesh, as the asset library gives it
    draw();
    // Quarter-metre points along each front face (z = -0.5). The repeats are centred on the face,
    // so each face starts and ends on half a repeat: light, dark, light, dark...
    for (const auto& [left, metres] : {std::pair{-3.5f, 4}, std::pair{1.5f, 2}})
        for (int k = 0; k < 2 * metres; ++k) {
            const Pixel p = atWorld(cam, {left + 0.25f + 0.5f * float(k), 0, -0.5f});
            if (k % 2 == 1) EXPECT_LT(brightness(p), 120) << "box at " << left << ", point " << k;
            else EXPECT_GT(brightness(p), 640) << "box at " << left << ", point " << k;
        }
    EXPECT_EQ(renderer->stats().drawCalls - renderer->stats().shadowDrawCalls, 1);
}

// What is drawn follows the components' enabling, disabling and destruction (the renderer keeps
// lists of what registered and never searches the scene).
TEST_P(RenderPixels, OnlyEnabledMeshesOnActiveObjectsAreDrawn) {
    addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    struct Case {
        const char* what;
        std::function<void(MeshRenderer&)> hide, show;
    };
    const Case cases[] = {
        {"renderer disabled", [](MeshRenderer& r) { r.setEnabled(false); }, [](MeshRenderer& r) { r.setEnabled(true); }},
        {"object deactivated", [](MeshRenderer& r) { r.gameObject().setActive(false); },
         [](MeshRenderer& r) { r.gameObject().setActive(true); }},
        {"parent deactivated", [](MeshRenderer& r) { r.transform().parent()->gameObject().setActive(false); },
         [](MeshRenderer& r) { r.transform().parent()->gameObject().setActive(true); }},
    };
    for (const Case& c : cases) {
        sc::GameObject& parent = world().createObject("Parent");
        MeshRenderer& quad = addMesh("Quad", {0, 0, 0}, {2, 2, 2}, {1, 1, 1, 1});
        quad.materials = {Material::create("Green", {0, 1, 0, 1}, "unlit")};
        quad.transform().setParent(&parent.transform());
        MeshRenderer& other = addMesh("Quad", {2, 0, 0}, {1, 1, 1}, {1, 1, 1, 1});  // stays drawn throughout
        draw();
        EXPECT_GT(at(160, 120).g, 245) << c.what;
        c.hide(quad);
        draw();
        EXPECT_GT(at(160, 120).b, 245) << c.what;
        EXPECT_EQ(renderer->stats().instances, 1) << c.what;
        c.show(quad);
        draw();
        EXPECT_GT(at(160, 120).g, 245) << c.what << ", shown again";
        EXPECT_EQ(renderer->stats().instances, 2) << c.what;
        world().destroy(parent, true);
        world().destroy(other.gameObject(), true);
        draw();
        EXPECT_EQ(renderer->stats().instances, 0) << c.what << ", destroyed";
    }
}

TEST_P(RenderPixels, SpheresSmallOnTheScreenAreDrawnCoarseAndCoarser) {
    // A sphere 2 m across, 1.73 m in bounding radius: 208 pixels a metre at 1 m in front of this
    // camera, so 72 pixels in radius at 5 m, 18 at 20 m and 6 at 60 m. Its shadow is drawn at
    // least coarse, and coarser where the sphere itself is.
    Camera& cam = addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    addLight({50, 20, 0});
    MeshRenderer& sphere = addMesh("Sphere", {0, 0, 0}, {2, 2, 2}, {1, 1, 1, 1});
    sphere.materials = {Material::create("Red", {1, 0, 0, 1}, "unlit")};
    const auto full = Mesh::builtIn("Sphere");
    auto triangles = [](const Mesh& m) { return int64_t(m.indices().size() / 3); };
    const Mesh& coarse = *full->coarse();
    ASSERT_TRUE(coarse.coarse());
    const Mesh& coarser = *coarse.coarse();
    struct Case {
        float distance;
        int64_t drawn, shadow;
        const char* what;
    };
    for (const Case& c : {Case{5, triangles(*full), triangles(coarse), "near: the full sphere"},
                          Case{20, triangles(coarse), triangles(coarse), "18 pixels: the coarse one"},
                          Case{60, triangles(coarser), triangles(coarser), "6 pixels: the coarser one"}}) {
        sphere.transform().setPosition({0, 0, c.distance - 5});
        draw();
        EXPECT_EQ(renderer->stats().triangles, c.drawn) << c.what;
        EXPECT_EQ(renderer->stats().shadowTriangles, c.shadow) << c.what << ", its shadow";
        EXPECT_GT(atWorld(cam, {0, 0, c.distance - 5}).r, 200) << c.what << ": still there";
    }
}

TEST_P(RenderPixels, EveryShaderVariantBuilds) {
    std::string error;
    EXPECT_TRUE(renderer->compileAllShaders(&error)) << error;
}

TEST_P(RenderPixels, ChangedMeshIsUploadedAgain) {
    addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    auto mesh = Mesh::builtIn("Quad");
    sc::GameObject& o = world().createObject("Quad");
    o.addComponent<MeshFilter>().mesh = mesh;
    o.addComponent<MeshRenderer>().materials = {Material::create("Green", {0, 1, 0, 1}, "unlit")};
    draw();
    EXPECT_GT(at(160, 120).g, 245);

    std::vector<Vec3> moved = mesh->vertices();
    for (Vec3& v : moved) v.x += 3;  // out of the centre
    mesh->setVertices(moved);
    mesh->recalculateBounds();
    draw();
    EXPECT_GT(at(160, 120).b, 245);
    EXPECT_LT(at(160, 120).g, 10);
}

TEST_P(RenderPixels, MirroredObjectsStillShowTheirFront) {
    addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 1, 1});
    MeshRenderer& quad = addMesh("Quad", {0, 0, 0}, {-2, 2, 2}, {1, 1, 1, 1});
    quad.materials = {Material::create("Green", {0, 1, 0, 1}, "unlit")};
    draw();
    EXPECT_GT(at(160, 120).g, 245);
    EXPECT_LT(at(160, 120).b, 10);
}

TEST_P(RenderPixels, LineIsAStripOfItsWidthFacingTheCamera) {
    Camera& cam = addCamera({0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1});
    sc::GameObject& o = world().createObject("Route");
    LineRenderer& line = o.addComponent<LineRenderer>();
    line.width = 1;
    line.color = {1, 1, 0, 1};
    line.setPositionCount(3);
    line.setPosition(0, {-3, 0, 0});
    line.setPosition(1, {0, 0, 0});
    line.setPosition(2, {3, 0, 5});
    draw();
    const Pixel onLine = atWorld(cam, {-1.5f, 0, 0});
    EXPECT_GT(onLine.r, 245);
    EXPECT_GT(onLine.g, 245);
    EXPECT_GT(atWorld(cam, {-1.5f, 0.8f, 0}).b, 245) << "beyond half the width";

    line.setPositionCount(0);
    draw();
    EXPECT_GT(atWorld(cam, {-1.5f, 0, 0}).b, 245);
}

// Each line and trail is one draw call with its own material: its texture along the strip,
// scrolled in game time, and its blend (the beam's glow adds light, plain lines cover).
TEST_P(RenderPixels, LinesAndTrailsDrawOnceEachWithTheirTextureScrollAndBlend) {
    Camera& cam = addCamera({0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1});
    // White on the first half of u, black on the second.
    auto halves = std::make_shared<Texture>("Halves", 2, 1, std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255});
    auto glow = Material::create("BeamGlow", {1, 0, 0, 1}, "unlit");
    glow->setBlend(BlendMode::Additive);
    glow->setMainTexture(halves);
    LineRenderer& beam = world().createObject("Beam").addComponent<LineRenderer>();
    beam.positions = {{-4, 1, 0}, {4, 1, 0}};
    beam.width = 1;
    beam.material = glow;
    beam.tileLength = 8;    // u 0..1 over the line
    beam.scrollSpeed = 0.5f;
    LineRenderer& plain = world().createObject("Route").addComponent<LineRenderer>();
    plain.positions = {{-4, -1, 0}, {4, -1, 0}};
    plain.width = 1;
    plain.color = {1, 0, 0, 1};
    sc::GameObject& bolt = world().createObject("Bolt");
    TrailRenderer& trail = bolt.addComponent<TrailRenderer>();
    trail.time = 10;
    trail.startWidth = trail.endWidth = 0.6f;
    trail.startColor = trail.endColor = {0, 1, 0, 1};
    bolt.transform().setPosition({-4, -2.5f, 0});
    game->frame();
    bolt.transform().setPosition({4, -2.5f, 0});
    game->frame();

    // Scrolled to where the game's clock is now: compare with the same picture half a repeat later.
    const double scroll = std::fmod(0.5 * world().clock().time, 1.0);
    advance(2 * (1 - scroll));  // onto a whole repeat
    draw();
    EXPECT_EQ(renderer->stats().drawCalls, 3) << "one call a strip";
    const Pixel lit = atWorld(cam, {-2, 1, 0}), dark = atWorld(cam, {2, 1, 0});
    EXPECT_GT(lit.r, 245);
    EXPECT_GT(lit.b, 245) << "added to the blue behind";
    EXPECT_LT(dark.r, 10);
    EXPECT_GT(dark.b, 245);
    const Pixel covered = atWorld(cam, {0, -1, 0});
    EXPECT_GT(covered.r, 245);
    EXPECT_LT(covered.b, 10) << "a line without a material covers what lies behind";
    EXPECT_GT(atWorld(cam, {0, -2.5f, 0}).g, 245) << "the trail from where the bolt was to where it is";

    advance(1.0);  // half a repeat on: the halves change places
    draw();
    EXPECT_LT(atWorld(cam, {-2, 1, 0}).r, 10);
    EXPECT_GT(atWorld(cam, {2, 1, 0}).r, 245);

    bolt.setActive(false);  // its trail stays to age away
    draw();
    EXPECT_EQ(renderer->stats().drawCalls, 3);
    EXPECT_GT(atWorld(cam, {0, -2.5f, 0}).g, 245);
}

// A fresnel bubble is clear face-on and bright edge-on, and its brightness pulses in game time.
TEST_P(RenderPixels, FresnelSurfacesAreClearInTheMiddleBrightAtTheOutlineAndPulse) {
    Camera& cam = addCamera({0, 0, -6}, {0, 0, 0}, {0, 0, 0, 1});
    addMesh("Box", {0, 0, 4}, {10, 10, 1}, {1, 1, 1, 1}).materials = {Material::create("Red", {1, 0, 0, 1}, "unlit")};
    auto bubble = Material::create("Shield", {0, 0, 1, 0.1f}, "fresnel");
    bubble->setTransparent(true);
    bubble->setColor("_ColorR", {1, 1, 1, 1});
    bubble->setFloat("_RimPower", 2);
    addMesh("Sphere", {0, 0, 0}, {2, 2, 2}, {1, 1, 1, 1}).materials = {bubble};
    draw();
    const Pixel middle = at(160, 120);
    EXPECT_GT(middle.r, 200) << "the wall shows through";
    EXPECT_GT(middle.b, 15);
    EXPECT_LT(middle.b, 60);
    // Just inside the outline, seen nearly edge-on (the sphere's radius is 1 m, 6 m away).
    const Vec3 edge = glm::normalize(Vec3(1, 0, 0) - Vec3(0, 0, 1) / 6.0f) * 0.98f;
    const Pixel outline = atWorld(cam, edge);
    EXPECT_GT(outline.g, 100) << "white at the outline";
    EXPECT_GT(outline.b, 150);
    EXPECT_LT(middle.g, 20);

    bubble->setFloat("_PulseSpeed", 1);
    bubble->setFloat("_PulseAmount", 0.5f);
    auto brightnessAt = [&](double phase) {
        advance(phase + 1.0 - std::fmod(world().clock().time, 1.0));
        draw();
        return brightness(atWorld(cam, edge * 0.9f));
    };
    const int swollen = brightnessAt(0.25), faded = brightnessAt(0.75);
    EXPECT_GT(swollen, faded + 60) << "1.5 times against 0.5 times the light";
}

TEST_P(RenderPixels, ThousandsOfBoxesTakeAHandfulOfDrawCalls) {
    buildBoxField(world(), 2000);
    draw();
    EXPECT_EQ(renderer->stats().cameras, 1);
    EXPECT_EQ(renderer->stats().instances, 2001) << "every box and the ground are in view";
    // Sky, ground, boxes (one instanced call); the shadow pass's calls are counted apart.
    EXPECT_LE(renderer->stats().drawCalls - renderer->stats().shadowDrawCalls, 4);
    EXPECT_LE(renderer->stats().shadowDrawCalls, 2);
    EXPECT_EQ(renderer->stats().triangles, 2000 * 12 + 2);
}

TEST_P(RenderPixels, TransparentAndAuraMaterialsDrawOverTheOpaque) {
    addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    addLight({50, -30, 0});
    addMesh("Box", {0, 0, 2}, {3, 3, 1}, {0, 0, 1, 1});
    MeshRenderer& glass = addMesh("Quad", {0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1});
    auto red = Material::create("Glass", {1, 0, 0, 0.5f}, "unlit");
    red->setTransparent(true);
    glass.materials = {red};
    MeshRenderer& hero = addMesh("Sphere", {1.2f, 1.2f, 0}, {0.5f, 0.5f, 0.5f}, {1, 1, 1, 1});
    auto aura = Material::create("Aura", {0.2f, 0.2f, 0.2f, 1}, "aura");
    aura->setFloat("_Outline", 1.0f);  // a 0.1-m shell
    aura->setFloat("_Opacity", 100.0f);
    aura->setColor("_Color2", {0, 1, 0, 1});
    hero.materials = {aura};
    draw();
    const Pixel mixed = at(160, 120);  // half red over blue
    EXPECT_GT(mixed.r, 90);
    EXPECT_LT(mixed.r, 170);
    EXPECT_GT(mixed.b, 40);
    Camera& cam = *Camera::main(world());
    const Pixel glow = atWorld(cam, {1.2f + 0.3f, 1.2f, 0});  // just outside the sphere (radius 0.25)
    EXPECT_GT(glow.g, 100) << "the outline shell glows green";
}

// Additive surfaces add their colour × alpha to what lies behind; they sort far to near together
// with the alpha-blended ones, test depth without writing it, and cast no shadow.
TEST_P(RenderPixels, AdditiveMaterialsAddLightInTheTransparentOrder) {
    Camera& cam = addCamera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    addLight({90, 0, 0});  // straight down
    addMesh("Box", {0, 0, 2}, {6, 6, 1}, {0, 0, 1, 1}).materials = {Material::create("Blue", {0, 0, 1, 1}, "unlit")};
    auto glow = Material::create("Glow", {1, 0, 0, 0.5f}, "unlit");
    glow->setBlend(BlendMode::Additive);
    auto veil = Material::create("Veil", {0, 1, 0, 0.75f}, "unlit");
    veil->setTransparent(true);
    // Left: the glow alone over blue. Right: the glow behind a veil, listed first so that only
    // the far-to-near sort puts the glow under the veil.
    addMesh("Quad", {1.5f, 0, -1}, {1, 1, 1}, {1, 1, 1, 1}).materials = {veil};
    addMesh("Quad", {1.5f, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}).materials = {glow};
    addMesh("Quad", {-1.5f, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}).materials = {glow};
    // A glow in front of a nearer box is hidden by the box's depth.
    addMesh("Box", {0, 1.5f, -1}, {0.6f, 0.6f, 0.6f}, {1, 1, 1, 1}).materials = {Material::create("Grey", {0.2f, 0.2f, 0.2f, 1}, "unlit")};
    addMesh("Quad", {0, 1.5f, 0}, {2, 2, 2}, {1, 1, 1, 1}).materials = {glow};
    draw();
    const Pixel added = atWorld(cam, {-1.5f, 0, 0});
    EXPECT_GT(added.b, 245) << "what lies behind keeps all of its light";
    EXPECT_GT(added.r, 110);
    EXPECT_LT(added.r, 145);
    // Veil over (glow over blue): red 0.5 × 0.25, green 0.75, blue 0.25. Drawn the other way
    // round the red would be 0.5 on top.
    const Pixel veiled = atWorld(cam, {1.5f, 0, 0});
    EXPECT_LT(veiled.r, 50);
    EXPECT_GT(veiled.g, 175);
    EXPECT_LT(veiled.b, 80);
    const Pixel hidden = atWorld(cam, {0, 1.5f, -1.3f});
    EXPECT_LT(hidden.r, 60) << "the grey box in front hides the glow";
    EXPECT_EQ(renderer->stats().shadowTriangles, 2 * 12) << "only the two boxes cast shadows";
}

// Particles are drawn where their closed-form motion puts them (the shader's formula and the
// CPU's agree), one instanced call per system, in world or the object's space.
TEST_P(RenderPixels, ParticlesAreDrawnWhereTheirMotionTakesThem) {
    Camera& cam = addCamera({0, 0, -8}, {0, 0, 0}, {0, 0, 0, 1});
    auto emitter = [&](const char* name, const Vec3& at, const Color& color) -> ParticleSystem& {
        sc::GameObject& o = world().createObject(name);
        o.transform().setPosition(at);
        o.transform().setEulerAngles({0, 90, 0});  // forward is +X
        ParticleSystem& ps = o.addComponent<ParticleSystem>();
        ps.rate = 0;
        ps.coneAngle = 0;
        ps.startSpeed = {4, 4};
        ps.startSize = {0.6f, 0.6f};
        ps.lifetime = {5, 5};
        ps.colorOverLife = {{0, color}, {1, color}};
        ps.play();
        return ps;
    };
    ParticleSystem& thrown = emitter("Thrown", {-2, 1, 0}, {1, 0, 0, 1});
    thrown.gravity = 9.81f;
    thrown.drag = 0.5f;
    thrown.emit(1);
    ParticleSystem& carried = emitter("Carried", {-2, -1.5f, 0}, {0, 1, 0, 1});
    carried.space = ParticleSpace::Local;
    carried.startSpeed = {0, 0};
    carried.emit(1);
    for (int i = 0; i < 30; ++i) game->frame(1.0 / 60);
    ASSERT_EQ(thrown.aliveCount(), 1);
    const Vec3 there = thrown.positionAt(thrown.particles()[0], float(thrown.time() - thrown.particles()[0].birth));
    ASSERT_GT(glm::distance(there, Vec3(-2, 1, 0)), 1.5f) << "it has moved well away";
    carried.transform().setPosition({2, -1.5f, 0});  // its particle goes with it
    draw();
    EXPECT_GT(atWorld(cam, there).r, 150);
    EXPECT_LT(brightness(atWorld(cam, {-2, 1, 0})), 30) << "nothing left where it was born";
    EXPECT_GT(atWorld(cam, {2, -1.5f, 0}).g, 150);
    EXPECT_LT(brightness(atWorld(cam, {-2, -1.5f, 0})), 30);
    EXPECT_EQ(renderer->stats().particleSystems, 2);
    EXPECT_EQ(renderer->stats().particles, 2);

    carried.emit(40);
    draw();
    EXPECT_EQ(renderer->stats().particles, 42);
    EXPECT_EQ(renderer->stats().drawCalls, 2) << "one call a system, nothing else in the scene";
}

// The fixture column of tools/make_model_fixtures.py: its upper half bends with its Spine joint on
// the GPU, in the picture and in the shadow pass alike.
TEST_P(RenderPixels, SkinnedMeshFollowsItsJoints) {
    Camera& cam = addCamera({-6, 1, 0.5f}, {0, 1, 0.5f}, {0, 0, 0, 1});
    addLight({60, 30, 0});
    auto detached = world().createDetached("Column");
    auto& instance = detached->addComponent<sc::model::ModelInstance>();
    instance.model = sc::model::Model::load(
        "skinned", std::filesystem::path(STORMCITY_SOURCE_ASSETS).parent_path() / "tests/fixtures/models/skinned.gltf");
    world().adopt(std::move(detached));
    ASSERT_NE(instance.findNode("Spine"), nullptr);
    auto covered = [&](const Vec3& p) { return brightness(atWorld(cam, p)) > 30; };

    draw();
    EXPECT_TRUE(covered({0, 1.7f, 0})) << "upright: the upper half stands above the joint";
    EXPECT_FALSE(covered({0, 1.1f, 0.8f}));
    // Bent 90 degrees about X: the upper half lies along +Z.
    instance.findNode("Spine")->setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0)));
    draw();
    EXPECT_FALSE(covered({0, 1.7f, 0}));
    EXPECT_TRUE(covered({0, 1.0f, 0.8f})) << "the upper ring follows the Spine";
    EXPECT_TRUE(covered({0, 0.5f, 0})) << "the lower half stays with the Hips";
    EXPECT_GT(renderer->stats().shadowDrawCalls, 0) << "the skinned mesh casts its shadow";
}

INSTANTIATE_TEST_SUITE_P(Render, RenderPixels, ::testing::Values(false, true), contextName);

}  // namespace
