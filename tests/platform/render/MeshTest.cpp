/*
 * Checks the mesh data that rendering relies on: the built-in shapes, their coarser versions, the
 * version counter, validation and sharing through the asset library. Built-in shapes go through
 * one parameterised test that walks their vertices and triangles for unit normals, tangents,
 * texture coordinates, winding and size. The other tests build a single triangle by hand or alter
 * a built-in mesh, then look at what changed. In validate() an empty string means drawable, and
 * other text names the problem.
 */
#include "platform/render/Mesh.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::Vec3;
using sc::render::Mesh;
using sc::render::SubMesh;

struct BuiltInCase {
    const char* name;
    // The full width, height and depth of the bounding box, not half extents; flat shapes have a 0
    // on one axis.
    Vec3 size;  // metres
};

class BuiltInMesh : public ::testing::TestWithParam<BuiltInCase> {};

TEST_P(BuiltInMesh, IsWellFormed) {
    const auto mesh = Mesh::builtIn(GetParam().name);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name(), GetParam().name);
    EXPECT_EQ(mesh->validate(), "");
    const size_t n = mesh->vertices().size();
    ASSERT_GT(n, 0u);
    // Fatal checks, because the loop below indexes all these arrays with the same i and would read
    // past a shorter one.
    ASSERT_EQ(mesh->normals().size(), n);
    ASSERT_EQ(mesh->uv().size(), n);
    ASSERT_EQ(mesh->tangents().size(), n);

    ASSERT_EQ(mesh->subMeshCount(), 1u);
    // The single sub-mesh must span the whole mesh: all indices, all vertices, and no offset added
    // to an index.
    const SubMesh& s = mesh->subMesh(0);
    EXPECT_EQ(s.indexStart, 0u);
    EXPECT_EQ(s.indexCount, mesh->indices().size());
    EXPECT_EQ(s.firstVertex, 0u);
    EXPECT_EQ(s.vertexCount, n);
    EXPECT_EQ(s.baseVertex, 0);
    ASSERT_EQ(mesh->indices().size() % 3, 0u);

    for (size_t i = 0; i < n; ++i) {
        const sc::Vec3 nrm = mesh->normals()[i];
        const sc::Vec4 t = mesh->tangents()[i];
        EXPECT_NEAR(glm::length(nrm), 1.0f, 1e-4f) << "normal " << i;
        EXPECT_NEAR(glm::length(Vec3(t)), 1.0f, 1e-4f) << "tangent " << i;
        EXPECT_NEAR(glm::dot(nrm, Vec3(t)), 0.0f, 1e-4f) << "tangent " << i << " lies in the surface";
        // The fourth component holds only a sign, the side on which the bitangent lies.
        EXPECT_TRUE(t.w == 1.0f || t.w == -1.0f);
        EXPECT_GE(mesh->uv()[i].x, 0.0f);
        EXPECT_LE(mesh->uv()[i].x, 1.0f);
        EXPECT_GE(mesh->uv()[i].y, 0.0f);
        EXPECT_LE(mesh->uv()[i].y, 1.0f);
    }
    // Front faces are clockwise seen from the front: in our left-handed world the plain cross
    // product of the first two edges then points out of the front, along the vertex normals.
    const auto& idx = mesh->indices();
    for (size_t i = 0; i < idx.size(); i += 3) {
        const Vec3 a = mesh->vertices()[idx[i]], b = mesh->vertices()[idx[i + 1]], c = mesh->vertices()[idx[i + 2]];
        // For corners (0,0,0), (0,1,0), (1,0,0) the edges are (0,1,0) and (1,0,0), and their cross
        // product is (0,0,-1), towards a viewer who looks along +Z.
        const Vec3 face = glm::cross(b - a, c - a);
        ASSERT_GT(glm::length(face), 0.0f) << "triangle " << i / 3 << " is degenerate";
        // On curved shapes the three corner normals differ, so their sum serves as the direction
        // of the face. Only the sign of the dot product matters, so neither vector is normalised.
        const Vec3 normals = mesh->normals()[idx[i]] + mesh->normals()[idx[i + 1]] + mesh->normals()[idx[i + 2]];
        EXPECT_GT(glm::dot(face, normals), 0.0f) << "triangle " << i / 3 << " faces inwards";
    }
    EXPECT_NEAR(glm::distance(mesh->bounds().size(), GetParam().size), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(mesh->bounds().center), 0.0f, 1e-4f);
}

// The last argument names each test after its mesh instead of a number. GoogleTest needs these
// names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Render, BuiltInMesh,
                         ::testing::Values(BuiltInCase{"Box", {1, 1, 1}}, BuiltInCase{"Sphere", {1, 1, 1}},
                                           BuiltInCase{"Capsule", {1, 2, 1}}, BuiltInCase{"Cylinder", {1, 2, 1}},
                                           BuiltInCase{"Plane", {1, 0, 1}}, BuiltInCase{"Quad", {1, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderMesh, PlaneFacesUpAndQuadFacesTheCamera) {
    const auto plane = Mesh::builtIn("Plane"), quad = Mesh::builtIn("Quad");
    for (const Vec3& n : plane->normals()) EXPECT_EQ(n, Vec3(0, 1, 0));
    // A camera looking along +Z sees the quad's front.
    for (const Vec3& n : quad->normals()) EXPECT_EQ(n, Vec3(0, 0, -1));
    // An unknown name gives null here, while the asset library throws for the same name.
    EXPECT_EQ(Mesh::builtIn("Teapot"), nullptr);
}

TEST(RenderMesh, CurvedShapesHaveACoarseVersionUntilChanged) {
    for (const char* name : {"Sphere", "Cylinder"}) {
        auto mesh = Mesh::builtIn(name);
        ASSERT_TRUE(mesh->coarse()) << name;
        // Refers to a mesh held by the full one, so it must not be used after setVertices below
        // makes the full mesh let go of it.
        const Mesh& coarse = *mesh->coarse();
        EXPECT_EQ(coarse.validate(), "") << name;
        EXPECT_LE(coarse.indices().size() * 2, mesh->indices().size()) << name << ": half the triangles or fewer";
        ASSERT_TRUE(coarse.coarse()) << name << ": and a coarser one";
        // Each level at least halves the triangles, so the second has at most a quarter of the
        // full mesh's.
        EXPECT_LE(coarse.coarse()->indices().size() * 2, coarse.indices().size()) << name;
        EXPECT_EQ(coarse.coarse()->validate(), "") << name;
        EXPECT_EQ(coarse.subMeshCount(), mesh->subMeshCount()) << name;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(coarse.bounds().extents[axis], mesh->bounds().extents[axis], 1e-4f) << name << ": the same shape";
        // Writing back the same vertices counts as a change too; the contents are not compared.
        mesh->setVertices(mesh->vertices());  // any change: no longer the shape the coarse one stands for
        EXPECT_FALSE(mesh->coarse()) << name;
    }
    EXPECT_FALSE(Mesh::builtIn("Box")->coarse()) << "nothing to save on a box";
}

TEST(RenderMesh, ClusteredCopyKeepsTheShapeAndItsSubMeshesWithFewerTriangles) {
    // A sphere (1 m across) in 20 cm cubes: fewer triangles, every corner still near the
    // surface, the same sub-meshes and culling box, drawable.
    const auto sphere = Mesh::builtIn("Sphere");
    const auto coarse = sphere->clustered(0.2f);
    EXPECT_EQ(coarse->validate(), "");
    ASSERT_EQ(coarse->subMeshCount(), sphere->subMeshCount());
    EXPECT_LT(coarse->indices().size() * 2, sphere->indices().size());
    EXPECT_GT(coarse->indices().size(), 0u);
    // Merging moves a corner by roughly the size of a cube at most, so the distance from the
    // centre may differ from the 0.5 radius by 0.2.
    for (const Vec3& p : coarse->vertices()) EXPECT_NEAR(glm::length(p), 0.5f, 0.2f);
    EXPECT_EQ(coarse->bounds().center, sphere->bounds().center);
    // Exact equality is meant: the box must be the source's own, even if the fewer points would
    // measure slightly smaller.
    EXPECT_EQ(coarse->bounds().extents, sphere->bounds().extents);
    ASSERT_EQ(coarse->normals().size(), coarse->vertices().size());
    ASSERT_EQ(coarse->uv().size(), coarse->vertices().size());

    // A box inside one cube: each face shrinks to a point (its corners face one way, the other
    // faces' corners another, so faces do not merge); every triangle goes, the sub-mesh stays.
    auto moved = Mesh::builtIn("Box");
    std::vector<Vec3> corners = moved->vertices();
    // Centred on the origin, the box would straddle the cube borders at 0 and its corners would
    // fall into eight cubes.
    for (Vec3& p : corners) p += Vec3(0.75f);  // 0.25..1.25: inside the cube 0..2
    moved->setVertices(corners);
    const auto box = moved->clustered(2.0f);
    EXPECT_EQ(box->validate(), "");
    ASSERT_EQ(box->subMeshCount(), 1u);
    // A triangle whose three corners become one point is dropped. The emptied sub-mesh stays, so
    // sub-mesh numbers still match the source, and validate() accepts a count of 0.
    EXPECT_EQ(box->subMesh(0).indexCount, 0u);
    EXPECT_EQ(box->vertices().size(), 6u) << "one point a face";
}

TEST(RenderMesh, EveryChangeBumpsTheVersion) {
    Mesh m("m");
    uint64_t v = m.version();
    // Compares with the version at the previous call and then moves that mark, so it must be
    // called after each change; otherwise two changes would count as one.
    auto bumped = [&] {
        const bool b = m.version() > v;
        v = m.version();
        return b;
    };
    m.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    EXPECT_TRUE(bumped());
    m.setNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    EXPECT_TRUE(bumped());
    m.setUv({{0, 0}, {0, 1}, {1, 0}});
    EXPECT_TRUE(bumped());
    m.setTangents({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
    EXPECT_TRUE(bumped());
    m.setTriangles({0, 1, 2});
    EXPECT_TRUE(bumped());
    m.setSubMeshCount(2);
    EXPECT_TRUE(bumped());
    // The second sub-mesh draws the same three indices as the first; sub-meshes may overlap, and
    // validate() below still finds nothing wrong.
    m.setSubMesh(1, SubMesh{0, 3, 0, 3, 0});
    EXPECT_TRUE(bumped());
    m.recalculateBounds();
    EXPECT_TRUE(bumped());
    EXPECT_EQ(m.bounds().min(), Vec3(0, 0, 0));
    EXPECT_EQ(m.bounds().max(), Vec3(1, 1, 0));
    EXPECT_EQ(m.validate(), "");
}

TEST(RenderMesh, ValidateNamesWhatCannotBeDrawn) {
    struct Case {
        const char* what;
        std::function<void(Mesh&)> spoil;
        const char* message;
    };
    // Each entry breaks one rule of a valid triangle. Base vertex 1 turns index 2 into vertex 3 of
    // 3, base vertex -1 turns index 0 into -1, and starting at index 3 with a count of 3 needs six
    // indices where there are three.
    const Case cases[] = {
        {"short normals", [](Mesh& m) { m.setNormals({{0, 1, 0}}); }, "normal array has 1 entries for 3 vertices"},
        {"index past the vertices", [](Mesh& m) { m.setTriangles({0, 1, 3}); }, "sub-mesh 0 uses vertex 3 of 3"},
        {"base vertex past the vertices", [](Mesh& m) { m.setSubMesh(0, SubMesh{0, 3, 0, 3, 1}); }, "uses vertex 3 of 3"},
        {"negative base vertex", [](Mesh& m) { m.setSubMesh(0, SubMesh{0, 3, 0, 3, -1}); }, "uses vertex -1 of 3"},
        {"sub-mesh past the indices", [](Mesh& m) { m.setSubMesh(0, SubMesh{3, 3, 0, 3, 0}); }, "reaches past the index array"},
        {"not whole triangles", [](Mesh& m) { m.setSubMesh(0, SubMesh{0, 2, 0, 3, 0}); }, "not a multiple of 3"},
    };
    for (const Case& c : cases) {
        Mesh m("m");
        m.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
        m.setTriangles({0, 1, 2});
        // Runs last, on a mesh that is drawable until then, so the message can only come from the
        // one thing spoiled.
        c.spoil(m);
        EXPECT_NE(m.validate().find(c.message), std::string::npos) << c.what << ": " << m.validate();
    }
}

TEST(RenderMesh, AssetLibraryKnowsTheBuiltInNamesAndSharesThem) {
    sc::test::TempAssets assets;
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    const auto box = game.assets().asset<Mesh>("Box");
    ASSERT_TRUE(box);
    // Six faces of two triangles with three corners each make 36.
    EXPECT_EQ(box->indices().size(), 36u);
    EXPECT_EQ(game.assets().asset<Mesh>("Box"), box);
    try {
        game.assets().asset<Mesh>("Teapot");
        // FAIL records the failure and returns; without it, a call that did not throw would let
        // the test pass.
        FAIL() << "an unknown mesh loaded";
    } catch (const sc::DataError& e) {
        // Matches only the start of the list of known meshes, so further names may follow without
        // touching this check.
        EXPECT_NE(std::string(e.what()).find("no mesh 'Teapot' (meshes: Box, Sphere"), std::string::npos) << e.what();
    }
}

}  // namespace
