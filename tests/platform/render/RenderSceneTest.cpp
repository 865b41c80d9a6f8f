// The render scene's lists follow the components' lifecycle: what the renderer draws without
// searching the scene.

#include "platform/render/Components.h"
#include "platform/render/RenderScene.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sc::render;

// Compares addresses, so it finds this very renderer. It doesn't say how often one is listed,
// which is why the callers check the list's size as well.
bool holds(const std::vector<MeshRenderer*>& list, const MeshRenderer* r) {
    return std::find(list.begin(), list.end(), r) != list.end();
}

TEST(RenderScene, MeshRenderersJoinWhenEnabledAndLeaveWhenDisabledOrDestroyed) {
    sc::test::TempAssets assets;
    // An empty scene, so the exact sizes below count only the renderers the test adds.
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    const RenderScene& scene = *game.world().services().renderScene;

    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 5; ++i) renderers.push_back(&game.world().createObject("Mesh").addComponent<MeshRenderer>());
    sc::GameObject& hidden = game.world().createObject("Hidden");
    hidden.setActive(false);
    // Added to an object that is already inactive, it is enabled itself but must stay out of the
    // list until the object is switched on.
    MeshRenderer& inactive = hidden.addComponent<MeshRenderer>();
    EXPECT_EQ(scene.meshRenderers().size(), 5u);
    EXPECT_FALSE(holds(scene.meshRenderers(), &inactive));

    // Leaving from the middle, twice over, and a second disable: the others stay, each once.
    renderers[1]->setEnabled(false);
    renderers[1]->setEnabled(false);
    // The other way out: the component stays enabled and its object goes inactive. Five less the
    // two that left makes 3.
    renderers[3]->gameObject().setActive(false);
    ASSERT_EQ(scene.meshRenderers().size(), 3u);
    for (int i : {0, 2, 4}) EXPECT_TRUE(holds(scene.meshRenderers(), renderers[size_t(i)])) << i;

    // With true the object goes at once, so the list can be checked without running a frame.
    // renderers[0] dangles from here on and must not be used again. The count goes 3 - 1 + 1 + 1 =
    // 4.
    game.world().destroy(renderers[0]->gameObject(), true);
    renderers[1]->setEnabled(true);
    hidden.setActive(true);
    ASSERT_EQ(scene.meshRenderers().size(), 4u);
    for (MeshRenderer* r : {renderers[1], renderers[2], renderers[4], &inactive}) EXPECT_TRUE(holds(scene.meshRenderers(), r));

    game.world().destroy(*renderers[4], true);  // the component alone
    EXPECT_EQ(scene.meshRenderers().size(), 3u);
}

TEST(RenderScene, ARendererFollowsItsMeshFilterBeingReplaced) {
    sc::test::TempAssets assets;
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::GameObject& o = game.world().createObject("Mesh");
    MeshRenderer& r = o.addComponent<MeshRenderer>();
    EXPECT_EQ(r.meshFilter(), nullptr) << "added before its filter";
    MeshFilter& first = o.addComponent<MeshFilter>();
    // The renderer picks up a filter added after it, with no frame in between.
    EXPECT_EQ(r.meshFilter(), &first);

    game.world().destroy(first);  // at the end of the frame
    // Without the second argument destroy() is deferred, so a frame has to run before the renderer
    // loses its filter.
    game.frame();
    EXPECT_EQ(r.meshFilter(), nullptr);
    MeshFilter& second = o.addComponent<MeshFilter>();
    EXPECT_EQ(r.meshFilter(), &second);
    game.world().destroy(second, true);
    EXPECT_EQ(r.meshFilter(), nullptr);

    // Two renderers on one object share its filter; either may go first.
    MeshFilter& third = o.addComponent<MeshFilter>();
    MeshRenderer& other = o.addComponent<MeshRenderer>();
    EXPECT_EQ(r.meshFilter(), &third);
    EXPECT_EQ(other.meshFilter(), &third);
    // r dangles after this; the renderer that is left must keep the shared filter.
    game.world().destroy(r, true);
    EXPECT_EQ(other.meshFilter(), &third);
    game.world().destroy(third, true);
    EXPECT_EQ(other.meshFilter(), nullptr);
}

TEST(RenderScene, TheMainCameraIsTheFirstEnabledOneTaggedSo) {
    sc::test::TempAssets assets;
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::World& world = game.world();
    // Created first and enabled, so it would win if the tag did not count.
    world.createObject("Overlay").addComponent<Camera>();  // untagged
    sc::GameObject& a = world.createObject("A");
    a.setTag("MainCamera");
    Camera& first = a.addComponent<Camera>();
    sc::GameObject& b = world.createObject("B");
    b.setTag("MainCamera");
    Camera& second = b.addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(world), &second);
    // The second camera is still enabled itself; its inactive object is enough to rule it out.
    b.setActive(false);
    EXPECT_EQ(Camera::main(world), nullptr);
    first.setEnabled(true);
    EXPECT_EQ(Camera::main(world), &first);
}

}  // namespace
