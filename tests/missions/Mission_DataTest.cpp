// A mission's opening: its cut-scene with the hero's camera off, then the go-to-location dialog
// and voice-over; the missions differ by cut-scene (full, none, shortened) and voice-over.

#include "missions/CareerFixture.h"

namespace {

using namespace careertest;

// Fixture on top of the career fixture: a test calls startMission() first and measures its later
// moments as offsets from the time that call returns.
class MissionTest : public CareerTest {
protected:
    // Boots at mission `i` with a 1-s countdown and answers the phone; returns the time the
    // mission starts (the frame after the answer, when its component starts).
    double startMission(int i) {
        // The one-second countdown is why the wait below ends at kBriefingEnd + 1.0: a longer one
        // would leave the phone hidden and the click with nothing to answer.
        SceneOptions options;
        options.missionStartTime = 1;
        boot(options, {{"MC", i}});
        runUntil(kBriefingEnd + 1.0 + kTolerance);
        EXPECT_TRUE(active("Canvas/Phone"));
        click("AnswerPhoneCall");
        return now();
    }
    bool voicePlaying() { return object("AudioManager/Voice").getComponent<sc::AudioSource>()->isPlaying(); }
    // Picks the starts of the voice source out of the audio records, oldest first, so index 0 is
    // the briefing's clip and index 1 the mission's.
    std::vector<Json> voicePlays() {
        std::vector<Json> out;
        for (const Json& r : records("audio"))
            if (r["source"] == "AudioManager/Voice" && r["op"] == "play") out.push_back(r);
        return out;
    }
};

TEST_F(MissionTest, ACutSceneWithTheHerosCameraOffThenTheDialog) {
    const double start = startMission(0);
    EXPECT_EQ(Mission_Data::Instance.get(), &mission(0));
    EXPECT_TRUE(gm().isMissionStarted);
    EXPECT_TRUE(active("Missions/Mission0/CutScene"));
    EXPECT_FALSE(heroCamera().enabled());
    EXPECT_FALSE(heroListener().enabled());
    EXPECT_EQ(events(), Strings{"CS_Mission1StartNew"});

    // Stopping a tolerance before and then a tolerance after 5 s pins the cut-scene's length from
    // both sides.
    runUntil(start + 5.0 - kTolerance);
    EXPECT_TRUE(active("Missions/Mission0/CutScene"));
    runUntil(start + 5.0 + kTolerance);
    EXPECT_FALSE(active("Missions/Mission0/CutScene"));
    EXPECT_TRUE(heroCamera().enabled()) << "back before the dialog opens";
    EXPECT_TRUE(heroListener().enabled());
    EXPECT_EQ(events(), (Strings{"CS_Mission1StartNew", "CS_Mission1EndNew"}));
    EXPECT_FALSE(active("Canvas/Dialog"));
    ASSERT_EQ(voicePlays().size(), 2u) << "the briefing's and the mission's";
    EXPECT_EQ(voicePlays()[1]["clip"], "goto");

    // 5.8 is the 5 s cut-scene plus the 0.8 s that passes before a dialog opens.
    runUntil(start + 5.8 + kTolerance);
    EXPECT_TRUE(active("Canvas/Dialog"));
    EXPECT_EQ(texts("Canvas/Dialog/Text").back().second, "Go to location 0");
    EXPECT_NEAR(toggles("Canvas/Dialog", true).at(0), start + 5.8, kTolerance);
}

TEST_F(MissionTest, WithoutACutSceneTheDialogComesAtOnceAndWithoutAVoiceOverNothingPlays) {
    const double start = startMission(1);
    EXPECT_TRUE(heroCamera().enabled());
    // With no cut-scene the 0.8 s dialog delay counts from the mission start itself.
    runUntil(start + 0.8 + kTolerance);
    EXPECT_TRUE(active("Canvas/Dialog"));
    EXPECT_EQ(texts("Canvas/Dialog/Text").back().second, "Go to location 1");
    EXPECT_TRUE(events().empty()) << "no cut-scene events";
    EXPECT_EQ(voicePlays().size(), 1u) << "only the briefing's";
}

TEST_F(MissionTest, AShortenedCutSceneLastsTwoSecondsAndLogsOnlyItsStart) {
    const double start = startMission(2);
    runUntil(start + 2.0 - kTolerance);
    EXPECT_TRUE(active("Missions/Mission2/CutScene"));
    EXPECT_FALSE(heroCamera().enabled());
    runUntil(start + 2.0 + kTolerance);
    EXPECT_FALSE(active("Missions/Mission2/CutScene"));
    EXPECT_TRUE(heroCamera().enabled());
    // Runs far past the 5 s of a full cut-scene, so an end event logged late would show up in the
    // list below.
    runUntil(start + 12.0);
    EXPECT_EQ(events(), Strings{"CS_Mission1StartNew"});
    // 2.0 s of cut-scene plus the usual 0.8 s.
    EXPECT_NEAR(toggles("Canvas/Dialog", true).at(0), start + 2.8, kTolerance);
}

TEST_F(MissionTest, AMissionStartsOncePerVisit) {
    startMission(1);
    // Longer than the 0.8 s delay, so the dialog is open and its button can be clicked.
    runFor(2.0);
    click("DialogContinuebtn");
    // Counts openings instead of checking visibility, so a dialog that opened and closed again
    // would still be noticed.
    const size_t dialogs = toggles("Canvas/Dialog", true).size();
    mission(1).gameObject().setActive(false);
    mission(1).gameObject().setActive(true);
    runFor(2.0);
    EXPECT_EQ(toggles("Canvas/Dialog", true).size(), dialogs) << "Start does not run again";
}

TEST_F(MissionTest, LeavingTheMissionStopsItsDialog) {
    const double start = startMission(1);
    // Halfway through the 0.8 s delay: the routine has begun but has not opened the dialog.
    runUntil(start + 0.4);
    mission(1).gameObject().setActive(false);
    // Goes well past the moment the dialog would have opened.
    runFor(2.0);
    EXPECT_FALSE(active("Canvas/Dialog")) << "the dialog routine belonged to the mission";
    EXPECT_FALSE(active("Controls")) << "hidden by the dialog's first step";
}

}  // namespace
