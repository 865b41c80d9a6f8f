// What the hero's buttons show (PowerButtonDisplay) over the deterministic clock, and the real
// scenes' buttons: keys printed, nothing catching touches for a button that should not, and no
// button on top of another, the joystick or the pause button.

#include "hero/AimBehaviourBasic.h"
#include "hero/AllPowers.h"
#include "hero/PowerButtonDisplay.h"
#include "hero/Weapons.h"
#include "platform/input/Controls.h"
#include "platform/input/Input.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"
#include "support/GameFixture.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace {

constexpr double kStep = 0.125;  // s per frame: exact in binary, so deadlines land on frames

// A button of the test canvas with the children the display drives.
std::string button(const std::string& name, const std::string& shows, const std::string& extra) {
    const std::string path = "Controls/" + name;
    return R"({"name": ")" + name + R"(", "components": [
        {"type": "UiRect", "size": [90, 90]}, {"type": "Image"}, {"type": "Button"}, )" +
           extra + R"(
        {"type": "PowerButtonDisplay", "shows": ")" +
           shows + R"(", "overlay": ")" + path + R"(/Overlay", "seconds": ")" + path +
           R"(/Seconds", "status": ")" + path + R"(/Status", "label": ")" + path + R"(/Label", "keyHint": ")" +
           path + R"(/KeyBadge/Key"}],
      "children": [
        {"name": "Label", "components": [{"type": "UiRect"}, {"type": "Text", "text": "NAME"}]},
        {"name": "Overlay", "active": false, "components": [
          {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "Image"}]},
        {"name": "Status", "components": [{"type": "UiRect"}, {"type": "Text"}]},
        {"name": "Seconds", "components": [{"type": "UiRect"}, {"type": "Text"}]},
        {"name": "KeyBadge", "components": [
          {"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "size": [24, 24]}, {"type": "Image"}],
         "children": [{"name": "Key", "components": [{"type": "UiRect"}, {"type": "Text", "fontSize": 14}]}]}
      ]})";
}

// A hero with the power controller and the weapons (a two-round magazine), and one button of
// each kind the display knows.
std::string stage() {
    return R"([
      {"name": "Hero", "components": [
        {"type": "AllPowers", "AllSuperPowers": ["Hero/ThrowGlow", "Hero/SkyGlow", "Hero/Beam"]},
        {"type": "Weapons", "ClipSize": 2, "MfireRate": 2.0, "speed": 10},
        {"type": "AimBehaviourBasic"}],
       "children": [{"name": "ThrowGlow"}, {"name": "SkyGlow"}, {"name": "Beam", "active": false}]},
      {"name": "Controls", "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
        )" +
           button("Shield", "Power", R"({"type": "Allbuttons", "usePower": true, "SelectYourPower": "Shield"},
                                           {"type": "ButtonShortcut", "inputButton": "Shield"},)") +
           ",\n" + button("Laser", "Laser", R"({"type": "Allbuttons", "usePower": true, "SelectYourPower": "LaserBeam"},)") +
           ",\n" + button("Hammer", "Hammer", "") +
           ",\n" + button("Rifle", "Rifle", R"({"type": "ButtonShortcut", "inputButton": "Sprint"},)") +
           ",\n" + button("Missile", "Missile", "") + R"(
      ]}
    ])";
}

class PowerButtonDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.scene("stage", stage());
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        ASSERT_TRUE(world().loadSceneNow(0)) << *world().failure();
        powers = world().findObjectOfType<AllPowers>();
        weapons = world().findObjectOfType<Weapons>();
        ASSERT_TRUE(powers && weapons);
        frame();  // Start
    }
    void TearDown() override { game.reset(); }

    sc::World& world() { return game->world(); }
    double now() { return world().clock().time; }
    void frame() { game->frame(kStep); }
    // Frames until game time `t`.
    void runTo(double t) {
        while (now() + 1e-9 < t) frame();
    }

    sc::GameObject& part(const std::string& buttonName, const std::string& child) {
        // Found from the button: a hidden part is not found by a scene search.
        sc::Transform* t = world().findPath("Controls/" + buttonName)->transform().find(child);
        if (!t) throw std::runtime_error("no " + buttonName + "/" + child);
        return t->gameObject();
    }
    sc::ui::Button& btn(const std::string& name) {
        return *world().findPath("Controls/" + name)->getComponent<sc::ui::Button>();
    }
    std::string text(const std::string& buttonName, const std::string& child) {
        return part(buttonName, child).getComponent<sc::ui::Text>()->text;
    }
    // How much of a turn the sweep covers: 0 while hidden.
    float covered(const std::string& buttonName) {
        sc::GameObject& overlay = part(buttonName, "Overlay");
        if (!overlay.activeSelf()) return 0;
        return overlay.getComponent<sc::ui::Image>()->radialFill;
    }

    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    AllPowers* powers = nullptr;
    Weapons* weapons = nullptr;
};

TEST_F(PowerButtonDisplayTest, CooldownSweepDrainsAndCountsTheSecondsDown) {
    EXPECT_EQ(covered("Shield"), 0);
    const double press = now();
    ASSERT_TRUE(btn("Shield").click());

    struct Sample {
        double after;      // s after the press
        float covered;     // fraction of the button under the sweep
        const char* secs;  // seconds shown
    };
    for (const Sample s : {Sample{0.125, 2.875f / 3, "3"}, Sample{1.0, 2.0f / 3, "2"}, Sample{1.5, 0.5f, "2"},
                           Sample{2.5, 0.5f / 3, "1"}, Sample{2.875, 0.125f / 3, "1"}}) {
        runTo(press + s.after);
        SCOPED_TRACE(s.after);
        EXPECT_NEAR(covered("Shield"), s.covered, 1e-4);
        EXPECT_EQ(text("Shield", "Seconds"), s.secs);
        EXPECT_TRUE(part("Shield", "Label").activeSelf()) << "the name stays readable beside the seconds";
    }
    runTo(press + 3.0);
    EXPECT_EQ(covered("Shield"), 0);
    EXPECT_EQ(text("Shield", "Seconds"), "");
    EXPECT_TRUE(part("Shield", "Label").activeSelf());
    frame();
    EXPECT_EQ(powers->cooltime, 0);
}

TEST_F(PowerButtonDisplayTest, AnIgnoredPressCutsTheShownCooldownShort) {
    // Accepted at 0, ignored at 2, accepted at 3.5: the ignored press's routine clears the
    // cooldown at 5, so the last press shows 1.5 s, not 3.
    const double start = now();
    btn("Shield").click();
    runTo(start + 2.0);
    btn("Shield").click();
    runTo(start + 3.5);
    ASSERT_EQ(powers->cooltime, 0);
    btn("Shield").click();
    ASSERT_EQ(powers->cooltime, AllPowers::kCoolingDown);
    frame();
    EXPECT_NEAR(covered("Shield"), 1.375f / 3, 1e-4);
    EXPECT_EQ(text("Shield", "Seconds"), "2");
    EXPECT_NEAR(covered("Laser"), 1.375f / 3, 1e-4) << "one cooldown for every power button";
    runTo(start + 5.0);
    EXPECT_EQ(covered("Shield"), 0);
    EXPECT_EQ(text("Shield", "Seconds"), "");
}

TEST_F(PowerButtonDisplayTest, LaserShowsOnWhileItFires) {
    powers->LaserON();
    frame();
    EXPECT_EQ(text("Laser", "Status"), "ON");
    EXPECT_EQ(covered("Laser"), 0) << "the laser itself takes no cooldown";
    powers->LaserOff();
    frame();
    EXPECT_EQ(text("Laser", "Status"), "");
}

TEST_F(PowerButtonDisplayTest, MissileCooldownAndTheSharedMagazine) {
    world().findObjectOfType<AimBehaviourBasic>()->aim = true;  // missiles leave only while aiming
    frame();
    EXPECT_EQ(text("Missile", "Status"), "2");
    EXPECT_EQ(text("Rifle", "Status"), "2");
    EXPECT_EQ(covered("Missile"), 0);

    const double fired = now();
    weapons->ShootMissile();
    frame();
    EXPECT_EQ(text("Missile", "Status"), "1");
    EXPECT_EQ(text("Rifle", "Status"), "1") << "rifle and missiles spend one magazine";
    EXPECT_NEAR(covered("Missile"), 1.875f / 2, 1e-4);
    EXPECT_EQ(text("Missile", "Seconds"), "2");
    EXPECT_EQ(covered("Rifle"), 0) << "the missile's cooldown is its own";
    EXPECT_EQ(covered("Shield"), 0);
    runTo(fired + 1.5);
    EXPECT_EQ(text("Missile", "Seconds"), "1");
    runTo(fired + 2.125);  // the next missile may leave once the time is past MnextFire
    EXPECT_EQ(covered("Missile"), 0);

    weapons->ShootMissile();
    frame();
    for (const char* b : {"Missile", "Rifle"}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(text(b, "Status"), "EMPTY");
        EXPECT_EQ(covered(b), 1.0f) << "a spent magazine leaves the button dark for good";
        EXPECT_EQ(text(b, "Seconds"), "");
    }
    runTo(fired + 10);
    EXPECT_EQ(covered("Missile"), 1.0f);
}

TEST_F(PowerButtonDisplayTest, HammerButtonNamesItsNextPress) {
    frame();
    EXPECT_EQ(text("Hammer", "Status"), "THROW");
    weapons->HammerThrowandReturn();  // throws: the hammer leaves the hand, H is set
    frame();
    EXPECT_EQ(text("Hammer", "Status"), "RECALL");
    weapons->HammerThrowandReturn();  // recalls
    frame();
    EXPECT_EQ(text("Hammer", "Status"), "RETURNING");
    weapons->ChangeWeapon();
    frame();
    EXPECT_EQ(text("Hammer", "Status"), "EQUIP");
}

TEST(PowerButtonDisplayText, HammerStates) {
    // The states in which a press only flips the hammer button's toggle get their own words.
    struct Case {
        Weapons::Weapon selected;
        bool h, inHand, returning;
        const char* shown;
    };
    const Case cases[] = {
        {Weapons::Weapon::M4, false, true, false, "EQUIP"},
        {Weapons::Weapon::M4, true, false, true, "EQUIP"},
        {Weapons::Weapon::Hammer, false, true, false, "THROW"},
        {Weapons::Weapon::Hammer, true, false, false, "RECALL"},
        {Weapons::Weapon::Hammer, false, false, true, "RETURNING"},
        {Weapons::Weapon::Hammer, true, true, false, "READY"},  // back by a weapon change: H still set
        {Weapons::Weapon::Hammer, false, false, false, "FLYING"},
    };
    for (const Case& c : cases) {
        Weapons w;
        w.SelectedWeapon = c.selected;
        w.H = c.h;
        w.IsHammerinHand = c.inHand;
        w.StartReturningHammer = c.returning;
        EXPECT_EQ(PowerButtonDisplay::hammerText(w), c.shown) << c.shown;
    }
}

TEST(PowerButtonDisplayText, SecondsAndKeys) {
    const std::pair<float, const char*> seconds[] = {{3.0f, "3"}, {2.0001f, "2"}, {2.01f, "3"}, {0.01f, "1"}, {0.0f, ""}, {-0.5f, ""}};
    for (const auto& [left, shown] : seconds) EXPECT_EQ(PowerButtonDisplay::secondsText(left), shown) << left;

    const std::pair<const char*, const char*> keys[] = {
        {"Sprint", "SHIFT"}, {"Jump", "SPACE"}, {"Aim", "Q"}, {"Kick", "E"}, {"ChangeWeapon", "TAB"}, {"ThrowLightning", "1"}, {"Rifle", "R"}};
    for (const auto& [name, cap] : keys) {
        const sc::input::NamedButton* b = sc::input::namedButton(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(PowerButtonDisplay::keyLabel(*b), cap) << name;
    }
    const sc::input::NamedButton padOnly{"Pad", {"pad_x", nullptr, nullptr, nullptr}, "PAD"};
    EXPECT_EQ(PowerButtonDisplay::keyLabel(padOnly), "PAD_X");
}

TEST_F(PowerButtonDisplayTest, KeyBadgesShowWhileAKeyboardIsInUse) {
    EXPECT_EQ(text("Shield", "KeyBadge/Key"), "4");
    EXPECT_EQ(text("Rifle", "KeyBadge/Key"), "SHIFT");
    EXPECT_GT(part("Rifle", "KeyBadge").getComponent<sc::ui::UiRect>()->size.x, 24) << "a long key widens its badge";
    EXPECT_FALSE(part("Shield", "KeyBadge").activeSelf()) << "a touch screen's player sees no keys";

    sc::Input& in = world().input();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;
    };
    const Step steps[] = {
        {"a pad's button", [&] { in.keyDown("pad_a"); }, false},
        {"a mouse button", [&] { in.keyDown("mouse_right"); }, false},
        {"a key", [&] { in.keyDown("w"); }, true},
        {"a finger beyond the pointer", [&] { in.fingerDown(7, {640, 360}); }, false},
        {"the key again", [&] { in.keyUp("w"), in.keyDown("w"); }, true},
        {"the screen touched under the pointer", [&] { in.screenTouched(); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        frame();
        EXPECT_EQ(part("Shield", "KeyBadge").activeSelf(), s.shown);
        EXPECT_EQ(part("Rifle", "KeyBadge").activeSelf(), s.shown);
        EXPECT_FALSE(part("Hammer", "KeyBadge").activeSelf()) << "no shortcut, no badge";
    }
}

// ---- The real scenes' buttons ----------------------------------------------------------------------

TEST(HeroButtons, NamedButtonsHaveKeysOfTheirOwn) {
    // A key that pressed two buttons, or also paused the game, would fire both.
    std::map<std::string, std::string> owner = {{"escape", "pause"}, {"pad_b", "pause"}};
    for (const sc::input::NamedButton& b : sc::input::namedButtons())
        for (const char* key : b.keys) {
            if (!key) continue;
            EXPECT_TRUE(sc::input::keyJoystick(key) == sc::Vec2(0, 0)) << key << " also moves the hero";
            const auto [it, fresh] = owner.emplace(key, b.name);
            EXPECT_TRUE(fresh) << key << " is a key of " << it->second << " and of " << b.name;
        }
}

template <class F>
void forEachDescendant(const sc::Transform& t, const F& f) {
    for (size_t i = 0; i < t.childCount(); ++i) {
        f(t.child(i).gameObject());
        forEachDescendant(t.child(i), f);
    }
}

// The screens the layout is made for: a 16:9 desktop window, a 19.5:9 phone, a 4:3 tablet.
struct Screen {
    const char* name;
    sc::Vec2 size;
};
constexpr Screen kScreens[] = {{"1280x720", {1280, 720}}, {"2340x1080", {2340, 1080}}, {"2048x1536", {2048, 1536}}};

bool overlap(const sc::ui::ScreenRect& a, const sc::ui::ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
bool inside(const sc::ui::ScreenRect& r, const sc::ui::ScreenRect& in) {
    return r.min.x >= in.min.x - 0.01f && r.min.y >= in.min.y - 0.01f && r.max.x <= in.max.x + 0.01f &&
           r.max.y <= in.max.y + 0.01f;
}
// Every hero button is round: two touch each other when their circles do.
bool circlesOverlap(const sc::ui::ScreenRect& a, const sc::ui::ScreenRect& b) {
    const float ra = std::min(a.size().x, a.size().y) * 0.5f, rb = std::min(b.size().x, b.size().y) * 0.5f;
    return glm::length(a.centre() - b.centre()) < ra + rb;
}

class RealSceneButtons : public ::testing::TestWithParam<int> {};

TEST_P(RealSceneButtons, PrintKeysKeepTouchesToThemselvesAndStayClearOfEachOther) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(GetParam())) << *game.world().failure();
    game.frame();
    sc::World& world = game.world();
    sc::GameObject* controls = world.findPath("Controls");
    ASSERT_NE(controls, nullptr);

    std::set<std::string> named;
    std::vector<sc::GameObject*> buttons;
    for (sc::ui::ButtonShortcut* s : world.findObjectsOfType<sc::ui::ButtonShortcut>()) {
        sc::GameObject& o = s->gameObject();
        SCOPED_TRACE(o.path());
        buttons.push_back(&o);
        const sc::input::NamedButton* b = sc::input::namedButton(s->inputButton);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(named.insert(s->inputButton).second) << "two buttons answer " << s->inputButton;
        const auto* display = o.getComponent<PowerButtonDisplay>();
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(display->keyHint);
        EXPECT_EQ(display->keyHint->text, PowerButtonDisplay::keyLabel(*b));
        // Only the button's own image takes touches: the aim button is switched off through it
        // while the rifle is in hand, and a badge or sweep that caught touches would keep it on.
        forEachDescendant(o.transform(), [](sc::GameObject& part) {
            if (const auto* image = part.getComponent<sc::ui::Image>()) {
                EXPECT_FALSE(image->raycastTarget) << part.path();
            }
            if (const auto* text = part.getComponent<sc::ui::Text>()) {
                EXPECT_FALSE(text->raycastTarget) << part.path();
            }
        });
    }
    EXPECT_GE(buttons.size(), GetParam() == 3 ? 16u : 6u);
    // The car buttons share a place: one shows on foot by a vehicle, the other at the wheel.
    auto neverTogether = [](const sc::GameObject* a, const sc::GameObject* b) {
        const std::set<std::string> car = {"EnterCarBtn", "ExitCarBtn"};
        return car.count(a->name()) && car.count(b->name());
    };

    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        world.input().setScreenSize(screen.size);
        const std::vector<sc::ui::UiElement> elements = sc::ui::collectElements(world, screen.size);
        auto rectOf = [&](const sc::GameObject* o) {
            for (const sc::ui::UiElement& e : elements)
                if (e.object == o) return e.rect;
            ADD_FAILURE() << "not laid out: " << o->path();
            return sc::ui::ScreenRect{};
        };
        const sc::ui::ScreenRect safe = sc::ui::safeRect(screen.size, {});
        EXPECT_NEAR(safe.min.x, 24 * screen.size.y / 1080, 1e-3) << "the least margin scales with the height";
        // The minimap's corner: a square of 0.30 x the height at the safe area's top left.
        const sc::ui::ScreenRect minimap{safe.min, safe.min + sc::Vec2(0.30f * screen.size.y)};
        for (const sc::ui::UiElement& e : elements)
            if (e.raycastTarget && e.object->path().starts_with("Controls/")) {
                EXPECT_FALSE(overlap(e.rect, minimap)) << e.object->path() << " in the minimap's corner";
            }
        if (GetParam() == 3) {  // and the minimap fills it
            const sc::GameObject* map = world.findPath("GameplayUI/Minimap/Frame/Map");
            ASSERT_NE(map, nullptr) << "the minimap shows with the controls";
            const sc::ui::ScreenRect r = rectOf(map);
            for (int axis = 0; axis < 2; ++axis) {
                EXPECT_NEAR(r.min[axis], minimap.min[axis], 0.5f) << "the minimap";
                EXPECT_NEAR(r.max[axis], minimap.max[axis], 0.5f) << "the minimap";
            }
        }

        if (GetParam() == 2) {  // the training's task panel, shown with the exit button of the car task
            sc::GameObject* panel = world.findPath("TrainingUI/Taskinfo", true);
            sc::GameObject* exitButton = world.findPath("TrainingUI/ExitCarButton", true);
            ASSERT_TRUE(panel && exitButton);
            panel->setActive(true);
            exitButton->setActive(true);
            const std::vector<sc::ui::UiElement> shown = sc::ui::collectElements(world, screen.size);
            panel->setActive(false);
            exitButton->setActive(false);
            auto shownRect = [&](const sc::GameObject* o) {
                for (const sc::ui::UiElement& e : shown)
                    if (e.object == o) return e.rect;
                ADD_FAILURE() << "not laid out: " << o->path();
                return sc::ui::ScreenRect{};
            };
            const sc::ui::ScreenRect r = shownRect(panel);
            EXPECT_TRUE(inside(r, safe)) << "the task panel outside the safe area";
            EXPECT_FALSE(overlap(r, minimap)) << "the task panel in the minimap's corner";
            EXPECT_FALSE(overlap(r, shownRect(exitButton))) << "the task panel on the exit button";
            // A top banner spans the window 50 dp high (a dp: 1/720 of a window up to 720 dp high).
            EXPECT_GE(r.min.y, 50 * std::max(1.0f, screen.size.y / 720)) << "the task panel under the top banner";
            // Clear of every control that shows or takes touches (the groups are whole-screen
            // frames); the camera pad is the open screen itself and lies under it.
            for (const sc::ui::UiElement& e : shown)
                if (e.object->path().starts_with("Controls/") && e.object->path() != "Controls/CameraPad" &&
                    (e.raycastTarget || e.object->getComponent<sc::ui::Image>() || e.object->getComponent<sc::ui::Text>())) {
                    EXPECT_FALSE(overlap(r, e.rect)) << "the task panel on " << e.object->path();
                }
        }

        std::vector<std::pair<std::string, sc::ui::ScreenRect>> keepClear = {
            {"joystick", rectOf(world.findPath("Controls/Joystick"))}};
        if (sc::GameObject* pause = world.findPath("GameplayUI/PauseButton")) {
            keepClear.emplace_back("pause", rectOf(pause));
            EXPECT_TRUE(inside(rectOf(pause), safe));
        }
        for (size_t i = 0; i < buttons.size(); ++i) {
            const sc::ui::ScreenRect r = rectOf(buttons[i]);
            SCOPED_TRACE(buttons[i]->path());
            EXPECT_TRUE(inside(r, safe)) << "outside the safe area";
            for (const auto& [what, other] : keepClear) EXPECT_FALSE(overlap(r, other)) << "on the " << what;
            for (size_t j = i + 1; j < buttons.size(); ++j)
                if (!neverTogether(buttons[i], buttons[j])) {
                    EXPECT_FALSE(circlesOverlap(r, rectOf(buttons[j]))) << "on " << buttons[j]->path();
                }
            // The seconds of a cooldown and the key stand on badges clear of the name.
            const sc::Transform* label = buttons[i]->transform().find("Label");
            if (!label) continue;  // a car button, hidden: its parts are not laid out
            const sc::ui::ScreenRect name = rectOf(&label->gameObject());
            for (const char* badge : {"SecondsBadge", "KeyBadge"})
                if (const sc::Transform* t = buttons[i]->transform().find(badge)) {
                    const bool was = t->gameObject().activeSelf();
                    t->gameObject().setActive(true);
                    const std::vector<sc::ui::UiElement> now = sc::ui::collectElements(world, screen.size);
                    for (const sc::ui::UiElement& e : now)
                        if (e.object == &t->gameObject()) {
                            EXPECT_FALSE(overlap(e.rect, name)) << badge << " on the name";
                        }
                    t->gameObject().setActive(was);
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TrainingAndGameplay, RealSceneButtons, ::testing::Values(2, 3));

}  // namespace
