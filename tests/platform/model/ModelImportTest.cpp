// Import of glTF files (the small committed fixtures of tools/make_model_fixtures.py), and the
// models put into a headless game: nodes, skinned renderers, clips played by the animator.

#include "support/GameFixture.h"

#include "platform/anim/Animator.h"
#include "platform/anim/ClipPose.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/model/Model.h"
#include "platform/model/ModelInstance.h"
#include "platform/physics/Collider.h"
#include "platform/render/Components.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sc::model::Model;
namespace fs = std::filesystem;

// Loads model files and checks the result at two levels. The ModelImport tests call Model::load
// and inspect nodes, skins, meshes, materials and sampled clips, or the DataError that a damaged
// file gives. The ModelInGame tests write a scene and an animator controller into a temporary
// asset folder, start a Game on it, step frames and look objects up by path. There the files are
// put in place before the Game is made, and frame counts are reckoned at 60 to the second.
const fs::path kFixtures = fs::path(STORMCITY_SOURCE_ASSETS).parent_path() / "tests" / "fixtures" / "models";

}  // namespace
namespace sc::test {
// Counts messages, not occurrences: a message that holds the part twice adds 1. Tests use it to
// show that a warning is given once, however many frames ran.
inline int countLogs(const MemoryTrace& trace, const std::string& part) {
    int n = 0;
    for (const std::string& t : logTexts(trace)) n += t.find(part) != std::string::npos;
    return n;
}
}  // namespace sc::test
namespace {

// The dot product of two unit quaternions is the cosine of half the angle between them, hence the
// factor 2: a quarter turn gives 0.7071, whose acos is 45 degrees, so the result is 90. The
// absolute value is needed since q and -q are the same rotation, and the min keeps a dot rounded
// to just above 1 from making acos return NaN. Results lie between 0 and 180.
float angleBetween(const sc::Quat& a, const sc::Quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

TEST(ModelImport, SkinnedMeshWithTwoClips) {
    const auto m = Model::load("skinned", kFixtures / "skinned.gltf");
    ASSERT_EQ(m->nodes().size(), 3u);
    const int hips = m->findNode("Hips"), spine = m->findNode("Spine"), body = m->findNode("Body");
    EXPECT_EQ(m->nodes()[size_t(spine)].parent, hips);
    EXPECT_EQ(m->roots(), (std::vector<int>{hips, body}));
    ASSERT_EQ(m->skins().size(), 1u);
    EXPECT_EQ(m->skins()[0].joints, (std::vector<int>{hips, spine}));
    // The Spine's inverse bind matrix takes a point 1 m up to its own origin.
    EXPECT_NEAR((m->skins()[0].inverseBind[1] * sc::Vec4(0, 1, 0, 1)).y, 0.0f, 1e-6f);

    // The node holds the mesh's index. If it were negative, the cast would make it huge and at()
    // would throw instead of reading outside the list.
    const auto& mesh = m->meshes().at(size_t(m->nodes()[size_t(body)].mesh));
    EXPECT_TRUE(mesh.skinned);
    EXPECT_EQ(mesh.mesh->validate(), "");
    EXPECT_EQ(mesh.mesh->vertices().size(), mesh.mesh->weights().size());
    EXPECT_EQ(mesh.mesh->joints().back().x, 1.0f);  // the top ring follows the Spine
    // Every triangle faces where its normals point (our winding, as the built-in shapes have it).
    const auto& v = mesh.mesh->vertices();
    const auto& nrm = mesh.mesh->normals();
    const auto& ix = mesh.mesh->indices();
    // Turning glTF's +X into -X mirrors the mesh, which reverses the winding unless two corners of
    // each triangle are swapped too. The cross product gives the side the corner order faces; its
    // dot with the three summed normals is positive when both agree.
    for (size_t t = 0; t + 2 < ix.size(); t += 3) {
        const sc::Vec3 face = glm::cross(v[ix[t + 1]] - v[ix[t]], v[ix[t + 2]] - v[ix[t]]);
        EXPECT_GT(glm::dot(face, nrm[ix[t]] + nrm[ix[t + 1]] + nrm[ix[t + 2]]), 0.0f) << "triangle " << t / 3;
    }
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0]->shaderKind(), sc::render::ShaderKind::Aura) << "a material named ..._Aura";
    // The sRGB curve gives this number: 1.055 × 0.2^(1/2.4) - 0.055 = 0.484.
    EXPECT_NEAR(mesh.materials[0]->color().r, 0.484f, 0.002f) << "the file's linear 0.2, as shown on the screen";
    // The culling box holds the column bent any way about its joints.
    EXPECT_GE(mesh.mesh->bounds().extents.x, 1.0f);

    const auto* idle = m->findClip("Idle");
    const auto* walk = m->findClip("Walk");
    ASSERT_TRUE(idle && walk);
    EXPECT_FLOAT_EQ(idle->duration, 1.0f);
    EXPECT_EQ(walk->rootNode, hips);
    EXPECT_NEAR(walk->rootTravel.z, 1.0f, 1e-6f);
    EXPECT_EQ(idle->rootNode, -1) << "Idle does not move the root";

    std::vector<sc::model::NodePose> pose(m->nodes().size());
    idle->sample(0.5f, pose);  // the Spine is bent 90 degrees about X halfway
    EXPECT_NEAR(angleBetween(pose[size_t(spine)].rotation, glm::angleAxis(glm::radians(90.0f), sc::Vec3(1, 0, 0))), 0.0f, 0.1f);
    // 0.25 s is halfway to the 90 degree bend at 0.5 s, hence 45.
    idle->sample(0.25f, pose);
    EXPECT_NEAR(angleBetween(pose[size_t(spine)].rotation, sc::Quat(1, 0, 0, 0)), 45.0f, 0.1f) << "spherical in between";
    // The pose array still holds Idle's bend of 45 degrees, so the Spine's angle near 0 below
    // shows that Walk replaced it. The Hips are a quarter of the way along their 1 m.
    walk->sample(0.25f, pose);
    EXPECT_NEAR(pose[size_t(hips)].translation.z, 0.25f, 1e-5f);
    EXPECT_NEAR(pose[size_t(hips)].translation.y, 0.05f, 1e-5f);
    EXPECT_NEAR(angleBetween(pose[size_t(spine)].rotation, sc::Quat(1, 0, 0, 0)), 0.0f, 0.01f) << "a step key holds";
    walk->sample(5.0f, pose);  // past the end: the last key
    EXPECT_NEAR(pose[size_t(hips)].translation.z, 1.0f, 1e-5f);
}

TEST(ModelImport, TexturedMeshMaterialsAndAxes) {
    const auto m = Model::load("textured", kFixtures / "textured.glb");
    ASSERT_EQ(m->nodes().size(), 1u);
    // glTF's +X is our −X: a node 2 m to the file's +X is 2 m to our left.
    EXPECT_EQ(m->nodes()[0].rest.translation, sc::Vec3(-2, 0, 0));
    const auto& mesh = m->meshes().at(0);
    const sc::render::Mesh& q = *mesh.mesh;
    ASSERT_EQ(q.vertices().size(), 4u);
    EXPECT_EQ(q.vertices()[1], sc::Vec3(-1, 0, 0));
    // The quad's top corners have v = 1: the top row of the image, as our textures are read.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(q.uv()[i].y, q.vertices()[i].y > 1 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(q.tangents().size(), 4u) << "tangents made for the normal map";

    const sc::render::Material& mat = *mesh.materials.at(0);
    EXPECT_EQ(mat.name(), "Paint");
    EXPECT_TRUE(mat.doubleSided());
    ASSERT_TRUE(mat.mainTexture());
    EXPECT_EQ(mat.mainTexture()->width(), 2);
    EXPECT_FALSE(mat.mainTexture()->repeat) << "the sampler clamps";
    const auto& px = mat.mainTexture()->pixels();
    EXPECT_EQ(std::vector<int>(px.begin(), px.begin() + 4), (std::vector<int>{255, 0, 0, 255})) << "top row first";
    EXPECT_TRUE(mat.getTexture("_BumpMap"));
    EXPECT_FLOAT_EQ(mat.getFloat("_BumpScale"), 0.5f);
    EXPECT_TRUE(mat.getTexture("_EmissionMap"));
    EXPECT_EQ(mat.getColor("_EmissionColor"), (sc::Color{1, 1, 1, 1}));
    EXPECT_TRUE(mat.getTexture("_MetallicGlossMap"));
    EXPECT_FLOAT_EQ(mat.getFloat("_Metallic"), 1.0f);
    EXPECT_FLOAT_EQ(mat.getFloat("_Glossiness"), 0.75f);
    EXPECT_GT(mat.getFloat("_Shininess"), 32.0f) << "a smooth surface has a tight highlight";
}

TEST(ModelImport, PrimitivesBecomeSubMeshesWithTheirMaterials) {
    const auto m = Model::load("two", kFixtures / "two_materials.gltf");
    const auto& mesh = m->meshes().at(0);
    ASSERT_EQ(mesh.mesh->subMeshCount(), 2u);
    EXPECT_EQ(mesh.mesh->validate(), "");
    // The first primitive has 4 vertices, so the second's start at 4 in the shared array, and its
    // own index 0 is stored as 0 + 4 = 4.
    EXPECT_EQ(mesh.mesh->subMesh(1).firstVertex, 4u);
    EXPECT_EQ(mesh.mesh->indices()[3], 4u) << "the second primitive's indices follow its own vertices";
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0]->name(), "Red");
    EXPECT_FALSE(mesh.materials[0]->transparent());
    EXPECT_TRUE(mesh.materials[1]->transparent());
}

// The shipped vehicles draw all their meshes (body, wheels, rotors) with one shared atlas material, so
// that a vehicle costs one draw call a mesh whatever it is made of.
TEST(ModelImport, ShippedVehiclesShareOneAtlasMaterial) {
    for (const char* kind : {"car", "bus", "van", "helicopter"}) {
        for (const std::string& file : {std::string(kind), std::string(kind) + "_wreck"}) {
            SCOPED_TRACE(file);
            const auto m = Model::load(file, fs::path(STORMCITY_SOURCE_ASSETS) / "models" / "vehicles" / (file + ".glb"));
            ASSERT_GE(m->meshes().size(), 2u) << "the body and a moving part";
            // Kept as a bare pointer to compare identity below: a second material with the same
            // settings would not pass. The model m keeps it alive through the loop body.
            const sc::render::Material* shared = m->meshes()[0].materials.at(0).get();
            EXPECT_EQ(shared->name(), "Body");
            EXPECT_TRUE(shared->mainTexture()) << "the atlas";
            EXPECT_FALSE(shared->transparent());
            for (const auto& mesh : m->meshes()) {
                ASSERT_EQ(mesh.materials.size(), 1u);
                EXPECT_EQ(mesh.materials[0].get(), shared);
                // Far away a vehicle is a few pixels: its body and a live vehicle's wheels (the
                // street's most drawn mesh) have a coarse version and a coarser one, at most half of
                // the triangles.
                const std::string& name = mesh.mesh->name();
                // Wheels of wrecks and meshes with other names, such as rotors, need no coarse
                // version.
                if (name != "Body" && (name != "Wheel" || file.ends_with("_wreck"))) continue;
                const auto& coarse = mesh.mesh->coarse();
                ASSERT_TRUE(coarse) << name;
                ASSERT_TRUE(coarse->coarse()) << name;
                // Doubling the coarse count avoids the rounding of an integer half: a mesh of 900
                // indices allows at most 450 two levels down.
                EXPECT_LE(coarse->coarse()->indices().size() * 2, mesh.mesh->indices().size()) << name;
            }
        }
    }
}

TEST(ModelImport, BrokenFilesGiveAnErrorNamingTheFileAndTheFault) {
    const struct {
        const char* file;
        const char* fault;
    } cases[] = {
        {"broken_not_gltf.glb", "not a valid glTF 2.0 file"},
        {"broken_truncated.glb", "not a valid glTF 2.0 file"},
        {"broken_accessor.gltf", "reaches past the end of its buffer"},
        {"broken_huge_count.gltf", "reaches past the end of its buffer"},  // and nothing allocated for it
        {"broken_outside.gltf", "outside the model's folder"},
        {"broken_loop.gltf", "loop"},
        {"broken_joints.gltf", "65 joints (at most 64)"},
        {"broken_image_view.gltf", "image 0: its buffer view (bytes 16 to 100016) lies outside its buffer"},
        {"no_such_file.glb", "no such model file"},
    };
    for (const auto& c : cases) {
        try {
            Model::load("x", kFixtures / c.file);
            // Reached when nothing was thrown. It does not end the test, so the cases after it
            // still run.
            ADD_FAILURE() << c.file << " loaded";
        } catch (const sc::DataError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.file), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
}

// Files damaged byte by byte (a fixed sequence of flips, cuts and overwrites) load or fail with a
// DataError; none may crash or read outside its buffers (the sanitizer build checks that).
TEST(ModelImport, DamagedBytesLoadOrFailCleanly) {
    const fs::path dir = fs::temp_directory_path() / ("stormcity-damaged-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    uint32_t seed = 12345;
    // A linear congruential generator; the unsigned product wraps at 32 bits by the language's
    // rules. With a fixed seed the sequence is the same in each run, so a failing round can be
    // repeated.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int failed = 0, loaded = 0;
    for (const char* name : {"textured.glb", "skinned.gltf"}) {
        const std::string original = sc::test::readFile(kFixtures / name);
        ASSERT_FALSE(original.empty());
        for (int round = 0; round < 150; ++round) {
            std::string bytes = original;
            // 0 cuts the file and then overwrites up to 8 of the bytes left, 1 flips a single bit,
            // 2 overwrites up to 8 bytes at full length.
            const uint32_t kind = next() % 3;
            // The remainder is below the size, so at least one byte goes. The new size may be 0,
            // which is why the loop below tests for empty before it takes a remainder by size.
            if (kind == 0) bytes.resize(next() % bytes.size());
            for (int k = 0; k < (kind == 1 ? 1 : 8) && !bytes.empty(); ++k) {
                const size_t at = next() % bytes.size();
                bytes[at] = kind == 1 ? char(bytes[at] ^ char(1 << (next() % 8))) : char(next());
            }
            const fs::path file = dir / name;
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
            // Catches DataError alone: another exception leaves the loop and fails the test.
            try {
                Model::load("damaged", file);
                ++loaded;
            } catch (const sc::DataError& e) {
                ++failed;
                EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            }
        }
    }
    fs::remove_all(dir);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(failed + loaded, 300);
}

// ---- In the game ----------------------------------------------------------------------------------

class ModelInGame : public ::testing::Test {
protected:
    // Puts the skinned fixture and a controller in place for the scenes. Idle and Dance name no
    // motion and play the clip of the state's own name; the model has no Dance clip, which one
    // test relies on. The 0.2 s transition lasts about 12 frames.
    void SetUp() override {
        fs::create_directories(assets_.root() / "models");
        fs::copy_file(kFixtures / "skinned.gltf", assets_.root() / "models" / "skinned.gltf");
        assets_.rawFile("anim/Column.json", R"({
            "parameters": [{"name": "Walk", "type": "bool"}],
            "states": [{"name": "Idle"}, {"name": "Walk", "motion": "Walk"}, {"name": "Dance"}],
            "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.2, "conditions": [{"parameter": "Walk", "mode": "If"}]}]})");
    }
    // Builds a scene with the column at the given rotation, three angles in degrees written as a
    // JSON array, starts the game and runs one frame, which comes on top of the frames a test
    // counts itself. Tests with a scene of their own make the game themselves and leave anim_ and
    // pose_ null.
    void load(const std::string& rotation = "[0, 0, 0]") {
        assets_.scene("s", R"([{"name": "Column", "rotation": )" + rotation + R"(, "components": [
            {"type": "Animator", "controller": "Column"}, {"type": "ClipPose"}],
            "children": [{"name": "Model", "components": [{"type": "ModelInstance", "model": "skinned"}]}]}])");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
        game_->frame();
        anim_ = game_->world().findObjectOfType<sc::anim::Animator>();
        pose_ = game_->world().findObjectOfType<sc::anim::ClipPose>();
    }
    // For paths that must exist, as the result is dereferenced. The test with an inactive object
    // calls findPath itself, with a second argument.
    sc::Transform& at(const std::string& path) {
        sc::GameObject* o = game_->world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o->transform();
    }

    sc::test::TempAssets assets_;
    // Declared after assets_ and so destroyed first: the game is gone before the asset folder
    // object it was started on.
    std::unique_ptr<sc::Game> game_;
    sc::anim::Animator* anim_ = nullptr;
    sc::anim::ClipPose* pose_ = nullptr;
};

TEST_F(ModelInGame, BuildsTheNodesWithASkinnedRendererOnTheirJoints) {
    load();
    sc::GameObject* body = game_->world().findPath("Column/Model/Body");
    ASSERT_NE(body, nullptr);
    auto* r = body->getComponent<sc::render::SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->bones.size(), 2u);
    EXPECT_EQ(r->bones[1].get(), &at("Column/Model/Hips/Spine"));
    EXPECT_EQ(r->material()->name(), "Suit_Aura");
    // Joint rows at rest: the Spine's joint matrix is the identity (bound where it stands).
    std::vector<sc::Vec4> rows;
    // The frame run by load() has already begun Idle's bend, so the rest rotation is put back
    // first.
    at("Column/Model/Hips/Spine").setLocalRotation(sc::Quat(1, 0, 0, 0));
    r->appendJointRows(rows);
    // Three rows a joint for two joints, so rows 3 to 5 are the Spine's. In an identity the first
    // of them has x = 1, and the second has w, the shift along y, at 0.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_NEAR(rows[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(rows[4].w, 0.0f, 1e-5f) << "no shift of the upper ring";
}

TEST_F(ModelInGame, AttachedObjectsMoveUnderTheirBones) {
    // The lists attach and attachBones pair up by position: Trigger goes to the Spine, and Lost to
    // a bone the model lacks.
    assets_.scene("s", R"([{"name": "Column", "components": [{"type": "Animator", "controller": "Column"}, {"type": "ClipPose"}],
        "children": [{"name": "Model", "components": [{"type": "ModelInstance", "model": "skinned",
                       "attach": ["Column/Trigger", "Column/Lost"], "attachBones": ["Spine", "Tail"]}]},
                     {"name": "Trigger", "position": [0, 0.5, 0]}, {"name": "Lost"}]}])");
    game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
    ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
    for (int i = 0; i < 30; ++i) game_->frame();  // Idle bends the Spine 90 degrees at 0.5 s
    sc::Transform& trigger = at("Column/Model/Hips/Spine/Trigger");
    EXPECT_EQ(trigger.localPosition(), sc::Vec3(0, 0.5f, 0)) << "its local place, now on the bone";
    // A quarter turn about X carries (0, 0.5, 0) to 0.5 along Z; the limit of 0.4 leaves room for
    // the bend being a few degrees off.
    EXPECT_GT(std::abs(trigger.position().z), 0.4f) << "it swings with the Spine";
    EXPECT_NE(game_->world().findPath("Column/Lost"), nullptr) << "no such bone: left where it was";
    EXPECT_EQ(sc::test::countLogs(*game_->memoryTrace(), "has no bone 'Tail'"), 1);
}

TEST_F(ModelInGame, NodesTheSceneAlreadyHoldsAreBuiltOnThoseObjects) {
    // The scene names the Spine by path before the model is built (as a vehicle names its wheels);
    // the object it holds becomes the node: one Hips, one Spine, at the node's rest, the skin's bone.
    assets_.scene("s", R"([{"name": "Column", "components": [{"type": "Animator", "controller": "Column"}, {"type": "ClipPose"}],
        "children": [{"name": "Model", "components": [{"type": "ModelInstance", "model": "skinned"}],
                       "children": [{"name": "Hips", "children": [{"name": "Spine", "position": [5, 5, 5],
                                     "components": [{"type": "BoxCollider"}]}]}]},
                     {"name": "Trigger", "components": [{"type": "ModelInstance", "attach": ["Column/Model/Hips/Spine"]}]}]}])");
    game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
    ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
    game_->frame();
    sc::Transform& model = at("Column/Model");
    size_t hips = 0;
    // Counts by adding true as 1: a second Hips built beside the scene's own would give 2.
    for (size_t i = 0; i < model.childCount(); ++i) hips += model.child(i).gameObject().name() == "Hips";
    EXPECT_EQ(hips, 1u);
    sc::Transform& spine = at("Column/Model/Hips/Spine");
    EXPECT_EQ(spine.childCount(), 0u);
    EXPECT_NE(spine.localPosition(), sc::Vec3(5, 5, 5)) << "the node's rest replaces the scene's place";
    EXPECT_NE(spine.gameObject().getComponent<sc::physics::BoxCollider>(), nullptr) << "its own components stay";
    auto* r = game_->world().findPath("Column/Model/Body")->getComponent<sc::render::SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bones[1].get(), &spine);
    auto* other = game_->world().findPath("Column/Trigger");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getComponent<sc::model::ModelInstance>()->attach[0].get(), &spine) << "the path resolved to the node";
}

TEST_F(ModelInGame, APartOfTheMeshDrawnByAnotherObjectHidesWithIt) {
    fs::copy_file(kFixtures / "two_materials.gltf", assets_.root() / "models" / "two.gltf");
    // The lists parts and partMaterials pair up by position: Window takes over the triangles with
    // Glass, while Nothing asks for Chrome, which this model lacks.
    assets_.scene("s", R"([{"name": "Thing", "children": [
        {"name": "Model", "components": [{"type": "ModelInstance", "model": "two",
          "parts": ["Thing/Window", "Thing/Nothing"], "partMaterials": ["Glass", "Chrome"]}]},
        {"name": "Window", "active": false}, {"name": "Nothing"}]}])");
    game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
    ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
    game_->frame();
    auto* panel = at("Thing/Model/Panel").gameObject().getComponent<sc::render::MeshRenderer>();
    // Window starts inactive, and the second argument makes the lookup include such objects.
    sc::GameObject* window = game_->world().findPath("Thing/Window", true);
    ASSERT_TRUE(panel && window);
    auto* glass = window->getComponent<sc::render::MeshRenderer>();
    ASSERT_NE(glass, nullptr);
    ASSERT_EQ(panel->materials.size(), 1u);
    EXPECT_EQ(panel->materials[0]->name(), "Red");
    ASSERT_EQ(glass->materials.size(), 1u);
    EXPECT_EQ(glass->materials[0]->name(), "Glass");
    // Each draws its own triangles of the one vertex array.
    const auto& kept = *panel->meshFilter()->mesh;
    const auto& cut = *window->getComponent<sc::render::MeshFilter>()->mesh;
    ASSERT_EQ(kept.subMeshCount(), 1u);
    ASSERT_EQ(cut.subMeshCount(), 1u);
    EXPECT_EQ(kept.subMesh(0).indexStart, 0u);
    EXPECT_GT(cut.subMesh(0).indexStart, 0u);
    EXPECT_EQ(cut.validate(), "");
    EXPECT_FALSE(glass->isActiveAndEnabled()) << "hidden with its object";
    window->setActive(true);
    EXPECT_TRUE(glass->isActiveAndEnabled());
    EXPECT_EQ(sc::test::countLogs(*game_->memoryTrace(), "draws nothing with a material 'Chrome'"), 1);
}

TEST_F(ModelInGame, StatesPlayTheirClipsWithCrossFadesAndRootMotion) {
    load();
    for (int i = 0; i < 30; ++i) game_->frame();  // 0.5 s into Idle: the Spine bent 90 degrees
    EXPECT_EQ(pose_->currentClip(), "Idle");
    const sc::Quat bent = glm::angleAxis(glm::radians(90.0f), sc::Vec3(1, 0, 0));
    // The bend changes by about 3 degrees a frame (45 in 15 frames), and load() has run one frame
    // more, so 8 degrees allows for being two frames off.
    EXPECT_LT(angleBetween(at("Column/Model/Hips/Spine").localRotation(), bent), 8.0f);

    anim_->setBool("Walk", true);
    // Two frames into a transition of about 12, so both clips still contribute.
    game_->frame();
    game_->frame();
    ASSERT_TRUE(anim_->isInTransition());
    const float midBlend = angleBetween(at("Column/Model/Hips/Spine").localRotation(), bent);
    EXPECT_GT(midBlend, 1.0f) << "blending away from Idle";
    for (int i = 0; i < 30; ++i) game_->frame();
    EXPECT_EQ(pose_->currentClip(), "Walk");
    // Walk's 1 m a second along +Z is taken out of the Hips and given as the object's velocity.
    EXPECT_NEAR(pose_->rootVelocity().z, 1.0f, 0.05f);
    EXPECT_NEAR(pose_->rootVelocity().x, 0.0f, 1e-4f);
    // The travel must be in one place: left in the Hips as well, it would count twice once
    // something moves the object by the velocity, and the Hips would jump back at the loop's end.
    const sc::Vec3 hips = at("Column/Model/Hips").localPosition();
    EXPECT_NEAR(hips.z, 0.0f, 1e-5f);
    EXPECT_NEAR(hips.x, 0.0f, 1e-5f);
    // Across the loop's end the velocity stays the clip's pace.
    for (int i = 0; i < 40; ++i) {
        game_->frame();
        // By the end, about 72 frames after Walk was asked for, these steps have crossed its 1 s
        // loop. The bare difference of Hips positions there would be nearly -1 m in one frame,
        // about -59 m/s.
        EXPECT_NEAR(pose_->rootVelocity().z, 1.0f, 0.05f) << "frame " << i;
    }
}

TEST_F(ModelInGame, RootMotionTurnsWithTheObjectAndAMissingClipWarnsOnce) {
    // A quarter turn about Y takes the clip's +Z to +X, so the velocity is in world axes.
    load("[0, 90, 0]");
    anim_->setBool("Walk", true);
    for (int i = 0; i < 40; ++i) game_->frame();
    EXPECT_NEAR(pose_->rootVelocity().x, 1.0f, 0.05f) << "forward is +X after a quarter turn";
    // No transition leads to Dance, so it is started by name. Its clip name is reported even
    // though the model has no such clip, and five frames give one warning.
    anim_->play("Dance");
    for (int i = 0; i < 5; ++i) game_->frame();
    EXPECT_EQ(pose_->currentClip(), "Dance");
    EXPECT_EQ(sc::test::countLogs(*game_->memoryTrace(), "no clip 'Dance'"), 1);
}

TEST_F(ModelInGame, ABrokenModelStopsTheSceneLoadNamingTheFile) {
    fs::copy_file(kFixtures / "broken_loop.gltf", assets_.root() / "models" / "broken.gltf");
    assets_.scene("s", R"([{"name": "Thing", "components": [{"type": "ModelInstance", "model": "broken"}]}])");
    game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
    // A fault in the model makes the load return false rather than throw; failure() then carries
    // the scene, the object, the field, the file and the cause.
    EXPECT_FALSE(game_->world().loadSceneNow(0));
    const std::string why = game_->world().failure().value_or("");
    for (const char* part : {"s.json", "Thing", "model", "broken.gltf", "loop"})
        EXPECT_NE(why.find(part), std::string::npos) << part << " in: " << why;
}

TEST_F(ModelInGame, AModelMaterialIsNamedModelColonMaterialAndShared) {
    load();
    auto& lib = game_->assets();
    const auto mat = lib.asset<sc::render::Material>("skinned:Suit_Aura");
    auto* r = game_->world().findPath("Column/Model/Body")->getComponent<sc::render::SkinnedMeshRenderer>();
    // Compared by address: an equal copy would not do, since a change made to one would then miss
    // the other.
    EXPECT_EQ(mat.get(), r->material().get()) << "the instance draws with the very material";
    EXPECT_THROW(lib.asset<sc::render::Material>("skinned:Nope"), sc::DataError);
    EXPECT_THROW(lib.asset<sc::model::Model>("missing"), sc::DataError);
}

}  // namespace
