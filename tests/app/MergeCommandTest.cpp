// `stormcity --merge SCENE:OBJECT...`: baking a MeshMerger's result into its file.

#include "app/MergeCommand.h"
#include "platform/data/Registry.h"
#include "platform/render/MeshFile.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::Json;

// A template whose block of two red boxes (one with a collider) has a merger in the city's space.
const char* kCity = R"({"name": "City", "children": [
  {"name": "Block", "position": [50, 0, 0],
   "components": [{"type": "MeshMerger", "_mergeObjects": ["City/Block/Parts"], "_meshPivot": "City",
                   "_objectName": "BlockBaked"}],
   "children": [{"name": "Parts", "children": [
     {"name": "Tower", "position": [0, 5, 0], "scale": [4, 10, 4],
      "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["Red"]},
                     {"type": "BoxCollider"}]},
     {"name": "Roof", "position": [0, 10.5, 0],
      "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["Red"]}]}]}]}]})";

// Each test gets its own assets folder, filled before its body runs, so a bake can rewrite
// City.json or add a mesh without another test seeing it.
class MergeCommand : public ::testing::Test {
protected:
    MergeCommand() {
        assets_.scene("empty", "[]");
        assets_.rawFile("materials/Red.json", R"({"color": [1, 0, 0]})");
        assets_.prefab("City", kCity);
    }
    // Parses the file anew on every call, so it shows what the command left on disk rather than
    // the text of kCity.
    Json city() { return Json::parse(sc::test::readFile(assets_.root() / "prefabs" / "City.json")); }
    sc::test::TempAssets assets_;
};

TEST_F(MergeCommand, BakesTheMergedMeshIntoTheTemplateAndMeshesFolder) {
    // A request is the template's name, a colon, and the path of the object holding the merger;
    // that path starts at the template's own root, hence City twice.
    ASSERT_EQ(sc::runMergeCommand(assets_.root(), {"City:City/Block"}), 0);
    const auto mesh = sc::render::loadMesh("BlockBakedMesh", assets_.root() / "meshes" / "BlockBakedMesh.mesh");
    // Two boxes went in, so each contributes 24 vertices. Both use Red, which is why one submesh
    // is enough for the pair.
    EXPECT_EQ(mesh->vertices().size(), 48u);
    EXPECT_EQ(mesh->subMeshCount(), 1u);
    // Tower and Roof both have local x 0 under a block at x 50, so a centre of 0 here would mean
    // the vertices were left relative to the block.
    EXPECT_NEAR(mesh->bounds().center.x, 50.0f, 1e-4f);  // in the city's space, where the block stands

    const Json doc = city();
    const Json& block = doc["object"]["children"][0];
    EXPECT_EQ(block["components"], Json::array()) << "the merger is gone";
    // The path is Block, Parts, Tower. The tower started with three components; its filter and
    // renderer are gone because the baked mesh now draws it.
    const Json& tower = block["children"][0]["children"][0];
    ASSERT_EQ(tower["components"].size(), 1u);
    EXPECT_EQ(tower["components"][0]["type"], "BoxCollider") << "colliders stay";
    // The pivot is City, so the baked object becomes City's child, placed after Block, and not a
    // child of the block that held the merger.
    const Json& baked = doc["object"]["children"][1];
    EXPECT_EQ(baked["name"], "BlockBaked");
    // The whole object is compared, so an extra key would fail too. The mesh is called after
    // _objectName with "Mesh" appended.
    EXPECT_EQ(baked["components"][0], (Json{{"type", "MeshFilter"}, {"mesh", "BlockBakedMesh"}}));
    EXPECT_EQ(baked["components"][1]["materials"], Json::array({"Red"}));

    // The baked template loads and draws the mesh from its file.
    sc::Game game(sc::test::testOptions(assets_.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    EXPECT_NO_THROW(game.assets().prefab(game.world(), "City"));
}

TEST_F(MergeCommand, BadRequestsAndFailedMergesWriteNothing) {
    // This merger exists but names no pivot, so its request passes the lookup and fails in the
    // merge itself: status 1 instead of 2.
    assets_.prefab("Broken", R"({"name": "Broken", "components": [{"type": "MeshMerger"}]})");
    const std::string before = sc::test::readFile(assets_.root() / "prefabs" / "City.json");
    struct Case {
        std::vector<std::string> requests;
        int status;
    };
    const Case cases[] = {
        {{"City"}, 2},                              // no object
        {{"Nowhere:City/Block"}, 2},                // neither scene nor template
        {{"City:City/Nothing"}, 2},                 // no such object
        {{"City:City/Block/Parts"}, 2},             // no merger there
        {{"City:City/Block", "Broken:Broken"}, 1},  // the second fails (no pivot): the first is not written either
    };
    // The cases share one folder with no reset between them, so a case that wrote something would
    // make the later ones fail as well.
    for (const Case& c : cases) {
        EXPECT_EQ(sc::runMergeCommand(assets_.root(), c.requests), c.status) << c.requests.back();
        EXPECT_EQ(sc::test::readFile(assets_.root() / "prefabs" / "City.json"), before) << c.requests.back();
        EXPECT_FALSE(std::filesystem::exists(assets_.root() / "meshes" / "BlockBakedMesh.mesh")) << c.requests.back();
    }
}

TEST(MeshFile, DamagedFilesAreRefusedNamingTheFile) {
    sc::test::TempAssets assets;
    const auto box = sc::render::Mesh::builtIn("Box");
    const auto file = assets.root() / "box.mesh";
    ASSERT_TRUE(sc::render::saveMesh(*box, file, nullptr));
    // The intact file must load first; otherwise the refusals below could have a cause other than
    // the damage.
    EXPECT_EQ(sc::render::loadMesh("Box", file)->indices(), box->indices());
    std::string bytes = sc::test::readFile(file);
    // Each entry breaks one thing. The first is a byte short; the second swaps the six leading
    // bytes and keeps the length; the third replaces the last 20 bytes with 20 others, so the size
    // still agrees and the range check is reached. The explicit 20 is needed because the literal
    // holds zero bytes, at which a plain C string would end.
    const std::pair<std::string, std::string> damaged[] = {
        {bytes.substr(0, bytes.size() - 1), "bytes where its counts make"},
        {"XXMESH" + bytes.substr(6), "not a mesh file"},
        {bytes.substr(0, bytes.size() - 20) + std::string("\0\0\0\0\xff\xff\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20),
         "reaches past the index array"},
    };
    for (const auto& [content, message] : damaged) {
        assets.rawFile("bad.mesh", content);
        // Only DataError is caught: an exception of another type leaves the body and fails the
        // test.
        try {
            sc::render::loadMesh("Bad", assets.root() / "bad.mesh");
            ADD_FAILURE() << message;
        } catch (const sc::DataError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("bad.mesh"), std::string::npos) << e.what();
        }
    }
    try {
        sc::render::loadMesh("Gone", assets.root() / "gone.mesh");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const sc::DataError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read mesh file"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("gone.mesh: it cannot be opened"), std::string::npos) << e.what();
    }
}

}  // namespace
