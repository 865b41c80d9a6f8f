/*
 * Drives the menu as a set of panels, of which SwitchPanel shows one kind at a time. Start
 * collects the panel markers into `p`, then runs the timed loading that ends on the main panel;
 * from there ButtonManager turns a press into a panel switch, a carousel step, a stored mode, an
 * opened page or the final loading. The carousel objects are kept in their own list, so the
 * handlers show and hide them separately. The chosen mode and character are handed on through
 * GlobalGame_Manager.
 */
#include "flow/Menu_Manager.h"

#include "ads/AnalyticsEvents.h"
#include "flow/AdService.h"
#include "flow/GlobalGame_Manager.h"
#include "flow/LinkSettings.h"
#include "flow/SceneIndex.h"
#include "platform/analytics/Analytics.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/system/System.h"

#include <string>

sc::Ref<Menu_Manager> Menu_Manager::Instance;

// Set without a test for an earlier controller, so the last one to wake is the one found here.
void Menu_Manager::Awake() { Instance = this; }

void Menu_Manager::Start() {
    // Panels are collected before the loading screen hides them: a panel that is inactive now
    // is never found, which is why the scene saves every panel active.
    GetAllPanels();
    // Its first step runs at once, so the loading panel replaces the others before the first
    // frame is drawn.
    startRoutine(StartLoading());
    world().analytics().logEvent(sc::analyticsevents::kMenuStart);
}

void Menu_Manager::SwitchPanel(Panels pa) {
    // Each live panel is switched off before its kind is tested, so a matching panel that already
    // shows goes off and on again. If two panels share the kind, CurrentPanel ends as the later
    // one in `p`.
    for (const sc::Ref<AllPanels>& marker : p) {
        AllPanels* panel = marker.get();
        if (!panel) continue;
        panel->gameObject().setActive(false);
        if (panel->AllPanel == pa) {
            panel->gameObject().setActive(true);
            CurrentPanel = panel;
        }
    }
}

void Menu_Manager::ButtonManager(buttons b) {
    switch (b) {
        case buttons::Start:
            SwitchPanel(Panels::CharacterSelectionPanel);
            if (Backbtn) Backbtn->setActive(true);
            showCurrentCharacter();
            break;
        case buttons::Settings:
            SwitchPanel(Panels::SettingsPanel);
            if (Backbtn) Backbtn->setActive(true);
            break;
        case buttons::PrivacyPolicy:
            world().system().openUrl(std::string(sc::settings::kPrivacyPolicyUrl));
            break;
        case buttons::RateUs:
            world().system().openUrl(std::string(sc::settings::kStorePageUrl));
            break;
        case buttons::DailyRewards:
            SwitchPanel(Panels::DailyRewardsPanel);
            if (Backbtn) Backbtn->setActive(true);
            break;
        case buttons::Next:
            SwitchPanel(Panels::ModeSelectionPanel);
            // SwitchPanel reaches only the markers in `p`, so the character on display has to be
            // hidden here.
            hideCharacters();
            if (Ad_Plugins* ads = sc::flow::adService(*this, "interstitial at Next"))
                if (ads->PlaybtnAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstdarvoatPLAYbtn);
            break;
        case buttons::Left: Left(); break;
        case buttons::Right: Right(); break;
        case buttons::Back: Back(); break;
        case buttons::FreeMode:
        case buttons::CareerMode:
            if (GlobalGame_Manager* state = GlobalGame_Manager::Instance.get())
                state->Mode = b == buttons::FreeMode ? GlobalGame_Manager::AllMode::FreeMode
                                                     : GlobalGame_Manager::AllMode::CareerMode;
            else
                world().log().error("menu: no GlobalGame_Manager in the scene, the chosen mode is not kept");
            break;
        case buttons::Play:
            // The index is read after the routine's first step, at the press itself.
            startRoutine(FinalLoading());
            // A static field, so the choice is kept even without a state object, unlike the mode
            // above.
            GlobalGame_Manager::CharacterNo = Indexch;
            break;
        case buttons::CloseAllPanels:
            SwitchPanel(Panels::MainPanel);
            break;
        case buttons::RateUsYes:
        case buttons::RateUsNO:
            break;
    }
    // Reserved values (5, 15, 16, 17) and any other number fall through the switch: nothing.
}

void Menu_Manager::Left() {
    if (Indexch <= 0) return;
    hideCharacters();
    --Indexch;
    showCurrentCharacter();
}

void Menu_Manager::Right() {
    // The cast keeps the test right for an empty list: size 0 gives -1 and index 0 returns here,
    // where an unsigned 0 - 1 would wrap to a huge bound. With 4 characters the last step is from
    // 2 to 3.
    if (Indexch >= int(AllCharacters.size()) - 1) return;
    hideCharacters();
    ++Indexch;
    showCurrentCharacter();
}

void Menu_Manager::Back() {
    // CurrentPanel still names the panel being left, so this test must come before SwitchPanel
    // changes it. From the mode choice Back goes one step, to the characters, and leaves the back
    // button on; otherwise it goes to the main panel and switches the button off.
    if (CurrentPanel && CurrentPanel->AllPanel == Panels::ModeSelectionPanel) {
        SwitchPanel(Panels::CharacterSelectionPanel);
        showCurrentCharacter();
        return;
    }
    SwitchPanel(Panels::MainPanel);
    hideCharacters();
    if (Backbtn) Backbtn->setActive(false);
}

void Menu_Manager::GetAllPanels() {
    // Cleared first, so a second call does not list a panel twice; entries set through the bound
    // field are dropped too.
    p.clear();
    for (AllPanels* panel : world().findObjectsOfType<AllPanels>()) p.emplace_back(panel);
}

sc::Routine Menu_Manager::StartLoading() {
    SwitchPanel(Panels::LoadingPanel);
    co_await sc::WaitForSeconds(3);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Show_Loading_BannerAd();
    co_await sc::WaitForSeconds(4);
    // The service is looked up anew after the wait instead of holding its pointer across it.
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Destroy_Loading_BannerAd();
    SwitchPanel(Panels::MainPanel);
}

sc::Routine Menu_Manager::FinalLoading() {
    SwitchPanel(Panels::LoadingFinalPanel);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Show_Loading_BannerAd();
    co_await sc::WaitForSeconds(7);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "interstitial at level loading")) {
        if (ads->LoadLevelAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstDarvoatLEVEL);
        ads->Destroy_Loading_BannerAd();
    }
    co_await sc::WaitForSeconds(0.1);
    world().loadScene(SceneIndex::CutScene);
    world().analytics().logEvent(sc::analyticsevents::kMenuEnd);
}

void Menu_Manager::hideCharacters() {
    for (const sc::Ref<sc::GameObject>& character : AllCharacters)
        if (character) character->setActive(false);
}

void Menu_Manager::showCurrentCharacter() {
    // Indexch is a bound field, so data can set it to a value Left and Right would not reach. The
    // test precedes the cast below, where -1 would become a huge index. An empty entry within the
    // range shows nothing and is not logged.
    if (Indexch < 0 || Indexch >= int(AllCharacters.size())) {
        world().log().error("menu " + gameObject().path() + ": Indexch " + std::to_string(Indexch) +
                            " is outside AllCharacters (" + std::to_string(AllCharacters.size()) + " entries)");
        return;
    }
    if (sc::GameObject* character = AllCharacters[size_t(Indexch)].get()) character->setActive(true);
}

void Menu_Manager::bind(sc::TypeBinder<Menu_Manager>& b) {
    b.field("CurrentPanel", &Menu_Manager::CurrentPanel)
        .field("Backbtn", &Menu_Manager::Backbtn)
        .field("AllCharacters", &Menu_Manager::AllCharacters)
        .field("Indexch", &Menu_Manager::Indexch)
        .field("p", &Menu_Manager::p)
        .op("SwitchPanel", &Menu_Manager::SwitchPanel)
        .op("ButtonManager", &Menu_Manager::ButtonManager)
        .op("Left", &Menu_Manager::Left)
        .op("Right", &Menu_Manager::Right)
        .op("Back", &Menu_Manager::Back)
        .op("GetAllPanels", &Menu_Manager::GetAllPanels)
        .op("StartLoading", &Menu_Manager::StartLoading)
        .op("FinalLoading", &Menu_Manager::FinalLoading);
}
