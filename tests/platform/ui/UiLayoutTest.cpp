/*
 * Checks the geometry under the UI without drawing anything: the canvas scale, anchored rects, the
 * safe area, hit testing, the test for a covered window, and line breaking. The scene tests build
 * objects in a world and hand collectElements a window size, which gives back a flat list of
 * elements with their rects in window pixels; hitTest and coversWindow then work on that list
 * alone. Because the window size is just an argument, one scene can be laid out for many window
 * shapes in a row. Canvas positions have y running up, the resulting rects have y running down
 * from the top.
 */
#include "platform/ui/UiTestFixture.h"

#include "platform/ui/UiLayout.h"
#include "platform/ui/UiText.h"

#include <functional>
#include <limits>

namespace {

using sc::Vec2;
using sc::ui::ScreenRect;

TEST(UiLayout, ScaleFitsTheReferenceAreaInsideTheWindow) {
    struct Case {
        Vec2 window;
        float scale;
    };
    for (const Case& c : {Case{{1280, 720}, 1.0f}, Case{{2560, 1440}, 2.0f}, Case{{2400, 1080}, 1.5f},
                          Case{{1024, 768}, 0.8f}, Case{{640, 720}, 0.5f}})
        EXPECT_FLOAT_EQ(sc::ui::canvasScale(c.window, {1280, 720}), c.scale) << c.window.x << "x" << c.window.y;
    // With a reference of zero both ratios would divide by zero, so the scale has to be 1 instead.
    EXPECT_FLOAT_EQ(sc::ui::canvasScale({1280, 720}, {0, 0}), 1.0f) << "a broken reference size falls back";
}

class UiLayoutScene : public sc::test::UiFixture {};

// Anchored rects in two window shapes: the reference shape scaled up, and a wider and a narrower one.
TEST_F(UiLayoutScene, AnchoredRectsFollowTheirAnchorsAtEveryWindowSize) {
    sc::GameObject& c = canvas();
    rect(c, "TopLeft", {0, 1}, {0, 1}, {0, 1}, {20, -20}, {200, 100});
    // Worked through at 1280 × 720: the anchor is at (640, 360), and the offset (100, 50) moves
    // the centre right and up to (740, 310). Half the size either way gives 640..840 × 260..360.
    sc::GameObject& centre = rect(c, "Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100});
    rect(centre, "Inner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
    // With anchors at both sides the size is added to the distance between them, so -40 makes the
    // rect 40 narrower than the canvas. At 1280 that is 1240 wide, from 20 to 1260; at 2560 the 40
    // becomes 60 pixels, from 30 to 2530.
    rect(c, "Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-40, 60});
    // A fifth of the height tall, and as wide as tall whatever the window's shape.
    rect(c, "Square", {0, 0.7f}, {0, 0.9f}, {0, 1}, {10, 0}, {0, 0}).getComponent<sc::ui::UiRect>()->aspect = 1;

    struct Case {
        Vec2 window;
        const char* path;
        ScreenRect expected;
    };
    // The expected values are window pixels, offsets multiplied by the scale. Square at 1024 × 768
    // takes its height from the anchors, 0.2 of 768 or 153.6, and aspect 1 copies that to the
    // width: from 10 × 0.8 = 8 to 161.6. Its top lies a tenth down, at 76.8.
    const Case cases[] = {
        {{1280, 720}, "Canvas/TopLeft", {{20, 20}, {220, 120}}},
        {{1280, 720}, "Canvas/Centre", {{640, 260}, {840, 360}}},
        {{1280, 720}, "Canvas/Centre/Inner", {{790, 260}, {840, 310}}},
        {{1280, 720}, "Canvas/Bottom", {{20, 650}, {1260, 710}}},
        {{1280, 720}, "Canvas/Square", {{10, 72}, {154, 216}}},
        // 2560 × 1080: scale 1.5, the canvas 1706.7 reference pixels wide.
        {{2560, 1080}, "Canvas/TopLeft", {{30, 30}, {330, 180}}},
        {{2560, 1080}, "Canvas/Centre", {{1280, 390}, {1580, 540}}},
        {{2560, 1080}, "Canvas/Centre/Inner", {{1505, 390}, {1580, 465}}},
        {{2560, 1080}, "Canvas/Bottom", {{30, 975}, {2530, 1065}}},
        {{2560, 1080}, "Canvas/Square", {{15, 108}, {231, 324}}},
        // 1024 × 768: scale 0.8, the canvas 960 reference pixels tall.
        {{1024, 768}, "Canvas/TopLeft", {{16, 16}, {176, 96}}},
        {{1024, 768}, "Canvas/Bottom", {{16, 712}, {1008, 760}}},
        {{1024, 768}, "Canvas/Square", {{8, 76.8f}, {161.6f, 230.4f}}},
    };
    for (const Case& k : cases) {
        const auto elements = sc::ui::collectElements(world(), k.window);
        const sc::GameObject* o = world().findPath(k.path);
        auto it = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.object == o; });
        // A fatal check, because the lines after it read through the iterator.
        ASSERT_NE(it, elements.end()) << k.path;
        const std::string where = std::string(k.path) + " at " + std::to_string(int(k.window.x));
        EXPECT_NEAR(it->rect.min.x, k.expected.min.x, 1e-3) << where;
        EXPECT_NEAR(it->rect.min.y, k.expected.min.y, 1e-3) << where;
        EXPECT_NEAR(it->rect.max.x, k.expected.max.x, 1e-3) << where;
        EXPECT_NEAR(it->rect.max.y, k.expected.max.y, 1e-3) << where;
    }
}

TEST(UiLayout, TheSafeAreaKeepsTheLeastMarginAndThePlatformsInsets) {
    struct Case {
        const char* what;
        Vec2 window;
        sc::EdgeInsets insets;
        ScreenRect safe;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Insets are listed left, top, right, bottom. Each edge keeps the larger of its inset and the
    // least margin, which is 16 at a height of 720 and 24 at 1080. With a notch of 90 and a bar of
    // 63 the left edge is at 90 and the bottom at 1080 - 63 = 1017, while top and right stay at
    // 24. An inset that is not a number counts for nothing, and insets that leave no room shrink
    // the rect to the window's centre on both axes, not just the crowded one.
    const Case cases[] = {
        {"no insets at 1080", {2340, 1080}, {}, {{24, 24}, {2316, 1056}}},
        {"no insets at 720", {1280, 720}, {}, {{16, 16}, {1264, 704}}},
        {"a notch on the left, a gesture bar below", {2340, 1080}, {90, 0, 0, 63}, {{90, 24}, {2316, 1017}}},
        {"insets under the least margin", {2340, 1080}, {10, 10, 10, 10}, {{24, 24}, {2316, 1056}}},
        {"a report that is not a number", {1280, 720}, {nan, 0, nan, 0}, {{16, 16}, {1264, 704}}},
        {"insets larger than the screen", {1280, 720}, {2000, 0, 2000, 0}, {{640, 360}, {640, 360}}},
    };
    for (const Case& c : cases) {
        const ScreenRect r = sc::ui::safeRect(c.window, c.insets);
        EXPECT_NEAR(r.min.x, c.safe.min.x, 1e-3) << c.what;
        EXPECT_NEAR(r.min.y, c.safe.min.y, 1e-3) << c.what;
        EXPECT_NEAR(r.max.x, c.safe.max.x, 1e-3) << c.what;
        EXPECT_NEAR(r.max.y, c.safe.max.y, 1e-3) << c.what;
    }
}

TEST_F(UiLayoutScene, OnlyElementsThatAskKeepToTheSafeArea) {
    // A button in the bottom-right corner keeps clear of the gesture bar and the notch; a
    // full-screen backdrop does not ask and covers the whole window; a child follows its parent.
    sc::GameObject& c = canvas();
    sc::GameObject& button = rect(c, "Button", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100});
    button.getComponent<sc::ui::UiRect>()->safeArea = true;
    rect(button, "Badge", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {20, 20});
    rect(c, "Backdrop", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The insets are not multiplied by the canvas scale, but the button's size is: its right edge
    // is at 2340 - 80 = 2260, and its 100 units reach 150 pixels back to 2110.
    world().input().setSafeInsets({0, 0, 80, 40});  // window pixels: a landscape phone's notch and bar

    const Vec2 window{2340, 1080};  // scale 1.5
    const auto elements = sc::ui::collectElements(world(), window);
    auto rectOf = [&](const char* path) {
        const sc::GameObject* o = world().findPath(path);
        auto it = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.object == o; });
        return it != elements.end() ? it->rect : ScreenRect{};
    };
    const ScreenRect b = rectOf("Canvas/Button"), badge = rectOf("Canvas/Button/Badge"), back = rectOf("Canvas/Backdrop");
    EXPECT_NEAR(b.max.x, 2340 - 80, 1e-3);
    EXPECT_NEAR(b.max.y, 1080 - 40, 1e-3);
    EXPECT_NEAR(b.min.x, 2340 - 80 - 150, 1e-3);
    EXPECT_NEAR(badge.max.x, b.max.x, 1e-3) << "a child is laid out in its parent's rect";
    EXPECT_NEAR(badge.min.y, b.min.y, 1e-3);
    // The backdrop is the counterpart to the button: had the insets shrunk the canvas itself, its
    // rect would no longer reach the window's edges.
    EXPECT_EQ(back.min, Vec2(0, 0));
    EXPECT_EQ(back.max, window);
}

TEST_F(UiLayoutScene, TopmostTouchableElementWins) {
    // Scene order: a high canvas first, then the base canvas; sortOrder decides, not scene order.
    sc::GameObject& top = canvas("Top", 5);
    rect(top, "Badge", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}).addComponent<sc::ui::Image>();
    sc::GameObject& base = canvas("Base", 0);
    rect(base, "Back", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}).addComponent<sc::ui::Image>();
    box(base, "Front", {0, 0}, {200, 200}).addComponent<sc::ui::Image>();
    box(base, "Glass", {0, 0}, {300, 300}).addComponent<sc::ui::Image>().raycastTarget = false;
    sc::GameObject& hidden = box(base, "Hidden", {0, 0}, {300, 300});
    hidden.addComponent<sc::ui::Image>();
    hidden.setActive(false);
    box(base, "Label", {0, 0}, {300, 300}).addComponent<sc::ui::Text>().text = "labels let touches through";
    box(base, "Caption", {300, 0}, {100, 100}).addComponent<sc::ui::Text>().raycastTarget = true;

    const auto elements = sc::ui::collectElements(world(), {1280, 720});
    auto hitName = [&](Vec2 p) {
        // hitTest gives an index into the list, or a negative number when nothing catches the
        // point, so the sign has to be checked before it is used.
        const int i = sc::ui::hitTest(elements, p);
        return i < 0 ? std::string("none") : elements[size_t(i)].object->name();
    };
    EXPECT_EQ(hitName({640, 360}), "Front") << "glass, an inactive image and a label let it through";
    // Front covers 540..740 and Glass 490..790, so x = 500 is inside Glass alone, and the touch
    // goes through to Back.
    EXPECT_EQ(hitName({500, 360}), "Back") << "Front ends at 540; Glass does not catch";
    EXPECT_EQ(hitName({1250, 30}), "Badge") << "the canvas with the higher sortOrder is on top";
    EXPECT_EQ(hitName({940, 360}), "Caption") << "a text that asks for touches catches them";
    EXPECT_EQ(hitName({-5, 360}), "none");
    for (const auto& e : elements) EXPECT_NE(e.object->name(), "Hidden");
}

// ---- Line breaking ---------------------------------------------------------------------------

// Every character is 10 pixels wide.
float monospace(const char* b, const char* e) { return float(e - b) * 10; }

std::vector<std::string> lines(std::string_view text, float width) {
    std::vector<std::string> out;
    // wrapText gives ranges into the text it was handed, not copies. The strings are built here so
    // that the result does not depend on the view.
    for (const auto& l : sc::ui::wrapText(text, width, monospace)) out.emplace_back(text.substr(l.begin, l.length));
    return out;
}

// Only a panel that hides every pixel lets the frame skip the 3D scene: each variant alone, under
// a small button that draws on top of it.
TEST_F(UiLayoutScene, OnlyAnOpaqueFullWindowImageCoversTheView) {
    sc::GameObject& c = canvas();
    struct Case {
        const char* name;
        bool covers;
        std::function<void(sc::GameObject&)> tweak;
    };
    // Each tweak spoils one condition, often barely: a size of -2 bares one unit at either side,
    // and a fill of 0.999 leaves a sliver open. A button does no harm while it can be used, but
    // one that cannot be used changes how its image is drawn, so that panel no longer counts as
    // covering.
    const Case cases[] = {
        {"Opaque", true, [](sc::GameObject&) {}},
        {"Translucent", false, [](sc::GameObject& o) { o.getComponent<sc::ui::Image>()->color.a = 0.98f; }},
        {"Rounded", false, [](sc::GameObject& o) { o.getComponent<sc::ui::Image>()->cornerRadius = 4; }},
        {"Inset", false, [](sc::GameObject& o) { o.getComponent<sc::ui::UiRect>()->size = {-2, 0}; }},
        {"ImageOff", false, [](sc::GameObject& o) { o.getComponent<sc::ui::Image>()->setEnabled(false); }},
        {"TapToGo", true, [](sc::GameObject& o) { o.addComponent<sc::ui::Button>(); }},
        {"Disabled", false, [](sc::GameObject& o) { o.addComponent<sc::ui::Button>().interactable = false; }},
        {"Sweep", false, [](sc::GameObject& o) { o.getComponent<sc::ui::Image>()->radialFill = 0.999f; }},
    };
    std::vector<sc::GameObject*> panels;
    for (const Case& k : cases) {
        sc::GameObject& o = rect(c, k.name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        o.addComponent<sc::ui::Image>().color = sc::Color{0.04f, 0.08f, 0.15f, 1};
        // The tweak has to come after the colour: assigning the colour later would put
        // Translucent's alpha back to 1.
        k.tweak(o);
        o.setActive(false);
        panels.push_back(&o);
    }
    // It comes after the panels in the scene, so it is drawn over whichever one is shown. Being
    // small and translucent, it must neither cover the window itself nor keep a panel beneath it
    // from doing so.
    box(c, "Badge", {0, 0}, {100, 100}).addComponent<sc::ui::Image>().color.a = 0.5f;

    for (Vec2 window : {Vec2{1280, 720}, Vec2{2400, 1080}}) {
        EXPECT_FALSE(sc::ui::coversWindow(sc::ui::collectElements(world(), window), window)) << "no panel shown";
        // panels and cases run in the same order, so one index serves both. Just one panel is
        // active at a time; otherwise an opaque one would hide the failure of its neighbour.
        for (size_t i = 0; i < panels.size(); ++i) {
            panels[i]->setActive(true);
            EXPECT_EQ(sc::ui::coversWindow(sc::ui::collectElements(world(), window), window), cases[i].covers)
                << cases[i].name << " at " << window.x << "x" << window.y;
            panels[i]->setActive(false);
        }
    }
}

TEST(UiText, WrapsBetweenWordsAndAtLineBreaks) {
    using L = std::vector<std::string>;
    // A width of 100 holds ten characters: "the city" takes 80, and with "needs" it would take
    // 140. The space at a break belongs to neither line.
    EXPECT_EQ(lines("the city needs a hero", 100), (L{"the city", "needs a", "hero"}));
    EXPECT_EQ(lines("the city needs a hero", 0), (L{"the city needs a hero"})) << "no width: no wrapping";
    EXPECT_EQ(lines("one\ntwo three", 1000), (L{"one", "two three"}));
    EXPECT_EQ(lines("a\n\nb", 1000), (L{"a", "", "b"})) << "an empty line keeps its place";
    // At 80 the 20 letters are cut into 8, 8 and 4. "stic hero" would take 90, so "hero" gets its
    // own line.
    EXPECT_EQ(lines("supercalifragilistic hero", 80), (L{"supercal", "ifragili", "stic", "hero"}))
        << "a word longer than the line is cut";
    EXPECT_EQ(lines("ab", 5), (L{"a", "b"})) << "at least one character per line, even when it does not fit";
    EXPECT_TRUE(lines("", 100).empty());
    // Both spaces between the words count: seven characters at 10 pixels make 70.
    const auto measured = sc::ui::wrapText("go  now", 1000, monospace);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_FLOAT_EQ(measured[0].width, 70);
}

}  // namespace
