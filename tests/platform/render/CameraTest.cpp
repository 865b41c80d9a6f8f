/*
 * Checks how a camera turns viewport and screen points into rays and world points back into screen
 * points, how the main camera is chosen from a world, and how a line renderer keeps its points.
 * The fixture builds a game over a temporary asset folder with one empty scene and loads it, so a
 * test sees just the objects it adds. Expected directions come from the camera's own transform
 * axes and the field of view, compared within small tolerances for rounding.
 */
#include "platform/render/Components.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::Vec3;
using sc::render::Camera;

class RenderCamera : public ::testing::Test {
protected:
    void SetUp() override {
        assets.scene("empty", "[]");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // world whose scene did not load.
        ASSERT_TRUE(game->world().loadSceneNow(0));
    }
    Camera& addCamera(const char* name, const char* tag = "MainCamera") {
        sc::GameObject& o = game->world().createObject(name);
        o.setTag(tag);
        return o.addComponent<Camera>();
    }
    static float degreesBetween(const Vec3& a, const Vec3& b) {
        // Rounding can push the dot product of two nearly parallel unit vectors just past 1, where
        // acos gives NaN; the clamp keeps it in range.
        return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
    }

    sc::test::TempAssets assets;
    // Declared after the assets, so it is destroyed before the folder it was built on.
    std::unique_ptr<sc::Game> game;
};

TEST_F(RenderCamera, CentreRayGoesAlongForwardFromTheNearPlane) {
    Camera& cam = addCamera("Cam");
    cam.transform().setPosition({3, 4, 5});
    cam.transform().setEulerAngles({20, 135, 0});
    const sc::render::Ray ray = cam.viewportPointToRay({0.5f, 0.5f, 0});
    EXPECT_NEAR(glm::distance(ray.direction, cam.transform().forward()), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(ray.origin, Vec3(3, 4, 5) + cam.transform().forward() * cam.nearClip), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
}

TEST_F(RenderCamera, EdgesAndCornersLieOnTheFieldOfView) {
    Camera& cam = addCamera("Cam");
    cam.fieldOfView = 60;
    cam.setPixelSize({1280, 720});
    cam.transform().setEulerAngles({0, 90, 0});  // looking along +X
    const Vec3 fwd = cam.transform().forward(), up = cam.transform().up(), right = cam.transform().right();
    // The field of view is the vertical one: 60 degrees gives 30 above the axis. Sideways the
    // tangent grows by the aspect ratio, 0.577 * 1.778 = 1.026, which is about 45.7 degrees.
    const float halfH = glm::degrees(std::atan(std::tan(glm::radians(30.0f)) * 1280.0f / 720.0f));

    const Vec3 top = cam.viewportPointToRay({0.5f, 1, 0}).direction;
    EXPECT_NEAR(degreesBetween(top, fwd), 30.0f, 1e-3f);
    EXPECT_GT(glm::dot(top, up), 0.0f);
    const Vec3 left = cam.viewportPointToRay({0, 0.5f, 0}).direction;
    EXPECT_NEAR(degreesBetween(left, fwd), halfH, 1e-3f);
    EXPECT_LT(glm::dot(left, right), 0.0f);

    // A corner: its vertical and horizontal parts each sit on the edge of the view.
    const Vec3 corner = cam.viewportPointToRay({1, 0, 0}).direction;
    EXPECT_GT(glm::dot(corner, right), 0.0f);
    EXPECT_LT(glm::dot(corner, up), 0.0f);
    // The corner's full angle from the axis is about 49.7 degrees, larger than either half angle,
    // so each part is measured on its own against forward. The minus sign is there because
    // viewport y = 0 is the bottom edge.
    EXPECT_NEAR(glm::degrees(std::atan2(-glm::dot(corner, up), glm::dot(corner, fwd))), 30.0f, 1e-3f);
    EXPECT_NEAR(glm::degrees(std::atan2(glm::dot(corner, right), glm::dot(corner, fwd))), halfH, 1e-3f);
}

TEST_F(RenderCamera, ScreenPointsAndWorldPointsRoundTrip) {
    Camera& cam = addCamera("Cam");
    cam.setPixelSize({320, 240});
    cam.transform().setPosition({1, 2, -10});
    cam.transform().setEulerAngles({10, -15, 0});
    const sc::render::Ray ray = cam.screenPointToRay({80, 200, 0});
    const Vec3 screen = cam.worldToScreenPoint(ray.getPoint(25));
    EXPECT_NEAR(screen.x, 80.0f, 1e-2f);
    EXPECT_NEAR(screen.y, 200.0f, 1e-2f);
    // The point is 25 along a slanted ray, so its depth along the view axis can be less than 25;
    // only a loose bound is checked.
    EXPECT_GT(screen.z, 20.0f);
    EXPECT_LT(cam.worldToViewportPoint(cam.transform().position() - cam.transform().forward()).z, 0.0f) << "behind";
}

TEST_F(RenderCamera, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::main(game->world()), nullptr);
    addCamera("Untagged", "Untagged");
    EXPECT_EQ(Camera::main(game->world()), nullptr);
    Camera& first = addCamera("First");
    Camera& second = addCamera("Second");
    EXPECT_EQ(Camera::main(game->world()), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(game->world()), &second);
    second.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(game->world()), nullptr);
    // Second is still inactive here, so this shows that a camera switched off and on again is
    // found once more.
    first.setEnabled(true);
    EXPECT_EQ(Camera::main(game->world()), &first);
}

TEST_F(RenderCamera, LinePointsAreSetByIndexWithinTheCount) {
    sc::GameObject& o = game->world().createObject("Route");
    auto& line = o.addComponent<sc::render::LineRenderer>();
    line.setPositionCount(3);
    line.setPosition(0, {1, 2, 3});
    line.setPosition(2, {4, 5, 6});
    line.setPosition(3, {7, 8, 9});  // outside: ignored, with an error line
    EXPECT_EQ(line.positionCount(), 3);
    EXPECT_EQ(line.getPosition(0), Vec3(1, 2, 3));
    EXPECT_EQ(line.getPosition(1), Vec3(0, 0, 0));
    EXPECT_EQ(line.getPosition(2), Vec3(4, 5, 6));
    const auto logs = sc::test::logTexts(*game->memoryTrace());
    ASSERT_FALSE(logs.empty());
    // Compares the last log text, so nothing may log between the rejected call and this check.
    EXPECT_EQ(logs.back(), "LineRenderer on 'Route': point 3 is outside 0..2");
    line.setPositionCount(0);
    EXPECT_EQ(line.positionCount(), 0);
}

}  // namespace
