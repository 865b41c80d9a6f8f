// Loading scenes by build index.

#include "platform/core/HookProbe.h"

#include <gmock/gmock.h>

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Hooks = std::vector<std::string>;

// loadScene() only files a request, which is carried out after the frame's hooks have run. A
// second request replaces the first, so scene 1 is never built and none of its hooks run.
TEST(SceneLoad, HappensAtTheEndOfTheFrameAndTheLaterRequestWins) {
    TempAssets assets;
    assets.scene("menu", R"([{"name": "Menu", "components": [{"type": "Probe"}]}])");
    assets.scene("cutscene", R"([{"name": "Cut", "components": [{"type": "Probe"}]}])");
    assets.scene("training", R"([{"name": "Train", "components": [{"type": "Probe"}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();

    Detached asker(g.world(), "Asker");
    asker.probe->frames = true;
    asker.probe->act = [](Probe& p, std::string_view hook) {
        if (hook == "Update" && p.updates == 1) {
            p.world().loadScene(1);
            p.world().loadScene(2);
            EXPECT_EQ(p.world().activeSceneIndex(), 0) << "not before the end of the frame";
        }
    };
    asker.adopt(g.world());
    // Forgets the first load, so the single "scene" record expected below belongs to this frame.
    clearTrace(g.game);
    g.game.frame();
    EXPECT_EQ(g.world().activeSceneIndex(), 2);
    EXPECT_EQ(g.world().activeSceneName(), "training");
    const Hooks all = hooks(g.game);
    const auto at = [&](const std::string& h) { return std::find(all.begin(), all.end(), h) - all.begin(); };
    // The whole order is checked: the frame finishes, the old objects are disabled and then
    // destroyed, and only then does the new scene awake.
    EXPECT_LT(at("Asker.LateUpdate"), at("Menu.OnDisable"));
    EXPECT_LT(at("Menu.OnDisable"), at("Menu.OnDestroy"));
    EXPECT_LT(at("Asker.OnDestroy"), at("Train.Awake"));
    EXPECT_EQ(std::count(all.begin(), all.end(), "Cut.Awake"), 0);
    EXPECT_EQ(g.world().findPath("Menu", true), nullptr);
    EXPECT_EQ(g.world().findPath("Asker", true), nullptr);

    const auto scenes = g.game.memoryTrace()->ofKind("scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["index"], 2);
    EXPECT_EQ(scenes[0]["name"], "training");
    EXPECT_EQ(scenes[0]["frame"], 1);
}

// Service and its child stay across the load, while Menu, an unmarked root of the same scene,
// goes. Returning to the first scene builds a second Service, which must give way to the one
// already there.
TEST(SceneLoad, ObjectsMarkedToSurviveStayWithTheirRoutinesAndASecondCopyRemovesItself) {
    TempAssets assets;
    assets.scene("menu", R"([{"name": "Service", "components": [{"type": "Keeper"}, {"type": "Probe"}],
                              "children": [{"name": "Part", "components": [{"type": "Probe"}]}]},
                             {"name": "Menu"}])");
    assets.scene("game", R"([{"name": "Level"}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();
    GameObject& service = *g.world().findPath("Service");
    Probe& part = *g.world().findPath("Service/Part")->getComponent<Probe>();
    // A hundred steps of 0.1 s last far longer than the test, so the routine can only have ended
    // early if a load stopped it.
    const RoutineHandle steps = part.startRoutine(part.Steps(100, 0.1));

    g.world().loadScene(1);
    g.game.frame();
    // Compares addresses: a new object with the same name would not do.
    EXPECT_EQ(g.world().findPath("Service"), &service);
    EXPECT_EQ(g.world().findPath("Menu", true), nullptr);
    EXPECT_NE(g.world().findPath("Level"), nullptr);
    EXPECT_TRUE(steps.running());
    g.game.runFor(0.5);
    EXPECT_NE(hookFrame(g.game, "Part.step3"), -1) << "its routines go on across the load";

    clearTrace(g.game);
    g.world().loadScene(0);  // the menu again, with a second Service
    g.game.frame();
    // No Awake of the copy's Probe or of its child's may appear.
    EXPECT_THAT(hooks(g.game), ElementsAre("Service.duplicate", "Service.OnDestroy"))
        << "the copy goes at once, before the rest of it awakes";
    EXPECT_EQ(g.world().findPath("Service"), &service);
    EXPECT_EQ(g.world().findObjectsOfType<Keeper>().size(), 1u);
    EXPECT_NE(g.world().findPath("Menu"), nullptr);
    EXPECT_TRUE(steps.running());
}

// loadScene() cannot report a bad index to its caller, as the request is carried out later; the
// error is kept in failure(). loadSceneNow() answers at once with false.
TEST(SceneLoad, ABadBuildIndexFailsAndKeepsTheSceneThatIsThere) {
    TempAssets assets;
    assets.scene("only", R"([{"name": "Here", "components": [{"type": "Probe"}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();
    g.world().loadScene(7);
    g.game.frame();
    ASSERT_TRUE(g.world().failure().has_value());
    EXPECT_THAT(*g.world().failure(), HasSubstr("7"));
    EXPECT_EQ(g.world().activeSceneIndex(), 0);
    EXPECT_NE(g.world().findPath("Here"), nullptr);
    EXPECT_FALSE(g.world().loadSceneNow(-1));
}

}  // namespace
}  // namespace sc::test
