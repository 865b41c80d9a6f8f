// The hero's aura settings on shared materials: what is written, when, and what Revert leaves.

#include "hero/AuraControl.h"

#include "platform/core/World.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::render::Material;

// Drives one AuraControl on a hero object in an empty scene and judges it by reading properties
// back from two plain materials in its list. The fixture keeps its own pointers to both, so a test
// sees what the component wrote without asking it. Writes come by two routes: a direct
// UpdateAura() or RevertAura() call, or a frame run with _editMode on. Tests change a field first,
// then trigger a route, then compare.
class AuraTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets_.scene("empty", "[]");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        // A failed load returns from SetUp here, and gtest then skips the test body, so the null
        // aura_ is never used.
        ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
        aura_ = &game_->world().createObject("Hero").addComponent<AuraControl>();
        aura_->_auraMat = {body_, cape_};
    }
    void frame() { game_->frame(); }
    // The twelve properties as written by UpdateAura() from the defaults.
    static void expectDefaultsWritten(const Material& m) {
        EXPECT_EQ(m.getColor("_Color2"), (sc::Color{0, 1, 0, 1}));
        EXPECT_EQ(m.getColor("_ColorR"), (sc::Color{0, 1, 0, 1}));
        EXPECT_FLOAT_EQ(m.getFloat("_Outline"), 0.3f);
        EXPECT_FLOAT_EQ(m.getFloat("_OutlineZ"), -0.05f);
        EXPECT_FLOAT_EQ(m.getFloat("_Scale"), 0.01f);
        EXPECT_FLOAT_EQ(m.getFloat("_SpeedX"), 3.0f);
        EXPECT_FLOAT_EQ(m.getFloat("_SpeedY"), 3.0f);
        EXPECT_TRUE(m.hasTexture("_NoiseTex"));
        EXPECT_FLOAT_EQ(m.getFloat("_Opacity"), 10.0f);
        EXPECT_FLOAT_EQ(m.getFloat("_Brightness"), 2.0f);
        EXPECT_FLOAT_EQ(m.getFloat("_Edge"), 0.1f);
        EXPECT_FLOAT_EQ(m.getFloat("_RimPower"), 1.0f);
    }

    // Declared before game_ because members are destroyed in reverse order: the game goes first,
    // then the assets it was loaded from.
    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    // Plain lit materials hold none of the aura's properties until they are written.
    std::shared_ptr<Material> body_ = Material::create("Body", {1, 1, 1, 1});
    std::shared_ptr<Material> cape_ = Material::create("Cape", {1, 0, 0, 1});
    // Not owned: the component lives in game_'s world.
    AuraControl* aura_ = nullptr;
};

TEST_F(AuraTest, OutsideEditModeNothingIsWrittenUntilUpdateAura) {
    // Differs from the default 0.3.
    aura_->_auraWidth = 0.7f;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(body_->hasFloat("_Outline"));
    EXPECT_FALSE(body_->hasColor("_Color2"));
    EXPECT_FALSE(cape_->hasTexture("_NoiseTex"));

    // Back to the default, since expectDefaultsWritten() compares _Outline with 0.3.
    aura_->_auraWidth = 0.3f;
    aura_->UpdateAura();
    expectDefaultsWritten(*body_);
    expectDefaultsWritten(*cape_);
}

TEST_F(AuraTest, RevertHidesOnlyTheOutlineAndUpdateBringsItBack) {
    aura_->_noiseTexture = sc::render::Texture::builtIn("Noise");
    // Not the default 2, so a revert that reset brightness to its default would fail below.
    aura_->_brightness = 5;
    aura_->UpdateAura();
    aura_->RevertAura();
    for (const auto& m : {body_, cape_}) {
        EXPECT_FLOAT_EQ(m->getFloat("_Outline"), 0.0f);
        EXPECT_FLOAT_EQ(m->getFloat("_Brightness"), 5.0f) << "the rest keeps its values";
        EXPECT_EQ(m->getTexture("_NoiseTex"), aura_->_noiseTexture);
    }
    // A third width, neither the reverted 0 nor the default 0.3, shows that the update reads the
    // field as it is now.
    aura_->_auraWidth = 0.45f;
    aura_->UpdateAura();
    EXPECT_FLOAT_EQ(body_->getFloat("_Outline"), 0.45f);
    EXPECT_FLOAT_EQ(cape_->getFloat("_Outline"), 0.45f);
}

TEST_F(AuraTest, EditModeFollowsTheFieldsEveryFrameOnSharedMaterials) {
    aura_->_editMode = true;
    frame();
    expectDefaultsWritten(*body_);
    // A second renderer's view of the same material sees the change: the material is shared.
    const std::shared_ptr<const Material> sharedView = body_;
    aura_->_RimColor = {1, 0, 0, 1};
    aura_->_rimPower = 4;
    frame();
    EXPECT_EQ(sharedView->getColor("_ColorR"), (sc::Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(cape_->getFloat("_RimPower"), 4.0f);
    // Written over whatever another writer left, every frame.
    cape_->setFloat("_Outline", 9);
    // No field changed since the last frame, yet 9 becomes 0.3: the write does not wait for a
    // change.
    frame();
    EXPECT_FLOAT_EQ(cape_->getFloat("_Outline"), 0.3f);
    // Switched off: the materials keep what was written last.
    aura_->_editMode = false;
    // A write in the next frame would turn 0.3 into 1.
    aura_->_auraWidth = 1;
    frame();
    EXPECT_FLOAT_EQ(body_->getFloat("_Outline"), 0.3f);
}

TEST_F(AuraTest, AnEmptyListMakesBothOperationsDoNothing) {
    aura_->_auraMat.clear();
    aura_->_editMode = true;
    aura_->UpdateAura();
    aura_->RevertAura();
    // With edit mode on, this also takes the per-frame route through the empty list.
    frame();
    EXPECT_FALSE(body_->hasFloat("_Outline"));
    EXPECT_FALSE(cape_->hasFloat("_Outline"));
}

}  // namespace
