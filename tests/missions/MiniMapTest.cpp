// The minimap: where the mission's location lands on a map turned with the camera (ahead, behind,
// beside, off the map and held at its edge), the distance under it, and when it shows nothing.

#include "missions/GamePlay_Manager.h"
#include "missions/MiniMap.h"
#include "missions/Mission_Data.h"
#include "platform/ui/MapView.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::Vec2;
using sc::Vec3;

// The hero at the origin facing +Z, the camera looking the same way, a mission whose location
// and squad are switched by each test. The controller and the mission are disabled so that none
// of their routines run: the map only reads them.
const char* kScene = R"([
  {"name": "Hero", "tag": "Player"},
  {"name": "Camera", "tag": "MainCamera"},
  {"name": "Controls"},
  {"name": "Mission0", "components": [
      {"type": "Mission_Data", "enabled": false, "PlayerReachPosition": "Mission0/Location",
       "AllEnemies": "Mission0/AllEnemies", "GotoLocationSentence": "Go."}],
   "children": [
      {"name": "Location", "active": false},
      {"name": "AllEnemies", "active": false, "children": [
          {"name": "Near", "position": [0, 0, 20]},
          {"name": "Far", "position": [500, 0, 0]}]}]},
  {"name": "Game", "components": [
      {"type": "GamePlay_Manager", "enabled": false, "AllControls": "Controls", "AllMissions": ["Mission0"]}]},
  {"name": "Minimap", "components": [
      {"type": "MiniMap", "map": "Minimap/Frame/Map", "frame": "Minimap/Frame", "distance": "Minimap/Frame/Map/Distance",
       "range": 100, "edgeInset": 0.1}],
   "children": [{"name": "Frame", "active": false, "children": [
      {"name": "Map", "components": [{"type": "MapView"}], "children": [
          {"name": "Distance", "components": [{"type": "Text"}]}]}]}]}
])";

// Loads a small scene, moves or switches its objects, runs one frame and reads what the minimap
// made of them, both through its own accessors and through the markers on the MapView. The map
// gets the mission through GamePlay_Manager::Instance, which SetUp fills by hand and TearDown
// clears. Changes to the scene show up only after game_->frame(), so each test makes them first
// and checks after it.
class MiniMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets_.scene("map", kScene);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(0));
        GamePlay_Manager::Instance = game_->world().findPath("Game")->getComponent<GamePlay_Manager>();
        minimap_ = game_->world().findObjectOfType<MiniMap>();
        mission_ = object("Mission0").getComponent<Mission_Data>();
        ASSERT_TRUE(minimap_ && mission_);
    }
    // Instance is static and outlives the game of this test, so it must not keep pointing at a
    // controller that is destroyed with the fixture.
    void TearDown() override { GamePlay_Manager::Instance = nullptr; }

    // The lookup has to reach inactive objects too, since the location, the squad and the map's
    // frame all start switched off.
    sc::GameObject& object(const char* path) { return *game_->world().findPath(path, true); }
    sc::ui::MapView& map() { return *minimap_->map; }
    const sc::ui::Text& distance() { return *object("Minimap/Frame/Map/Distance").getComponent<sc::ui::Text>(); }
    // The location revealed (its dialog continued) at `at`.
    void revealLocation(Vec3 at) {
        object("Mission0/Location").transform().setPosition(at);
        object("Mission0/Location").setActive(true);
    }
    // Yaw is in degrees about the vertical axis: 0 looks along +Z, 90 along +X.
    void turn(const char* path, float yaw) { object(path).transform().setRotation(sc::math::euler(Vec3(0, yaw, 0))); }
    // Gives the first marker of the shape, or null if the map shows none. The pointer leads into
    // the map's own list, which changes from frame to frame, so fetch it again after each frame.
    const sc::ui::MapMarker* marker(sc::ui::MapMarkerShape shape) {
        for (const sc::ui::MapMarker& m : map().markers)
            if (m.shape == shape) return &m;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the game goes before the asset folder it was
    // started on. The two raw pointers below belong to the game's world.
    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    MiniMap* minimap_ = nullptr;
    Mission_Data* mission_ = nullptr;
};

// The offset from the hero is turned by the camera's yaw and divided by the range of 100, so 50 m
// ahead gives 0.5. A point beyond the map is pulled back along its line until the larger
// coordinate is 0.9, which is 1 less the edge inset of 0.1.
TEST_F(MiniMapTest, PlacesTheLocationAsSeenFromTheCamera) {
    struct Case {
        const char* what;
        float cameraYaw;  // degrees
        Vec3 location;
        Vec2 marker;  // map coordinates, ±1 at the edges
        bool offMap;
        const char* distance;
    };
    // For the last row, (250, 125) becomes (2.5, 1.25) on the map; scaling by 0.9 / 2.5 = 0.36
    // gives (0.9, 0.45). Its distance is the true one, about 279.5 and shown as 280 m, not that of
    // the held marker. In the row high above, the height of 80 is ignored and 30 and 40 give 50 m.
    const Case cases[] = {
        {"ahead", 0, {0, 0, 50}, {0, 0.5f}, false, "50 m"},
        {"behind", 0, {0, 0, -30}, {0, -0.3f}, false, "30 m"},
        {"to the right", 0, {40, 0, 0}, {0.4f, 0}, false, "40 m"},
        {"ahead, the camera turned to +X", 90, {50, 0, 0}, {0, 0.5f}, false, "50 m"},
        {"+Z, the camera turned to +X: on the left", 90, {0, 0, 50}, {-0.5f, 0}, false, "50 m"},
        {"behind, the camera turned round", 180, {0, 0, 60}, {0, -0.6f}, false, "60 m"},
        {"high above: the distance is over the ground", 0, {30, 80, 40}, {0.3f, 0.4f}, false, "50 m"},
        {"off the map ahead: held at the top edge", 0, {0, 0, 400}, {0, 0.9f}, true, "400 m"},
        {"off the map behind and left: held at the corner", 0, {-300, 0, -300}, {-0.9f, -0.9f}, true, "424 m"},
        {"off the map to the side: along the line from the hero", 0, {250, 0, 125}, {0.9f, 0.45f}, true, "280 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one scene, so each sets both the camera and the location and inherits
        // nothing from the case before.
        turn("Camera", c.cameraYaw);
        revealLocation(c.location);
        game_->frame();
        ASSERT_TRUE(minimap_->hasObjective());
        EXPECT_NEAR(minimap_->objectiveMarker().x, c.marker.x, 1e-3f);
        EXPECT_NEAR(minimap_->objectiveMarker().y, c.marker.y, 1e-3f);
        EXPECT_EQ(minimap_->objectiveOffMap(), c.offMap);
        EXPECT_TRUE(object("Minimap/Frame/Map/Distance").activeInHierarchy());
        EXPECT_EQ(distance().text, c.distance);
        // The marker drawn on the map must agree with the position the minimap reports.
        const sc::ui::MapMarker* target = marker(sc::ui::MapMarkerShape::Target);
        ASSERT_TRUE(target);
        EXPECT_NEAR(target->at.x, c.marker.x, 1e-3f);
        EXPECT_NEAR(target->at.y, c.marker.y, 1e-3f);
    }
}

TEST_F(MiniMapTest, FollowsTheHeroAndTurnsItsArrowAgainstTheCamera) {
    object("Hero").transform().setPosition(Vec3(100, 0, -40));
    // The arrow is drawn relative to the camera: 135 - 90 = 45 degrees.
    turn("Hero", 135);
    turn("Camera", 90);
    // The location is 50 m from the hero along +Z, so the expected -0.5 also shows that the offset
    // is taken from the hero and not from the world's origin.
    revealLocation({100, 0, 10});
    game_->frame();
    EXPECT_FLOAT_EQ(map().centre.x, 100);
    // The map's second coordinate is the world's z, hence -40 and not the hero's height of 0.
    EXPECT_FLOAT_EQ(map().centre.y, -40);
    EXPECT_NEAR(map().heading, 90, 1e-3f);
    EXPECT_NEAR(minimap_->objectiveMarker().x, -0.5f, 1e-3f) << "+Z lies left when looking along +X";
    const sc::ui::MapMarker* hero = marker(sc::ui::MapMarkerShape::Arrow);
    ASSERT_TRUE(hero);
    EXPECT_NEAR(hero->rotation, 45, 1e-3f) << "facing 45 degrees right of the camera";
    EXPECT_EQ(hero->at, Vec2(0, 0));
}

TEST_F(MiniMapTest, NoObjectiveBeforeTheLocationShowsNorAfterTheHeroReachesIt) {
    game_->frame();
    EXPECT_TRUE(object("Minimap/Frame").activeSelf()) << "the streets and the hero show while the controls do";
    EXPECT_FALSE(minimap_->hasObjective()) << "the dialog has not been continued";
    EXPECT_FALSE(object("Minimap/Frame/Map/Distance").activeSelf());
    EXPECT_FALSE(marker(sc::ui::MapMarkerShape::Target));
    EXPECT_TRUE(marker(sc::ui::MapMarkerShape::Arrow));

    // Arrived: the squad shows as dots (those on the map), with no distance.
    revealLocation({0, 0, 10});
    // The location object stays active here, so it is the reached flag that ends the objective and
    // its distance.
    mission_->isPlayerReached = true;
    object("Mission0/AllEnemies").setActive(true);
    game_->frame();
    EXPECT_FALSE(minimap_->hasObjective());
    EXPECT_FALSE(object("Minimap/Frame/Map/Distance").activeSelf());
    const sc::ui::MapMarker* dot = marker(sc::ui::MapMarkerShape::Dot);
    ASSERT_TRUE(dot);
    // The near gangster stands 20 m ahead, and 20 / 100 = 0.2. The far one, at 500 m, is left out
    // rather than held at the edge as the location would be.
    EXPECT_NEAR(dot->at.y, 0.2f, 1e-3f);
    EXPECT_EQ(map().markers.size(), 2u) << "the near gangster and the hero; the far one is off the map";

    // Completed: the mission's object goes, and with it everything it marked.
    object("Mission0").setActive(false);
    game_->frame();
    // The hero's arrow is what remains.
    EXPECT_EQ(map().markers.size(), 1u);
}

// The frame follows the controls both ways, and the objective is there again when they return,
// with no new reveal of the location.
TEST_F(MiniMapTest, HidesWithTheControls) {
    revealLocation({0, 0, 50});
    game_->frame();
    EXPECT_TRUE(object("Minimap/Frame").activeSelf());
    object("Controls").setActive(false);  // the phone, a dialog, the pause or completion panel
    game_->frame();
    EXPECT_FALSE(object("Minimap/Frame").activeSelf());
    object("Controls").setActive(true);
    game_->frame();
    EXPECT_TRUE(object("Minimap/Frame").activeSelf());
    EXPECT_EQ(distance().text, "50 m");
}

}  // namespace
