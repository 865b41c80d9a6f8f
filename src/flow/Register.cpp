/*
 * Gives the registry the names of the menu and cut-scene types, so they can be referred to by
 * string. The enumerations are entered before the components that use them: Panels before
 * AllPanels, `buttons` before Menu_Manager, AllMode before GlobalGame_Manager. The strings repeat
 * the C++ names by hand, so a renamed or added value has to be changed here as well.
 */
#include "flow/Register.h"

#include "flow/AllPanels.h"
#include "flow/CutSceneScript.h"
#include "flow/GlobalGame_Manager.h"
#include "flow/MenuTypes.h"
#include "flow/Menu_Manager.h"
#include "flow/ModeHighlight.h"
#include "flow/SceneSwitch.h"
#include "flow/SettingsPanel.h"
#include "platform/data/Registry.h"

namespace sc {

void registerFlowComponents(Registry& registry) {
    registry.component<SceneSwitch>("SceneSwitch");
    // The reserved 8 gets no name. LoadingFinalPanel is still 9, since the pairs carry the enum's
    // values and not positions in the list.
    registry.enumeration<Panels>("Panels", {{"LoadingPanel", Panels::LoadingPanel},
                                            {"MainPanel", Panels::MainPanel},
                                            {"CharacterSelectionPanel", Panels::CharacterSelectionPanel},
                                            {"ModeSelectionPanel", Panels::ModeSelectionPanel},
                                            {"SettingsPanel", Panels::SettingsPanel},
                                            {"RateUsPanel", Panels::RateUsPanel},
                                            {"PrivacyPolicyPanel", Panels::PrivacyPolicyPanel},
                                            {"DailyRewardsPanel", Panels::DailyRewardsPanel},
                                            {"LoadingFinalPanel", Panels::LoadingFinalPanel}});
    // The argument type of the bound ButtonManager. The reserved values have no entry, so the list
    // goes from 4 to 6 and from 14 to 18.
    registry.enumeration<buttons>("buttons", {{"Start", buttons::Start},
                                              {"Settings", buttons::Settings},
                                              {"PrivacyPolicy", buttons::PrivacyPolicy},
                                              {"RateUs", buttons::RateUs},
                                              {"DailyRewards", buttons::DailyRewards},
                                              {"Next", buttons::Next},
                                              {"Left", buttons::Left},
                                              {"Right", buttons::Right},
                                              {"Back", buttons::Back},
                                              {"FreeMode", buttons::FreeMode},
                                              {"CareerMode", buttons::CareerMode},
                                              {"Play", buttons::Play},
                                              {"RateUsYes", buttons::RateUsYes},
                                              {"RateUsNO", buttons::RateUsNO},
                                              {"CloseAllPanels", buttons::CloseAllPanels}});
    // The enum is nested in its class; the registered name shows that with a dot.
    registry.enumeration<GlobalGame_Manager::AllMode>("GlobalGame_Manager.AllMode",
                                                      {{"FreeMode", GlobalGame_Manager::AllMode::FreeMode}, {"CareerMode", GlobalGame_Manager::AllMode::CareerMode}});
    registry.component<GlobalGame_Manager>("GlobalGame_Manager");
    registry.component<AllPanels>("AllPanels");
    registry.component<Menu_Manager>("Menu_Manager");
    // The component class, not the Panels value of the same name; the enum is scoped, so the two
    // do not clash.
    registry.component<SettingsPanel>("SettingsPanel");
    registry.component<ModeHighlight>("ModeHighlight");
    registry.component<CutSceneScript>("CutSceneScript");
}

}  // namespace sc
