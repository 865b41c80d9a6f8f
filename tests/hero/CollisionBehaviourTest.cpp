// The hero's arrival at a mission's location: the flight ends, the location counts as reached,
// the marker goes, "Kill All The Gangsters" opens, the squad comes out, the completion check
// starts and the arrival event carries the mission's index minus one.

#include "hero/CollisionBehaviour.h"
#include "hero/FlyBehaviour.h"
#include "missions/CareerFixture.h"

namespace {

using namespace careertest;

class CollisionBehaviourTest : public CareerTest {
protected:
    // The game's hero, at mission `index`, travelling: the first dialog has been continued.
    void travelTo(int index) {
        SceneOptions options;
        options.realHero = true;
        options.missionStartTime = 1;
        boot(options, {{"MC", index}});
        runUntil(kBriefingEnd + 1.0 + kTolerance);
        answerAndContinue();
        ASSERT_TRUE(active("Missions/Mission" + std::to_string(index) + "/Location"));
    }
    FlyBehaviour& flight() { return *object("Hero").getComponent<FlyBehaviour>(); }
};

TEST_F(CollisionBehaviourTest, ArrivingWhileFlyingLandsTheHeroAndStartsTheFight) {
    travelTo(0);
    flight().FlyNow();
    ASSERT_TRUE(flight().fly);
    const size_t dialogs = toggles("Canvas/Dialog", true).size();

    arrive();
    const double arrived = arrivalTime();
    EXPECT_FALSE(flight().fly) << "the flight ends on arrival";
    EXPECT_TRUE(mission(0).isPlayerReached);
    EXPECT_EQ(world().findPath("Missions/Mission0/Location", true), nullptr) << "the marker is destroyed";
    EXPECT_TRUE(active("Missions/Mission0/AllEnemies")) << "the squad comes out";
    EXPECT_EQ(gm().TotalEnemiesRemaining, 2) << "the completion check has run once";
    EXPECT_EQ(events().back(), "MissionlocationReachedNew-1");
    EXPECT_FALSE(active("Controls"));

    runUntil(arrived + 0.8 + kTolerance);
    EXPECT_TRUE(active("Canvas/Dialog"));
    EXPECT_EQ(toggles("Canvas/Dialog", true).size(), dialogs + 1);
    EXPECT_EQ(texts("Canvas/Dialog/Text").back().second, "Kill All The Gangsters");
}

TEST_F(CollisionBehaviourTest, TheArrivalEventCarriesTheMissionIndexMinusOne) {
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        travelTo(index);
        EXPECT_FALSE(flight().fly);
        arrive();
        EXPECT_EQ(events().back(), "MissionlocationReachedNew" + std::to_string(index - 1));
        EXPECT_FALSE(flight().fly) << "walking in leaves the hero on foot";
    }
}

TEST_F(CollisionBehaviourTest, OtherTriggersAreIgnored) {
    travelTo(1);
    // A trigger with another tag where the hero stands.
    sc::GameObject& other = world().createObject("Zone");
    other.setTag("Enemy");
    other.transform().setPosition(object("Hero").transform().position());
    other.addComponent<sc::physics::BoxCollider>().setTrigger(true);
    runFor(0.2);
    EXPECT_FALSE(mission(1).isPlayerReached);
    EXPECT_FALSE(active("Missions/Mission1/AllEnemies"));
    EXPECT_TRUE(active("Missions/Mission1/Location"));
}

TEST_F(CollisionBehaviourTest, TheFightsDialogAndFirstCheckBelongToTheHero) {
    travelTo(1);
    arrive();
    const double arrived = arrivalTime();
    object("Hero").setActive(false);  // e.g. the hero's object taken away before the dialog opens
    runUntil(arrived + 3.0);
    EXPECT_FALSE(active("Canvas/Dialog"));
    EXPECT_EQ(gm().TotalEnemiesRemaining, 2);
    removeSquad(1);
    runFor(10.0);
    EXPECT_FALSE(gm().isCompleted) << "the repeating check stopped with its first run";
}

}  // namespace
