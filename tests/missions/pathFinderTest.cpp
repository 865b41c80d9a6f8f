// The route line: empty without an end point or a path, at street level under a flying hero,
// and following the hero in the frame it moves.

#include "missions/pathFinder.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::Vec3;

// Moves its object by `step` metres along +x in every Update: the route line must see the new
// position in the same frame.
class StepMover : public sc::Component {
public:
    Vec3 step{0, 0, 0};
    void Update() override { transform().translate(step); }
    static void bind(sc::TypeBinder<StepMover>& b) { b.field("step", &StepMover::step); }
};

// A 60 × 60 m street slab whose top is at the city's street height, a wall across part of it,
// and a separate island 100 m away that no path reaches.
const char* kStreets = R"([
  {"name": "Street", "position": [0, -15, 0], "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
  {"name": "Wall", "position": [0, -10, -5], "components": [{"type": "BoxCollider", "size": [2, 10, 40]}]},
  {"name": "Island", "position": [100, -15, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSurface"}]},
  {"name": "Start", "position": [-20, -14.5, 0]},
  {"name": "Hero", "position": [20, -14.5, 0], "components": [{"type": "StepMover"}]},
  {"name": "RouteLine", "components": [
      {"type": "LineRenderer"},
      {"type": "pathFinder", "Startpoint": "Start", "line": "RouteLine"}]}
])";

class RouteLine : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = assets_.scene("streets", kStreets);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        game_->registry().component<StepMover>("StepMover");
        ASSERT_TRUE(game_->world().loadSceneNow(scene_));
        game_->frame();
        finder_ = game_->world().findObjectOfType<pathFinder>();
        line_ = game_->world().findObjectOfType<sc::render::LineRenderer>();
        hero_ = &game_->world().findPath("Hero")->transform();
        ASSERT_TRUE(finder_ && line_);
    }
    void giveEndPoint() { finder_->EndPoint = hero_; }

    sc::test::TempAssets assets_;
    int scene_ = 0;
    std::unique_ptr<sc::Game> game_;
    pathFinder* finder_ = nullptr;
    sc::render::LineRenderer* line_ = nullptr;
    sc::Transform* hero_ = nullptr;
};

TEST_F(RouteLine, HasNoPointsWithoutAnEndPoint) {
    line_->setPositions({Vec3(1, 2, 3), Vec3(4, 5, 6)});  // left over from an earlier mission
    game_->frame();
    EXPECT_EQ(line_->positionCount(), 0);
    EXPECT_EQ(pathFinder::Instance.get(), finder_);
}

TEST_F(RouteLine, RunsAroundTheWallToTheHeroAtStreetLevel) {
    giveEndPoint();
    game_->frame();
    ASSERT_GE(line_->positionCount(), 3) << "a straight line would cross the wall";
    EXPECT_NEAR(line_->getPosition(0).x, -20, 0.5);
    const Vec3 last = line_->getPosition(line_->positionCount() - 1);
    EXPECT_NEAR(last.x, 20, 0.5);
    EXPECT_NEAR(last.z, 0, 0.5);
    EXPECT_NEAR(last.y, pathFinder::kStreetHeight, 0.3);
}

TEST_F(RouteLine, FollowsAFlyingHeroAtStreetLevel) {
    hero_->setPosition(Vec3(15, 60, 10));
    giveEndPoint();
    game_->frame();
    ASSERT_GE(line_->positionCount(), 2);
    const Vec3 last = line_->getPosition(line_->positionCount() - 1);
    EXPECT_NEAR(last.x, 15, 0.5);
    EXPECT_NEAR(last.z, 10, 0.5);
    EXPECT_NEAR(last.y, pathFinder::kStreetHeight, 0.3);
}

TEST_F(RouteLine, IsEmptyWhenNoPathJoinsTheEnds) {
    hero_->setPosition(Vec3(100, -14.5, 0));  // on the island
    giveEndPoint();
    game_->frame();
    EXPECT_EQ(line_->positionCount(), 0);
    hero_->setPosition(Vec3(300, -14.5, 0));  // off every mesh
    game_->frame();
    EXPECT_EQ(line_->positionCount(), 0);
}

TEST_F(RouteLine, MovesInTheFrameTheHeroMoves) {
    giveEndPoint();
    game_->world().findPath("Hero")->getComponent<StepMover>()->step = Vec3(0, 0, 3);
    for (int frame = 0; frame < 3; ++frame) {
        game_->frame();
        const Vec3 last = line_->getPosition(line_->positionCount() - 1);
        EXPECT_NEAR(last.z, hero_->position().z, 0.3) << "frame " << frame;
    }
}

}  // namespace
