// The completion panel's stars: one per mission of the career, filled up to the one just
// completed, set each time the panel shows.

#include "missions/CompletionStars.h"
#include "missions/GamePlay_Manager.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

// Three missions and four stars; the controller is disabled, so only its fields are read.
const char* kScene = R"([
  {"name": "M0", "active": false, "components": [{"type": "Mission_Data"}]},
  {"name": "M1", "active": false, "components": [{"type": "Mission_Data"}]},
  {"name": "M2", "active": false, "components": [{"type": "Mission_Data"}]},
  {"name": "Game", "components": [{"type": "GamePlay_Manager", "enabled": false, "AllMissions": ["M0", "M1", "M2"]}]},
  {"name": "Panel", "active": false, "children": [{"name": "Stars",
      "components": [{"type": "CompletionStars", "filled": "White", "empty": "Noise",
                      "stars": ["Panel/Stars/S0", "Panel/Stars/S1", "Panel/Stars/S2", "Panel/Stars/S3"]}],
      "children": [{"name": "S0", "components": [{"type": "Image"}]}, {"name": "S1", "components": [{"type": "Image"}]},
                   {"name": "S2", "components": [{"type": "Image"}]}, {"name": "S3", "components": [{"type": "Image"}]}]}]}
])";

TEST(CompletionStars, FilledUpToTheMissionJustCompletedOnePerMission) {
    sc::test::TempAssets assets;
    assets.scene("stars", kScene);
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    GamePlay_Manager* gm = game.world().findPath("Game")->getComponent<GamePlay_Manager>();
    GamePlay_Manager::Instance = gm;
    sc::GameObject& panel = *game.world().findPath("Panel", true);
    auto stars = [&] {
        std::string out;
        for (const char* s : {"Panel/Stars/S0", "Panel/Stars/S1", "Panel/Stars/S2", "Panel/Stars/S3"}) {
            const sc::GameObject* o = game.world().findPath(s, true);
            const auto& sprite = o->getComponent<sc::ui::Image>()->sprite;
            out += !o->activeSelf() ? '-' : !sprite                 ? '?'
                                        : sprite->name() == "White" ? '*'
                                                                    : 'o';
        }
        return out;
    };
    for (auto [index, shown] : {std::pair{0, "*oo-"}, std::pair{1, "**o-"}, std::pair{2, "***-"}}) {
        gm->Missionindex = index;  // the mission just completed, while the panel shows
        panel.setActive(true);
        EXPECT_EQ(stars(), shown) << "mission " << index << " completed";
        panel.setActive(false);
    }
    GamePlay_Manager::Instance = nullptr;
}

}  // namespace
