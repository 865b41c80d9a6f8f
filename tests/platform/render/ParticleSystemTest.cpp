#include "platform/render/ParticleSystem.h"

#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sc::render::ParticleSystem;

// One emitter at the origin in a headless game, stepped at a fixed frame time.
class Particles : public ::testing::Test {
protected:
    ParticleSystem& start(const std::string& fields) {
        assets.scene("fx", R"([{"name": "Fx", "components": [{"type": "ParticleSystem", )" + fields + "}]}]");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        EXPECT_TRUE(game->world().loadSceneNow(0)) << game->world().failure().value_or("");
        return *game->world().findPath("Fx")->getComponent<ParticleSystem>();
    }
    // Steps frames of `dt` until the system's clock has reached `seconds`.
    void runTo(const ParticleSystem& ps, double seconds, double dt) {
        while (ps.time() < seconds - 1e-9) game->frame(dt);
        ASSERT_NEAR(ps.time(), seconds, 1e-9) << "the frames land on the time asked for";
    }
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
};

constexpr double kFrameTimes[] = {1.0 / 60, 1.0 / 30, 1.0 / 20};

// Counts that follow from the system's time alone: the same at every frame time.
TEST_F(Particles, EmissionFollowsTheClockNotTheFrames) {
    const struct {
        const char* what;
        const char* fields;
        double at;
        int alive;
        uint32_t births;
        bool emitting;
    } cases[] = {
        // Rate: births at k/30 s; at 1.5 s those of (1.0, 1.5] live (lifetime 0.5).
        {"rate", R"("rate": 30, "lifetime": [0.5, 0.5], "looping": true, "maxParticles": 1000)", 1.5, 15, 46, true},
        {"burst not yet", R"("rate": 0, "duration": 2, "bursts": [{"time": 0.5, "count": 10}], "lifetime": [10, 10])", 0.4, 0, 0, true},
        {"burst at its time", R"("rate": 0, "duration": 2, "bursts": [{"time": 0.5, "count": 10}], "lifetime": [10, 10])", 0.5, 10, 10, true},
        {"two bursts", R"("rate": 0, "duration": 2, "bursts": [{"time": 0, "count": 3}, {"time": 1, "count": 4}], "lifetime": [10, 10])", 1.2, 7, 7, true},
        // One second of 20 a second, then nothing; the last (born at 0.95 s) dies at 1.25 s.
        {"ends after its duration", R"("rate": 20, "duration": 1, "lifetime": [0.3, 0.3])", 1.2, 1, 20, false},
        {"all gone", R"("rate": 20, "duration": 1, "lifetime": [0.3, 0.3])", 1.3, 0, 20, false},
        // Looping bursts come again every cycle: at 0, 1 and 2 s.
        {"looping bursts", R"("rate": 0, "looping": true, "duration": 1, "bursts": [{"time": 0, "count": 5}], "lifetime": [0.5, 0.5])", 2.2, 5, 15, true},
        // 100 a second with room for 25: births while full are skipped, and only the dead make room.
        {"at most max", R"("rate": 100, "looping": true, "lifetime": [1, 1], "maxParticles": 25)", 0.9, 25, 91, true},
        // The 25 born by 0.24 s die from 1.0 s on; the births skipped meanwhile are not made up.
        {"skipped for good", R"("rate": 100, "duration": 1, "lifetime": [1, 1], "maxParticles": 25)", 1.1, 14, 100, false},
    };
    for (const auto& c : cases)
        for (double dt : kFrameTimes) {
            ParticleSystem& ps = start(c.fields);
            runTo(ps, c.at, dt);
            EXPECT_EQ(ps.aliveCount(), c.alive) << c.what << " at dt " << dt;
            EXPECT_EQ(ps.births(), c.births) << c.what << " at dt " << dt;
            EXPECT_EQ(ps.isEmitting(), c.emitting) << c.what << " at dt " << dt;
            EXPECT_LE(ps.aliveCount(), ps.maxParticles);
        }
}

// Each particle's random values follow from the seed and its birth number, so a standing
// emitter makes the very same particles at every frame time.
TEST_F(Particles, TheSameParticlesAtEveryFrameTime) {
    const char* fields = R"("rate": 40, "bursts": [{"time": 0.2, "count": 6}], "lifetime": [0.5, 1.5],
                            "startSpeed": [1, 4], "coneAngle": 60, "shapeRadius": 0.5, "startSize": [0.1, 0.3],
                            "spin": [-90, 90], "seed": 11)";
    std::vector<sc::render::Particle> first;
    for (double dt : kFrameTimes) {
        ParticleSystem& ps = start(fields);
        runTo(ps, 0.6, dt);
        ASSERT_GT(ps.aliveCount(), 10);
        if (first.empty()) {
            first = ps.particles();
            continue;
        }
        ASSERT_EQ(ps.particles().size(), first.size()) << dt;
        for (size_t i = 0; i < first.size(); ++i) {
            const auto &a = first[i], &b = ps.particles()[i];
            EXPECT_FLOAT_EQ(a.birth, b.birth) << i;
            EXPECT_EQ(a.velocity, b.velocity) << i;
            EXPECT_EQ(a.origin, b.origin) << i;
            EXPECT_FLOAT_EQ(a.size, b.size) << i;
            EXPECT_FLOAT_EQ(a.lifetime, b.lifetime) << i;
        }
    }
    // And the ranges hold: within the cone of 60 degrees round +Z, speeds 1..4, in the ball.
    for (const auto& p : first) {
        const float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 1 - 1e-4f);
        EXPECT_LE(speed, 4 + 1e-4f);
        EXPECT_GE(p.velocity.z / speed, std::cos(glm::radians(60.0f)) - 1e-4f);
        EXPECT_LE(glm::length(p.origin), 0.5f + 1e-4f);
        EXPECT_GE(p.lifetime, 0.5f);
        EXPECT_LE(p.lifetime, 1.5f);
    }
}

// The effect templates are switched on and off: each enabling plays afresh, a disabled system
// holds nothing, a paused game holds the particles where they are.
TEST_F(Particles, EnablingReplaysDisablingClearsAndPauseHolds) {
    ParticleSystem& ps = start(R"("rate": 0, "bursts": [{"time": 0, "count": 8}], "lifetime": [1, 1])");
    runTo(ps, 0.5, 1.0 / 60);
    ASSERT_EQ(ps.aliveCount(), 8);
    game->world().setTimeScale(0);
    for (int i = 0; i < 120; ++i) game->frame(1.0 / 60);
    EXPECT_EQ(ps.aliveCount(), 8) << "no game time passes while paused";
    EXPECT_NEAR(ps.time(), 0.5, 1e-9);
    game->world().setTimeScale(1);

    sc::GameObject& fx = ps.gameObject();
    fx.setActive(false);
    EXPECT_EQ(ps.aliveCount(), 0);
    EXPECT_FALSE(ps.isAlive());
    fx.setActive(true);
    EXPECT_EQ(ps.time(), 0) << "played again from the start";
    game->frame(1.0 / 60);
    EXPECT_EQ(ps.aliveCount(), 8) << "the burst at 0 s again";

    ps.stop();
    ps.emit(3);
    EXPECT_EQ(ps.aliveCount(), 11) << "emit works while stopped";
    runTo(ps, 1.2, 1.0 / 60);
    EXPECT_EQ(ps.aliveCount(), 0);
    EXPECT_FALSE(ps.isAlive());
}

// A template asking for absurd numbers gets the most that could ever be alive, and the frames go
// on (births past what could live are not even looked at).
TEST_F(Particles, AbsurdNumbersAreHeldToWhatCanLive) {
    ParticleSystem& ps = start(R"("rate": 1e12, "bursts": [{"time": 0, "count": 2000000000}], "maxParticles": 1000000000,
                                  "looping": true, "lifetime": [1, 1])");
    runTo(ps, 0.1, 1.0 / 60);
    EXPECT_EQ(ps.aliveCount(), 10000);
    ps.emit(2000000000);
    EXPECT_EQ(ps.aliveCount(), 10000);
}

TEST_F(Particles, CurvesAndMotion) {
    using Keys = std::vector<sc::render::ParticleFloatKey>;
    const Keys grow{{0, 1}, {0.5f, 3}, {1, 0}};
    EXPECT_FLOAT_EQ(ParticleSystem::sampleSize({}, 0.3f), 1);
    EXPECT_FLOAT_EQ(ParticleSystem::sampleSize(grow, 0.25f), 2);
    EXPECT_FLOAT_EQ(ParticleSystem::sampleSize(grow, 0.75f), 1.5f);
    EXPECT_FLOAT_EQ(ParticleSystem::sampleSize(Keys{{0.2f, 4}, {0.8f, 2}}, 0.1f), 4) << "held before the first key";
    EXPECT_FLOAT_EQ(ParticleSystem::sampleSize(Keys{{0.2f, 4}, {0.8f, 2}}, 0.9f), 2) << "and after the last";
    const auto c = ParticleSystem::sampleColor({{0, {2, 1, 0, 1}}, {1, {0, 1, 2, 0}}}, 0.25f);
    EXPECT_FLOAT_EQ(c.r, 1.5f);
    EXPECT_FLOAT_EQ(c.b, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);

    // The closed form of gravity with drag against small steps of v' = g − k·v.
    ParticleSystem& ps = start(R"("rate": 0, "gravity": 9.81, "drag": 1.5)");
    sc::render::Particle p;
    p.origin = {1, 2, 3};
    p.velocity = {4, 8, -2};
    sc::Vec3 x = p.origin, v = p.velocity;
    const float h = 1e-4f;
    for (int i = 0; i < 10000; ++i) {
        v += (sc::Vec3(0, -9.81f, 0) - 1.5f * v) * h;
        x += v * h;
    }
    const sc::Vec3 closed = ps.positionAt(p, 1.0f);
    EXPECT_NEAR(glm::distance(closed, x), 0, 2e-3f);
    ps.drag = 0;
    EXPECT_NEAR(glm::distance(ps.positionAt(p, 2.0f), sc::Vec3(9, 2 + 16 - 19.62f, -1)), 0, 1e-4f);
}

TEST_F(Particles, TemplatesNameTheirTexturesAndModes) {
    ParticleSystem& ps = start(R"("texture": "Noise", "blend": "Alpha", "space": "Local", "stretch": 0.1,
                                  "colorOverLife": [{"time": 0, "color": [3, 2, 1]}, {"time": 1, "color": [1, 0, 0, 0]}],
                                  "sizeOverLife": [{"time": 1, "value": 2}])");
    ASSERT_TRUE(ps.texture);
    EXPECT_EQ(ps.texture->name(), "Noise");
    EXPECT_EQ(ps.blend, sc::render::BlendMode::Alpha);
    EXPECT_EQ(ps.space, sc::render::ParticleSpace::Local);
    ASSERT_EQ(ps.colorOverLife.size(), 2u);
    EXPECT_FLOAT_EQ(ps.colorOverLife[0].color.r, 3);
    EXPECT_FLOAT_EQ(ps.colorOverLife[1].color.a, 0);
    EXPECT_FLOAT_EQ(ps.sizeOverLife[0].value, 2);

    assets.scene("bad", R"([{"name": "Smoke", "components": [{"type": "ParticleSystem", "bursts": [{"time": 0, "cont": 3}]}]}])");
    game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
    EXPECT_FALSE(game->world().loadSceneNow(1));
    const std::string failure = game->world().failure().value_or("");
    EXPECT_NE(failure.find("Smoke"), std::string::npos) << failure;
    EXPECT_NE(failure.find("cont"), std::string::npos) << failure;
}

}  // namespace
