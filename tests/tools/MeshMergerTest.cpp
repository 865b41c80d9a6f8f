// Merging the meshes of chosen objects into one object with one sub-mesh per material.

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"
#include "support/GameFixture.h"
#include "tools/MeshMerger.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using sc::GameObject;
using sc::Vec2;
using sc::Vec3;
using sc::Vec4;
using sc::render::MaterialRef;
using sc::render::Mesh;
using sc::render::MeshFilter;
using sc::render::MeshRenderer;
using sc::render::SubMesh;

// Compares component by component with an absolute tolerance of 1e-4, enough to absorb float
// rounding from turns and pivot offsets; `what` labels the failing check.
void expectNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A mesh of `quads` unit squares in XY, square q at x = 10 q (4 vertices, 2 triangles each),
// one sub-mesh per square. uv = (q, corner), so a test can tell where each vertex came from.
std::shared_ptr<Mesh> squares(int quads) {
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<Vec4> t;
    std::vector<uint32_t> idx;
    std::vector<SubMesh> subs;
    // Squares stand 10 apart and share no vertices, so a sub-mesh owns an unbroken vertex range: 0
    // to 3 for square 0, 4 to 7 for square 1.
    for (int q = 0; q < quads; ++q) {
        const auto first = uint32_t(v.size());
        const float x = 10.0f * float(q);
        for (int c = 0; c < 4; ++c) {
            // Corners run (0,0), (1,0), (1,1), (0,1): x steps out for corners 1 and 2, y for
            // corners 2 and 3.
            v.push_back({x + float(c == 1 || c == 2), float(c >= 2), 0});
            n.push_back({0, 0, -1});
            uv.push_back({float(q), float(c)});
            t.push_back({1, 0, 0, -1});
        }
        // Recorded before the indices are appended, so idx.size() is still where this square's six
        // begin. Square 1 gives {6, 6, 4, 4, 0}, and its indices count from the start of the mesh:
        // 4, 5, 6, 4, 6, 7.
        subs.push_back(SubMesh{uint32_t(idx.size()), 6, first, 4, 0});
        idx.insert(idx.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    auto mesh = std::make_shared<Mesh>("Squares");
    mesh->setVertices(v);
    mesh->setNormals(n);
    mesh->setUv(uv);
    mesh->setTangents(t);
    mesh->setIndices(idx, subs);
    return mesh;
}

// Gives a test a loaded empty scene, a pivot at the origin carrying the merger, and two materials.
// Until a test moves the pivot, merged vertices equal the sources' world positions.
class MeshMergerTest : public ::testing::Test {
protected:
    MeshMergerTest() {
        assets_.scene("empty", "[]");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(world().loadSceneNow(0));
        pivot_ = &world().createObject("Pivot");
        merger_ = &pivot_->addComponent<MeshMerger>();
        merger_->setMeshPivot(&pivot_->transform());
    }
    sc::World& world() { return game_->world(); }

    // Materials pair with the mesh's sub-meshes by position, so {a_, b_} on squares(2) draws
    // square 0 with A and square 1 with B. Without a parent the object becomes a root.
    GameObject& meshObject(const std::string& name, std::shared_ptr<const Mesh> mesh, std::vector<MaterialRef> materials,
                           GameObject* parent = nullptr) {
        GameObject& o = world().createObject(name, parent ? &parent->transform() : nullptr);
        o.addComponent<MeshFilter>().mesh = std::move(mesh);
        o.addComponent<MeshRenderer>().materials = std::move(materials);
        return o;
    }
    GameObject* merge(std::vector<GameObject*> roots) {
        std::vector<sc::Ref<sc::Transform>> refs;
        for (GameObject* o : roots) refs.emplace_back(&o->transform());
        merger_->setMergeObjects(refs);
        std::string error;
        GameObject* out = merger_->merge(&error);
        // A failure here reports the merger's error but does not end the test, and null is still
        // returned. Callers therefore assert on the result before they dereference it.
        EXPECT_TRUE(out) << error;
        return out;
    }
    static const Mesh& meshOf(GameObject& o) { return *o.getComponent<MeshFilter>()->mesh; }

    // Declared before game_ so that it is destroyed after it: the folder stays on disk for as long
    // as the game lives.
    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    // Plain pointers to things the world owns; they must not be used once game_ is gone.
    GameObject* pivot_ = nullptr;
    MeshMerger* merger_ = nullptr;
    MaterialRef a_ = sc::render::Material::create("A", {1, 0, 0, 1});
    MaterialRef b_ = sc::render::Material::create("B", {0, 0, 1, 1});
};

TEST_F(MeshMergerTest, SharedMaterialJoinsOneSubMeshWithOffsetCorners) {
    GameObject& first = meshObject("First", squares(1), {a_});
    GameObject& second = meshObject("Second", squares(1), {a_});
    second.transform().setPosition({0, 0, 5});
    GameObject* out = merge({&first, &second});
    ASSERT_TRUE(out);
    const Mesh& m = meshOf(*out);
    ASSERT_EQ(m.subMeshCount(), 1u);
    // Two squares of 6 indices and 4 vertices add up to 12 and 8. The second object's indices move
    // up by the 4 vertices before them, so its 0, 1, 2 become 4, 5, 6.
    EXPECT_EQ(m.subMesh(0), (SubMesh{0, 12, 0, 8, 0}));
    EXPECT_EQ(m.indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(out->getComponent<MeshRenderer>()->materials, (std::vector<MaterialRef>{a_}));
    expectNear(m.vertices()[4], {0, 0, 5}, "the second object's first vertex");
    EXPECT_EQ(m.validate(), "");
}

TEST_F(MeshMergerTest, MaterialsInFirstSeenOrderGeometryInVisitOrder) {
    // First: square 0 with A, square 1 with B. Second: square 0 with B, square 1 with A.
    GameObject& first = meshObject("First", squares(2), {a_, b_});
    GameObject& second = meshObject("Second", squares(2), {b_, a_});
    second.transform().setPosition({0, 100, 0});
    GameObject* out = merge({&first, &second});
    ASSERT_TRUE(out);
    const Mesh& m = meshOf(*out);
    EXPECT_EQ(out->getComponent<MeshRenderer>()->materials, (std::vector<MaterialRef>{a_, b_}));
    ASSERT_EQ(m.subMeshCount(), 2u);
    EXPECT_EQ(m.subMesh(0), (SubMesh{0, 12, 0, 8, 0}));
    // B's part starts behind A's 12 indices and 8 vertices, so a material's geometry is contiguous
    // even though the sources alternate between the two.
    EXPECT_EQ(m.subMesh(1), (SubMesh{12, 12, 8, 8, 0}));
    // A: First's square 0, then Second's square 1. B: First's square 1, then Second's square 0.
    const float expectedSquare[4] = {0, 1, 1, 0};
    const float expectedY[4] = {0, 100, 0, 100};
    for (int part = 0; part < 4; ++part) {
        // The first corner of a merged square identifies its source: uv.x is the square's number
        // in its own mesh, and y is 0 for First or 100 for Second. Part 1 reads (1, 100), which is
        // Second's square 1.
        EXPECT_EQ(m.uv()[size_t(part) * 4].x, expectedSquare[part]) << "part " << part;
        EXPECT_NEAR(m.vertices()[size_t(part) * 4].y, expectedY[part], 1e-4f) << "part " << part;
    }
    // Indices stay relative to the whole merged mesh and do not restart at 0 for the second
    // sub-mesh.
    EXPECT_EQ(std::vector<uint32_t>(m.indices().begin() + 12, m.indices().begin() + 18),
              (std::vector<uint32_t>{8, 9, 10, 8, 10, 11}));
    EXPECT_EQ(m.validate(), "");
}

TEST_F(MeshMergerTest, RepeatedRootsAndListedChildrenMergeOnce) {
    GameObject& parent = meshObject("Parent", squares(1), {a_});
    GameObject& child = meshObject("Child", squares(1), {a_}, &parent);
    meshObject("Grandchild", squares(1), {a_}, &child);
    // Child is reachable by its own entry and through Parent, and Parent is listed twice. Three
    // distinct objects give 3 x 4 = 12 vertices and 3 x 6 = 18 indices; counting repeats would
    // give 8 squares and 32 vertices.
    GameObject* out = merge({&parent, &child, &parent});
    ASSERT_TRUE(out);
    EXPECT_EQ(meshOf(*out).vertices().size(), 12u);
    EXPECT_EQ(meshOf(*out).indices().size(), 18u);
}

TEST_F(MeshMergerTest, HierarchyScaleIsAProductOfLocalScalesRotationsLeftOut) {
    // The parent is turned 90° about Y and scaled 2; its child has local scale (1, 1, 3) and no
    // own turn. The vertex (1, 1, 0) is scaled by (2, 2, 6), then turned: (0, 2, -2).
    GameObject& parent = world().createObject("Parent");
    parent.transform().setLocalScale({2, 2, 2});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    GameObject& child = meshObject("Child", squares(1), {a_}, &parent);
    // The squares are flat at z = 0, so the z scale of 6 cannot move a vertex. It would show in
    // the normal, which points along z and would come out with length 6 if it were scaled.
    child.transform().setLocalScale({1, 1, 3});
    // The listed root has no mesh of its own; it contributes its transform and leads to the child.
    GameObject* out = merge({&parent});
    ASSERT_TRUE(out);
    const Mesh& m = meshOf(*out);
    expectNear(m.vertices()[2], {0, 2, -2}, "scaled, then turned");
    expectNear(m.normals()[2], {-1, 0, 0}, "normal turned, not scaled");
    expectNear(Vec3(m.tangents()[2]), {0, 0, -1}, "tangent turned");
    // The w component is a sign, not part of the direction, so turning the tangent has to leave it
    // alone.
    EXPECT_EQ(m.tangents()[2].w, -1.0f);
    EXPECT_EQ(m.uv()[2], Vec2(0, 2));
}

TEST_F(MeshMergerTest, VerticesSitAroundThePivotAndTheObjectAtTheOrigin) {
    pivot_->transform().setPosition({10, 0, 0});
    GameObject& source = meshObject("Source", squares(1), {a_});
    source.transform().setPosition({12, 0, 0});
    GameObject* out = merge({&source});
    ASSERT_TRUE(out);
    const Mesh& m = meshOf(*out);
    // World x 12 less the pivot's 10 gives 2. The square then spans x 2 to 3 and y 0 to 1, hence
    // the bounds centre (2.5, 0.5, 0) below.
    expectNear(m.vertices()[0], {2, 0, 0}, "first corner");
    expectNear(m.bounds().center, {2.5f, 0.5f, 0}, "bounds recalculated");
    // The result is a root at the world origin, not at the pivot and not a child of it.
    EXPECT_EQ(out->transform().parent(), nullptr);
    expectNear(out->transform().position(), {0, 0, 0}, "object position");
    // The default names, and the sources untouched.
    EXPECT_EQ(out->name(), "MergedObject");
    EXPECT_EQ(m.name(), "MergedObjectMesh");
    expectNear(source.transform().position(), {12, 0, 0}, "source");
    EXPECT_EQ(meshOf(source).vertices().size(), 4u);
}

TEST_F(MeshMergerTest, MoreThan16BitVerticesGiveValid32BitIndices) {
    auto big = std::make_shared<Mesh>(*squares(1));
    // 40000 vertices fit 16-bit indices, but the 80000 of two such meshes do not. The other vertex
    // streams are replaced at the same length below, since the merger refuses a sub-mesh whose
    // vertices lack them.
    std::vector<Vec3> v(40000, Vec3(0));
    std::vector<uint32_t> idx;
    // The last full triangle starts at 39996 and ends at 39998, so vertex 39999 stays unused.
    for (uint32_t i = 0; i + 2 < 40000; i += 3) idx.insert(idx.end(), {i, i + 1, i + 2});
    big->setVertices(v);
    big->setNormals(std::vector<Vec3>(40000, Vec3(0, 1, 0)));
    big->setUv(std::vector<Vec2>(40000));
    big->setTangents(std::vector<Vec4>(40000, Vec4(1, 0, 0, 1)));
    big->setTriangles(idx);
    GameObject& one = meshObject("One", big, {a_});
    GameObject& two = meshObject("Two", big, {a_});
    GameObject* out = merge({&one, &two});
    ASSERT_TRUE(out);
    const Mesh& m = meshOf(*out);
    EXPECT_EQ(m.vertices().size(), 80000u);
    // 79998 in full; cut to 16 bits it would wrap to 14462.
    EXPECT_EQ(m.indices().back(), 40000u + 39998u);
    EXPECT_EQ(m.validate(), "");
}

// One way to break a valid setup: `spoil` changes the source or the merger just before the merge,
// and `message` must appear somewhere in the error.
struct BadInput {
    const char* what;
    std::function<void(GameObject& source, MeshMerger& merger)> spoil;
    const char* message;  // part of the error
};

TEST_F(MeshMergerTest, UnusableInputsAreRefusedNamingTheObject) {
    auto without = [](auto setter) {
        return [setter](GameObject& source, MeshMerger&) {
            // The mesh is edited on a copy that then replaces the original, because the filter
            // holds it as const.
            auto mesh = std::make_shared<Mesh>(*source.getComponent<MeshFilter>()->mesh);
            setter(*mesh);
            source.getComponent<MeshFilter>()->mesh = mesh;
        };
    };
    // Each case starts from two squares with materials A and B under the pivot, hence the path
    // 'Pivot/Source'. Five normals cover sub-mesh 0 but only vertex 4 of sub-mesh 1, so the error
    // must name sub-mesh 1.
    const BadInput cases[] = {
        {"no pivot", [](GameObject&, MeshMerger& m) { m.setMeshPivot(nullptr); }, "no pivot"},
        {"no mesh", [](GameObject& s, MeshMerger&) { s.getComponent<MeshFilter>()->mesh = nullptr; },
         "'Pivot/Source' has a mesh filter without a mesh"},
        {"no renderer", [](GameObject& s, MeshMerger&) { s.world().destroy(*s.getComponent<MeshRenderer>(), true); },
         "'Pivot/Source' has no mesh renderer"},
        {"too many materials", [this](GameObject& s, MeshMerger&) { s.getComponent<MeshRenderer>()->materials.push_back(b_); },
         "'Pivot/Source' has 3 materials for the 2 sub-meshes"},
        {"no uv", without([](Mesh& m) { m.setUv({}); }), "'Pivot/Source': sub-mesh 0 of its mesh 'Squares' has no texture coordinates for vertices 0 to 3 (it has 0)"},
        {"no tangents", without([](Mesh& m) { m.setTangents({}); }), "has no tangents"},
        {"short normals", without([](Mesh& m) { m.setNormals(std::vector<Vec3>(5)); }), "sub-mesh 1 of its mesh 'Squares' has no normals"},
        {"index outside its sub-mesh", without([](Mesh& m) {
             auto idx = m.indices();
             // Indices 6 to 11 belong to sub-mesh 1. Vertex 0 exists in the mesh but lies in
             // sub-mesh 0's range, so a check against the total vertex count would miss it.
             idx[7] = 0;
             m.setIndices(idx, m.subMeshes());
         }),
         "uses vertex 0, outside its vertices 4 to 7"},
        {"index outside a sub-mesh of twelve corners", without([](Mesh& m) {
             // Sub-mesh 0 covers both squares; its second corner points past every vertex.
             auto idx = m.indices();
             idx[1] = 8;
             // Sub-mesh 1 stays in the list, so the two materials still match and the merge fails
             // on the index alone.
             auto subs = m.subMeshes();
             subs[0].indexCount = 12;
             subs[0].vertexCount = 8;
             m.setIndices(idx, subs);
         }),
         "sub-mesh 0 of its mesh 'Squares' uses vertex 8, outside its vertices 0 to 7"},
    };
    for (const BadInput& c : cases) {
        GameObject& source = meshObject("Source", squares(2), {a_, b_}, pivot_);
        // Restores the pivot that the "no pivot" case clears.
        merger_->setMeshPivot(&pivot_->transform());
        c.spoil(source, *merger_);
        // Counted after spoiling and before merging. A merged object would be a new root, so an
        // unchanged count shows that the refusal left nothing behind.
        const size_t roots = world().roots().size();
        merger_->setMergeObjects({&pivot_->transform()});
        std::string error;
        EXPECT_EQ(merger_->merge(&error), nullptr) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("MeshMerger on 'Pivot'"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(world().roots().size(), roots) << c.what << ": nothing created";
        // The spoiled source must be gone before the next case, or it would be merged along with
        // the new one through the pivot.
        world().destroy(source, true);
    }
}

// From a scene file, through the registered operation, as the inspector and the command call it.
TEST(MeshMergerScene, MergeFromSceneFieldsThroughTheRegisteredOperation) {
    sc::test::TempAssets assets;
    // The material has to be on disk before the scene that names it is loaded.
    assets.rawFile("materials/Red.json", R"({"color": [1, 0, 0]})");
    assets.scene("city", R"([
      {"name": "Block", "position": [100, 0, 0], "children": [
        {"name": "Tower", "position": [0, 5, 0], "scale": [4, 10, 4],
         "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["Red"]}]},
        {"name": "Roof", "position": [0, 10.5, 0],
         "components": [{"type": "MeshFilter", "mesh": "Box"}, {"type": "MeshRenderer", "materials": ["Red"]}]}]},
      {"name": "Baker", "components": [{"type": "MeshMerger", "_mergeObjects": ["Block"], "_meshPivot": "Block",
                                        "_objectName": "BlockBaked"}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    auto* merger = game.world().findPath("Baker")->getComponent<MeshMerger>();
    // Looked up by name in the registry, so the test also fails if the operation is not
    // registered.
    const sc::OperationInfo* op = game.registry().typeOf(*merger)->operation("Merge");
    ASSERT_TRUE(op);
    std::string error;
    ASSERT_TRUE(op->call(*merger, sc::Value{}, &error)) << error;
    GameObject* baked = game.world().findPath("BlockBaked");
    ASSERT_TRUE(baked);
    const Mesh& m = *baked->getComponent<MeshFilter>()->mesh;
    // The mesh takes the object's name with "Mesh" added, for a chosen name as for the default
    // one.
    EXPECT_EQ(m.name(), "BlockBakedMesh");
    EXPECT_EQ(m.subMeshCount(), 1u);
    // Two boxes of 24 vertices, four for each of six faces.
    EXPECT_EQ(m.vertices().size(), 48u);
    // Heights are measured from Block: Tower is 10 tall around y = 5, so it spans 0 to 10, and
    // Roof is 1 tall around 10.5, so it ends at 11. The width of 4 is Tower's x scale.
    EXPECT_NEAR(m.bounds().min().y, 0.0f, 1e-4f);
    EXPECT_NEAR(m.bounds().max().y, 11.0f, 1e-4f);
    EXPECT_NEAR(m.bounds().size().x, 4.0f, 1e-4f);
}

}  // namespace
