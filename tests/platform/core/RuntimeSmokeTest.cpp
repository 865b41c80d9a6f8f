/*
 * Runs one component through its life in a real game, from Start to OnDestroy, together with a
 * routine of two waits that is cut off by deactivation in the second.
 */
#include "support/GameFixture.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"

namespace {

// A component that writes what happens to it.
struct Probe : sc::Component {
    // Null until the test sets it; hooks that run earlier go unrecorded.
    std::vector<std::string>* events = nullptr;
    void Awake() override { say("Awake"); }
    void OnEnable() override { say("OnEnable"); }
    void Start() override { say("Start"); }
    // Records the first frame only, so the event list stays short however long the game runs.
    void Update() override {
        if (!updated_) say("Update");
        updated_ = true;
    }
    void OnDisable() override { say("OnDisable"); }
    void OnDestroy() override { say("OnDestroy"); }
    void say(const char* what) {
        if (events) events->push_back(gameObject().name() + "." + what);
    }
    bool updated_ = false;
};

// stamps is written after each wait, so the array must outlive the routine.
sc::Routine waitTwice(double* stamps) {
    co_await sc::WaitForSeconds(2.0);
    stamps[0] = 1;
    co_await sc::WaitForSeconds(2.0);
    stamps[1] = 1;
}

TEST(RuntimeSmoke, LifecycleOrderAndRoutines) {
    sc::test::TempAssets assets;
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    std::vector<std::string> events;
    sc::GameObject& o = game.world().createObject("A");
    auto& p = o.addComponent<Probe>();
    p.events = &events;  // Awake and OnEnable ran inside addComponent, before this line
    game.frame();
    EXPECT_EQ(events, (std::vector<std::string>{"A.Start", "A.Update"}));

    double stamps[2] = {0, 0};
    p.startRoutine(waitTwice(stamps));
    game.runFor(1.9);
    EXPECT_EQ(stamps[0], 0);
    game.runFor(0.1);
    EXPECT_EQ(stamps[0], 1);
    o.setActive(false);
    game.runFor(3);
    EXPECT_EQ(stamps[1], 0) << "deactivation stops the routine";
    // Destruction waits for the end of the frame, hence the frame() below.
    game.world().destroy(o);
    game.frame();
    EXPECT_EQ(events.back(), "A.OnDestroy");
}

}  // namespace
