#include "flow/CutSceneScript.h"

#include "ads/AnalyticsEvents.h"
#include "flow/AdService.h"
#include "flow/SceneIndex.h"
#include "platform/analytics/Analytics.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/prefs/Prefs.h"
#include "platform/system/System.h"

namespace {
constexpr float kSkipOfferedAfter = 5;  // seconds after the start
}  // namespace

void CutSceneScript::Start() {
    invoke("ShowSkipButton", kSkipOfferedAfter);
    invoke("StartNextScene", cutscenetime);
    world().analytics().logEvent(sc::analyticsevents::kCutSceneStart);
    startRoutine(UserWatchedCutscene());
    world().system().setScreenNeverSleep();
}

void CutSceneScript::ShowSkipButton() {
    if (SkipBtn) SkipBtn->setActive(true);
}

void CutSceneScript::StartNextScene() { leave(sc::analyticsevents::kCutSceneEnd); }

// A skip does not cancel the scheduled automatic end: if the training was completed and the
// end falls inside the loading screen, it runs too (a second end event and interstitial).
void CutSceneScript::Skip() { leave(sc::analyticsevents::kCutSceneSkip); }

void CutSceneScript::leave(std::string_view event) {
    if (world().prefs().getInt("TutorialCompleted") == 1) startRoutine(RestartLoading());
    else world().loadScene(SceneIndex::Training);
    world().analytics().logEvent(event);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "interstitial at the cut-scene's end"))
        if (ads->PlaybtnAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstdarvoatPLAYbtn);
}

sc::Routine CutSceneScript::RestartLoading() {
    if (LoadingPanel) LoadingPanel->setActive(true);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Show_Loading_BannerAd();
    co_await sc::WaitForSeconds(5);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Destroy_Loading_BannerAd();
    co_await sc::WaitForSeconds(0.1);
    world().loadScene(SceneIndex::Gameplay);
}

// Events that fall after the scene has changed are never logged: the routine ends with its scene.
sc::Routine CutSceneScript::UserWatchedCutscene() {
    co_await sc::WaitForSeconds(40);
    world().analytics().logEvent(sc::analyticsevents::kCutSceneWatched40);
    co_await sc::WaitForSeconds(50);
    world().analytics().logEvent(sc::analyticsevents::kCutSceneWatched90);
    co_await sc::WaitForSeconds(50);
    world().analytics().logEvent(sc::analyticsevents::kCutSceneWatched140);
}

void CutSceneScript::bind(sc::TypeBinder<CutSceneScript>& b) {
    b.field("SkipBtn", &CutSceneScript::SkipBtn)
        .field("cutscenetime", &CutSceneScript::cutscenetime)
        .field("LoadingPanel", &CutSceneScript::LoadingPanel)
        .op("ShowSkipButton", &CutSceneScript::ShowSkipButton)
        .op("StartNextScene", &CutSceneScript::StartNextScene)
        .op("Skip", &CutSceneScript::Skip)
        .op("RestartLoading", &CutSceneScript::RestartLoading)
        .op("UserWatchedCutscene", &CutSceneScript::UserWatchedCutscene);
}
