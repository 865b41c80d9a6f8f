// The desktop keys reach the hero's powers and weapons through the gameplay screen's buttons: a
// key presses its on-screen button and clicks it on release, as a thumb does.

#include "hero/AllPowers.h"
#include "hero/Weapons.h"
#include "platform/input/Input.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class CombatKeys : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<sc::Game>(sc::test::testOptions(sc::test::realAssets()));
        // Each frame starts a new round of key presses, as the game's loop does.
        game->world().addHook(sc::FramePhase::Input, [this] {
            game->input().newFrame();
            if (!pendingDown.empty()) game->input().keyDown(std::exchange(pendingDown, {}));
            else if (!pendingUp.empty()) game->input().keyUp(std::exchange(pendingUp, {}));
        });
        ASSERT_TRUE(game->world().loadSceneNow(3)) << *game->world().failure();
        game->frame();
        powers = game->world().findObjectOfType<AllPowers>();
        weapons = game->world().findObjectOfType<Weapons>();
        ASSERT_NE(powers, nullptr);
        ASSERT_NE(weapons, nullptr);
        // The briefing hides the controls at first; the fight shows them.
        game->world().findPath("Controls")->setActive(true);
        game->frame();
    }
    // The key goes down in one frame and up in the next.
    void tap(const std::string& key) {
        pendingDown = key;
        game->frame();
        pendingUp = key;
        game->frame();
    }

    std::unique_ptr<sc::Game> game;
    AllPowers* powers = nullptr;
    Weapons* weapons = nullptr;
    std::string pendingDown, pendingUp;
};

TEST_F(CombatKeys, EachKeyFiresItsButton) {
    struct Case {
        const char* key;
        const char* what;
        std::function<bool(const AllPowers&, const Weapons&)> done;
    };
    using W = Weapons::Weapon;
    const Case cases[] = {
        {"1", "the thrown lightning starts the shared cooldown", [](const AllPowers& p, const Weapons&) { return p.cooltime != 0; }},
        {"g", "the hammer button throws", [](const AllPowers&, const Weapons& w) { return w.H && !w.IsHammerinHand; }},
        {"tab", "swap is a power press, ignored while the cooldown runs",
         [](const AllPowers&, const Weapons& w) { return w.SelectedWeapon == W::Hammer; }},
        {"r", "the rifle button takes the rifle (and recalls the hammer)",
         [](const AllPowers&, const Weapons& w) { return w.SelectedWeapon == W::M4 && w.StartReturningHammer; }},
    };
    for (const Case& c : cases) {
        tap(c.key);
        EXPECT_TRUE(c.done(*powers, *weapons)) << c.key << ": " << c.what;
    }
    // The laser fires while its key is held, cooldown or not, and stops on release.
    pendingDown = "x";
    game->frame();
    EXPECT_TRUE(powers->laserOn());
    pendingUp = "x";
    game->frame();
    EXPECT_FALSE(powers->laserOn());
}

}  // namespace
